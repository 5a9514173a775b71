#include "platform/ending.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Never destroyed: exit() runs it after the statics made later are gone.
std::function<void()>* finishing = nullptr;
int wake[2] = {-1, -1};

void finishAtExit() {
    if (finishing) (*finishing)();
}

// Only what is safe in a signal handler: a byte down the pipe, read by the
// event loop.
void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake[1], &byte, 1);
    errno = saved;
}
}  // namespace

void Ending::finishWith(std::function<void()> finish) {
    finishing = new std::function<void()>(std::move(finish));
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { (*finishing)(); });
    std::atexit(finishAtExit);
}

void Ending::endNow(int status) {
    finishAtExit();
    std::fflush(nullptr);
    std::_Exit(status);
}

void Ending::quitOnSignals() {
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(wake[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (::read(wake[0], bytes, sizeof bytes) > 0) {}
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(number, &action, nullptr);
}
