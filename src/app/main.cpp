#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "platform/gui/single_instance.h"
#include "shell/core/import_handoff.h"
#include "sources/google_auth.h"
#include "panel/content_view.h"
#include "shell/shell.h"
#include "store/store.h"
#include "shell/theme.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendane"));
    QApplication::setOrganizationName(QStringLiteral("Vendane"));
    QApplication::setApplicationVersion(QStringLiteral(VENDANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("app.vendane.Vendane"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption toggleOption(QStringLiteral("toggle"),
                                          QStringLiteral("Open or close the panel of the running Vendane."));
    parser.addOption(toggleOption);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Broker exports or backups to import."),
                                 QStringLiteral("[files…]"));
    parser.process(app);
    const bool toggle = parser.isSet(toggleOption);
    const QStringList files = SingleInstance::absolute(parser.positionalArguments(), QDir::currentPath());

    // A later launch hands over to the running one and ends.
    SingleInstance instance;
    if (!instance.claim() && SingleInstance::forward(QDBusConnection::sessionBus(),
                                                     QString::fromLatin1(SingleInstance::defaultName), files, toggle))
        return 0;

    Theme::install();
    GoogleAuth::setBrowser([](const QUrl& url) { return QDesktopServices::openUrl(url); });

    // The store applies the language, appearance, hot key and login item, and
    // starts the first refresh and the timer.
    Store& store = Store::shared();
    ImportHandoff::setReceiver([](const QStringList& paths) { Store::shared().importFiles(paths); });

    Shell shell;
    shell.panel()->setPanel(new ContentView(store));
    QObject::connect(&instance, &SingleInstance::toggleRequested, &shell, &Shell::toggle);
    QObject::connect(&instance, &SingleInstance::filesOpened, &shell, &Shell::openFiles);
    const auto showText = [&store, &shell] { shell.setMenuBarText(store.menuBarText().value_or(QString())); };
    for (auto signal : {&Store::quotesChanged, &Store::menuBarSymbolsChanged, &Store::itemsChanged,
                        &Store::indicesChanged, &Store::languageChanged})
        QObject::connect(&store, signal, &shell, showText);
    shell.start();
    showText();

    if (!files.isEmpty()) shell.openFiles(files);
    if (toggle) shell.toggle();
    return app.exec();
}
