#include "platform/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include "platform/user_file.h"

namespace {
// The program as one Exec argument: quoted when it holds a character the
// launcher would otherwise split or expand, then escaped as a string value.
QString execValue(const QString& program) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (const QChar c : program)
        if (reserved.contains(c)) quote = true;
    QString arg;
    if (quote) {
        arg += QLatin1Char('"');
        for (const QChar c : program) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                arg += QLatin1Char('\\');
            arg += c;
        }
        arg += QLatin1Char('"');
    } else {
        arg = program;
    }
    arg.replace(QLatin1String("%"), QLatin1String("%%"));
    QString value;
    for (const QChar c : arg) {
        switch (c.unicode()) {
        case '\\': value += QLatin1String("\\\\"); break;
        case '\n': value += QLatin1String("\\n"); break;
        case '\t': value += QLatin1String("\\t"); break;
        case '\r': value += QLatin1String("\\r"); break;
        default: value += c;
        }
    }
    return value;
}
}  // namespace

QString Autostart::path() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/vendane.desktop");
}

Autostart::Status Autostart::status() {
    // Only a regular file is read: a named pipe there would hold the start
    // for good. Anything else counts as no entry.
    const UserFile::Read read = UserFile::read(path());
    if (read.problem != UserFile::Problem::none) return Status::absent;
    QTextStream in(read.bytes);
    while (!in.atEnd()) {
        QString line = in.readLine();
        line.remove(QLatin1Char(' '));
        if (line == QLatin1String("Hidden=true") || line == QLatin1String("X-GNOME-Autostart-enabled=false"))
            return Status::disabledByDesktop;
    }
    return Status::enabled;
}

bool Autostart::enabled() { return status() == Status::enabled; }

QString Autostart::entry(const QString& program) {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Vendane\n"
               "Exec=%1\n"
               "Icon=vendane\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(execValue(program));
}

std::optional<QString> Autostart::setEnabled(bool on) {
    const QString file = path();
    // What is there but not a regular file (through its links) is not ours
    // to replace or remove, and holds no entry to switch off.
    const QFileInfo there(file);
    const bool odd = there.exists() && !there.isFile();
    if (!on) {
        QFile existing(file);
        if (!there.exists() || odd || existing.remove()) return std::nullopt;
        return existing.errorString();
    }
    if (odd)
        return (there.isDir() ? QStringLiteral("%1 is a folder, not a file")
                              : QStringLiteral("%1 is not a regular file"))
            .arg(file);
    const UserFile::Read current = UserFile::read(file);
    const QByteArray text = entry(QCoreApplication::applicationFilePath()).toUtf8();
    if (current.problem == UserFile::Problem::none && current.bytes == text) return std::nullopt;
    // A folder that cannot be made shows as the open's own error below.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return out.errorString();
    out.write(text);
    if (!out.commit()) return out.errorString();
    return std::nullopt;
}
