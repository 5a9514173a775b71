#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDir>

#include "platform/gui/single_instance.h"
#include "platform/prefs.h"
#include "shell/core/appearance.h"
#include "shell/core/hot_key.h"
#include "shell/core/translation.h"
#include "shell/shell.h"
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

    L::setLang(Prefs::shared().text(QStringLiteral("lang")).value_or(QStringLiteral("en")));
    Theme::install();
    Appearance::apply(Prefs::shared().text(QStringLiteral("appearance")).value_or(QStringLiteral("system")));

    Shell shell;
    QObject::connect(&instance, &SingleInstance::toggleRequested, &shell, &Shell::toggle);
    QObject::connect(&instance, &SingleInstance::filesOpened, &shell, &Shell::openFiles);
    shell.start();
    HotKey::shared().setEnabled(Prefs::shared().boolean(QStringLiteral("hotkey")).value_or(true));

    if (!files.isEmpty()) shell.openFiles(files);
    if (toggle) shell.toggle();
    return app.exec();
}
