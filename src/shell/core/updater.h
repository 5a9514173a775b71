#pragma once
// The update controller: checks the version feed now and then (when the user
// lets it) and on request, and tells the shell when a newer version exists.
// The shell offers the download page; nothing is downloaded or run here.
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include "shell/core/update_feed.h"

class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(bool autoCheck READ autoCheck WRITE setAutoCheck NOTIFY autoCheckChanged)

public:
    enum class Outcome { newer, current, failed };
    struct Result {
        Outcome outcome = Outcome::failed;
        UpdateInfo info;  // what the feed said, when it could be read
    };

    // The one shared controller, created on first use, living until exit.
    static Updater& shared();
    explicit Updater(QString runningVersion = QStringLiteral(VENDANE_VERSION), QObject* parent = nullptr);

    // Makes checks possible and, when automatic checks are on, schedules the
    // first one shortly after start and then one a day. On a first start the
    // automatic check waits until the intro and the starter picker are done.
    void start();
    // How long after start (or after those cards) the first automatic check
    // comes; tests shorten it.
    void setFirstCheckDelay(int ms);

    // Whether a check can start now: false before start() and while a check runs.
    bool canCheck() const { return canCheck_; }
    // Whether the feed is read automatically; per-user preference, on by default.
    bool autoCheck() const;
    void setAutoCheck(bool on);

    // A check the user asked for: every outcome is announced.
    void checkForUpdates();
    // One check. A check the user asked for announces every outcome; an
    // automatic one announces only a newer version, and each version once.
    QCoro::Task<Result> check(bool userAsked);

    static constexpr int firstCheckDelayMs = 30 * 1000;
    static constexpr int checkIntervalMs = 24 * 60 * 60 * 1000;

Q_SIGNALS:
    void canCheckChanged(bool canCheck);
    void autoCheckChanged(bool autoCheck);
    void updateAvailable(const QString& version, const QUrl& page);
    void upToDate(const QString& runningVersion);
    void checkFailed();

private:
    void setCanCheck(bool on);
    void schedule();

    QString running_;
    bool started_ = false;
    bool canCheck_ = false;
    int firstDelayMs_ = firstCheckDelayMs;
    QTimer timer_;
};
