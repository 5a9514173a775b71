#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <cstdio>

#include "app/command_line.h"
#include "platform/ending.h"
#include "platform/gui/lost_display.h"
#include "platform/gui/single_instance.h"
#include "platform/hand_over.h"
#include "sources/endpoints.h"
#include "sources/keychain.h"
#include "shell/core/import_handoff.h"
#include "shell/shell.h"
#include "sources/google_auth.h"
#include "store/store.h"
#include "ui/theme.h"

int main(int argc, char** argv) {
    for (const QString& line : Endpoint::refusals()) std::fprintf(stderr, "%s\n", qPrintable(line));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendane"));
    QApplication::setOrganizationName(QStringLiteral("Vendane"));
    QApplication::setApplicationVersion(QStringLiteral(VENDANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("app.vendane.Vendane"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    const CommandLine options(parser);
    parser.process(app);
    const bool toggle = parser.isSet(options.toggle);
    const QStringList files = HandOver::absolute(parser.positionalArguments(), QDir::currentPath());

    // Another instance runs: it was started after the launcher's hand-over
    // found none, or this program was started without the launcher. Without
    // the name this one never runs on, so that two never save over each
    // other; only where there is no session bus at all does it run alone.
    SingleInstance instance;
    for (int attempt = 0; !instance.claim() && QDBusConnection::sessionBus().isConnected(); ++attempt) {
        const HandOver::Answer answer = HandOver::forward(files, toggle);
        if (answer == HandOver::Answer::answered) return 0;
        // The owner left between the two steps: take the name after all.
        if (answer == HandOver::Answer::noInstance && attempt < 3) continue;
        std::fprintf(stderr, "%s\n", answer == HandOver::Answer::noInstance
                                         ? "vendane: the session bus refused Vendane its name."
                                         : HandOver::notTaken(answer));
        return 1;
    }

    // From here a termination signal ends the event loop as Quit does, once
    // it runs: what the start saved is finished first.
    Ending::quitOnSignals();

    // The keyring's one reading starts now, beside the GUI's own start.
    Keychain::load();

    Theme::install();
    GoogleAuth::setBrowser([](const QUrl& url) { return QDesktopServices::openUrl(url); });

    // The store starts the first refresh and the timer; the shell applies
    // the language, appearance, hot key and login item.
    Store& store = Store::shared();
    ImportHandoff::setReceiver([](const QStringList& paths) { Store::shared().importFiles(paths); });

    Shell shell;
    shell.serve(store);
    QObject::connect(&instance, &SingleInstance::toggleRequested, &shell, &Shell::toggle);
    QObject::connect(&instance, &SingleInstance::filesOpened, &shell, &Shell::openFiles);
    shell.start();

    if (!files.isEmpty()) shell.openFiles(files);
    if (toggle) shell.toggle();
    // Every change of the last turns is in the file before the process ends:
    // after Quit, a termination signal, or a lost display (which ends the
    // process before Qt's exit(); any other exit() from under the event loop
    // still finishes them).
    Ending::finishWith([&store] { store.finishSaving(); });
    LostDisplay::watch();
    return app.exec();
}
