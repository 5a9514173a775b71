#pragma once
// Test programs run in parallel against one keyring, and some items have
// fixed accounts (the Google connection, the providers' keys): whoever
// touches such an item holds its lock, across processes.
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QString>

class KeyringLock {
public:
    explicit KeyringLock(const QString& account)
        : file_(directory() + QStringLiteral("/vendane-keyring-") + account + QStringLiteral(".lock")) {
        file_.setStaleLockTime(10 * 60 * 1000);
        file_.lock();
    }

private:
    static QString directory() {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        return runtime.isEmpty() ? QDir::tempPath() : runtime;
    }
    QLockFile file_;
};
