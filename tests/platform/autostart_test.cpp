#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/autostart.h"
#include "support/odd_files.h"

namespace {
// Points the XDG config home at a fresh folder for one test.
class ConfigHome {
public:
    ConfigHome() : previous_(qgetenv("XDG_CONFIG_HOME")) { qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8()); }
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", previous_); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};
}  // namespace

TEST(Autostart, OnWritesTheEntryOffRemovesIt) {
    ConfigHome home;
    EXPECT_EQ(Autostart::path(), home.path() + QStringLiteral("/autostart/vendane.desktop"));
    EXPECT_FALSE(Autostart::enabled());
    EXPECT_EQ(Autostart::setEnabled(true), std::nullopt);
    EXPECT_TRUE(Autostart::enabled());
    QFile file(Autostart::path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_EQ(Autostart::setEnabled(false), std::nullopt);
    EXPECT_FALSE(Autostart::enabled());
    EXPECT_EQ(Autostart::setEnabled(false), std::nullopt);  // already off
}

TEST(Autostart, AHiddenEntryIsOff) {
    ConfigHome home;
    ASSERT_EQ(Autostart::setEnabled(true), std::nullopt);
    QFile file(Autostart::path());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    EXPECT_FALSE(Autostart::enabled());
}

TEST(Autostart, AFailureGivesTheSystemsText) {
    ConfigHome home;
    // A file where the folder should be.
    QFile blocker(home.path() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::optional<QString> error = Autostart::setEnabled(true);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_FALSE(Autostart::enabled());
}

// Only a regular file is read as the entry. Anything else there is no entry
// and is never waited on, replaced or removed: turning the entry on says
// why it cannot be, turning it off has nothing to do.
TEST(Autostart, WhatIsNoRegularFileIsNoEntryAndStays) {
    for (const OddFile kind : {OddFile::pipe, OddFile::linkToPipe, OddFile::folder, OddFile::socket}) {
        SCOPED_TRACE(name(kind));
        ConfigHome home;
        const QString path = Autostart::path();
        const QString folder = QFileInfo(path).absolutePath();
        ASSERT_TRUE(QDir().mkpath(folder));
        const std::optional<QStringList> pipes = makeOddFile(kind, path);
        ASSERT_TRUE(pipes);
        const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);

        Autostart::Status status = Autostart::Status::enabled;
        bool enabled = true;
        std::optional<QString> on, off;
        EXPECT_TRUE(returnsWithin(
            [&] {
                status = Autostart::status();
                enabled = Autostart::enabled();
                on = Autostart::setEnabled(true);
                off = Autostart::setEnabled(false);
            },
            *pipes));
        EXPECT_EQ(status, Autostart::Status::absent);
        EXPECT_FALSE(enabled);
        EXPECT_TRUE(on && on->contains(path)) << on.value_or(QStringLiteral("(nothing)")).toStdString();
        EXPECT_EQ(off, std::nullopt);
        EXPECT_TRUE(isOddFile(kind, path));
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), entries);
    }
}

// A link to a regular entry is read, and turning on writes through it.
TEST(Autostart, ALinkedEntryIsReadAndWrittenThroughItsLink) {
    ConfigHome home;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Autostart::path()).absolutePath()));
    const QString real = home.path() + QStringLiteral("/vendane.desktop");
    {
        QFile file(real);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=vendane\nHidden=true\n");
    }
    ASSERT_TRUE(QFile::link(real, Autostart::path()));
    EXPECT_EQ(Autostart::status(), Autostart::Status::disabledByDesktop);
    EXPECT_EQ(Autostart::setEnabled(true), std::nullopt);
    EXPECT_TRUE(Autostart::enabled());
    EXPECT_TRUE(QFileInfo(Autostart::path()).isSymLink());
}

TEST(Autostart, ExecQuotesAndEscapesTheProgram) {
    struct Case {
        QString program;
        QString exec;
    };
    const Case cases[] = {
        {QStringLiteral("/usr/bin/vendane"), QStringLiteral("Exec=/usr/bin/vendane\n")},
        {QStringLiteral("/opt/My Apps/vendane"), QStringLiteral("Exec=\"/opt/My Apps/vendane\"\n")},
        // $ and " are escaped inside quotes, then every backslash doubled.
        {QStringLiteral("/a/$HOME\"x"), QStringLiteral("Exec=\"/a/\\\\$HOME\\\\\"x\"\n")},
        {QStringLiteral("/a/100%/v"), QStringLiteral("Exec=/a/100%%/v\n")},
    };
    for (const Case& c : cases) EXPECT_TRUE(Autostart::entry(c.program).contains(c.exec)) << c.program.toStdString();
}
