#include "fuzz_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <httplib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "platform/prefs.h"

namespace {
std::mutex bodyMutex;
std::string body;
int status = 200;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The base address of a service on 127.0.0.1 that answers every request
// with the current body.
const std::string& serviceURL() {
    // Lives until exit: libFuzzer never returns from its loop.
    static const std::string url = [] {
        auto* server = new httplib::Server();
        // Without it every answer waits for a delayed acknowledgement.
        server->set_tcp_nodelay(true);
        // Its keep-alive wait polls in 10 ms steps; a fresh connection is faster.
        server->set_keep_alive_max_count(1);
        auto answer = [](const httplib::Request&, httplib::Response& res) {
            std::lock_guard guard(bodyMutex);
            res.status = status;
            // A type cpp-httplib does not compress: brotli costs more than the read.
            res.set_content(body, "application/octet-stream");
        };
        server->Get(".*", answer);
        server->Post(".*", answer);
        const int port = server->bind_to_any_port("127.0.0.1");
        std::thread([server] { server->listen_after_bind(); }).detach();
        while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return "http://127.0.0.1:" + std::to_string(port);
    }();
    return url;
}
}  // namespace

void Fuzz::start() {
    static bool started = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        // Nothing a target does may touch the real user's files.
        const QByteArray home = scratch().toUtf8();
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            qputenv(variable, home);
        new QCoreApplication(argc, argv);
        for (int s = Endpoint::eodhd; s <= Endpoint::update; ++s)
            qputenv(Endpoint::variable(Endpoint::Service(s)).constData(), "http://127.0.0.1:9");
        Prefs::shared().setPath(scratch() + QStringLiteral("/preferences.json"));
        return true;
    }();
    (void)started;
}

QString Fuzz::scratch() { return folder().path(); }

void Fuzz::serve(Endpoint::Service s, const QByteArray& answer, int answerStatus) {
    {
        std::lock_guard guard(bodyMutex);
        body.assign(answer.constData(), size_t(answer.size()));
        status = answerStatus;
    }
    qputenv(Endpoint::variable(s).constData(), QByteArray::fromStdString(serviceURL()));
}

int Fuzz::errorStatus(const QByteArray& input) {
    static const int statuses[] = {400, 401, 402, 403, 404, 410, 422, 429, 500, 502, 503, 504};
    unsigned sum = 0;
    for (const char c : input) sum = sum * 31 + static_cast<unsigned char>(c);
    return statuses[sum % std::size(statuses)];
}

QByteArray Fuzz::bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

bool Fuzz::put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void Fuzz::check(bool condition, const char* message) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", message);
    std::abort();
}

void Fuzz::checkQuote(const Quote& quote) {
    check(std::isfinite(quote.price) && std::isfinite(quote.previousClose), "a quote with a non-finite price");
    if (quote.time) check(quote.time->isValid(), "a quote time that is not a date");
}

void Fuzz::checkPoints(const QList<PricePoint>& points) {
    for (const PricePoint& p : points) {
        check(std::isfinite(p.close), "a history point with a non-finite close");
        // The calendar ECMAScript dates span: 10^8 days either side of 1970.
        check(p.date.isValid() && std::abs(p.date.date().year()) <= 275760, "a history point outside the calendar");
    }
}
