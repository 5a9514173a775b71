#pragma once
// The command line of `vendane`, read the same way by the launcher and by
// the application it becomes.
#include <QCommandLineParser>

struct CommandLine {
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption toggle{QStringLiteral("toggle"), QStringLiteral("Open or close the panel of the running Vendane.")};

    explicit CommandLine(QCommandLineParser& parser) : help(parser.addHelpOption()), version(parser.addVersionOption()) {
        parser.addOption(toggle);
        parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Broker exports or backups to import."),
                                     QStringLiteral("[files…]"));
    }
};
