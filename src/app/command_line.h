#pragma once
// The command line of `vendane` as the application reads it. The launcher
// reads only "--toggle" and file arguments itself (platform/launch_args.h)
// and leaves any other command line to the application.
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
