#include "shell/core/updater.h"

#include "sources/settings.h"

Updater& Updater::shared() {
    static Updater* instance = new Updater();  // lives until exit, never destroyed
    return *instance;
}

Updater::Updater(QString runningVersion, QObject* parent) : QObject(parent), running_(std::move(runningVersion)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // A first start's welcome and starter picker come first: its dialog
        // would cover the cards the new user is reading. Look again a little
        // later.
        if (!Settings::introDone.get() || !Settings::starterDone.get()) {
            timer_.start(firstDelayMs_);
            return;
        }
        timer_.start(checkIntervalMs);
        if (!canCheck_) return;  // a check is running already
        [](Updater* self) -> QCoro::Task<> { co_await self->check(false); }(this);
    });
}

void Updater::setFirstCheckDelay(int ms) { firstDelayMs_ = ms; }

void Updater::start() {
    if (started_) return;
    started_ = true;
    setCanCheck(true);
    schedule();
}

bool Updater::autoCheck() const { return Settings::autoUpdateCheck.get(); }

void Updater::setAutoCheck(bool on) {
    const bool was = autoCheck();
    Settings::autoUpdateCheck.set(on);
    if (was != on) Q_EMIT autoCheckChanged(on);
    schedule();
}

void Updater::schedule() {
    if (started_ && autoCheck()) {
        if (!timer_.isActive()) timer_.start(firstDelayMs_);
    } else {
        timer_.stop();
    }
}

void Updater::setCanCheck(bool on) {
    if (canCheck_ == on) return;
    canCheck_ = on;
    Q_EMIT canCheckChanged(on);
}

void Updater::checkForUpdates() {
    if (!canCheck_) return;
    [](Updater* self) -> QCoro::Task<> { co_await self->check(true); }(this);
}

QCoro::Task<Updater::Result> Updater::check(bool userAsked) {
    const bool wasEnabled = canCheck_;
    setCanCheck(false);
    Result result;
    try {
        auto fetching = UpdateFeed::fetch();
        result.info = co_await fetching;
        result.outcome = UpdateFeed::compare(result.info.version, running_) > 0 ? Outcome::newer : Outcome::current;
    } catch (...) {
        result.outcome = Outcome::failed;  // transport or feed trouble: just "could not check"
    }
    setCanCheck(wasEnabled);

    switch (result.outcome) {
    case Outcome::newer: {
        const QString seen = Settings::updateAnnounced.get();
        if (userAsked || UpdateFeed::compare(result.info.version, seen) > 0) {
            if (!userAsked) Settings::updateAnnounced.set(result.info.version);
            Q_EMIT updateAvailable(result.info.version, result.info.page);
        }
        break;
    }
    case Outcome::current:
        if (userAsked) Q_EMIT upToDate(running_);
        break;
    case Outcome::failed:
        if (userAsked) Q_EMIT checkFailed();
        break;
    }
    co_return result;
}
