#include "platform/prefs.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/file_keeping.h"
#include "platform/user_file.h"

namespace {
// JSON values are wrapped so that a stored JSON text never reads as a text
// setting, and the other way round.
const QString kJsonTag = QStringLiteral("$json");
// Damaged files kept for the user; older ones go.
constexpr int kDamagedKept = 5;
// Far above what years of lists and settings take: a file this large is
// left alone rather than held in memory.
constexpr qint64 kReadLimit = qint64(1) << 30;

bool isWrappedJson(const QJsonValue& v) {
    if (!v.isObject()) return false;
    const QJsonObject o = v.toObject();
    return o.size() == 1 && o.contains(kJsonTag);
}
}  // namespace

Prefs& Prefs::shared() {
    // Never destroyed: a worker still saving while the process ends must
    // find it. What it holds reaches the file at exit, also at an exit()
    // that skips the end of the event loop.
    static Prefs* prefs = [] {
        auto* p = new Prefs(defaultPath());
        std::atexit([] { shared().flush(); });
        return p;
    }();
    return *prefs;
}

QString Prefs::defaultPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/vendane/preferences.json");
}

Prefs::Group::Group(Prefs& prefs) : prefs_(prefs) {
    std::lock_guard guard(prefs_.mutex_);
    ++prefs_.groups_;
}

Prefs::Group::~Group() {
    std::lock_guard guard(prefs_.mutex_);
    if (--prefs_.groups_ > 0) return;
    prefs_.commitLocked();
    prefs_.idle_.notify_all();
}

Prefs::Prefs(QString path) : path_(std::move(path)) {
    load();
}

Prefs::~Prefs() {
    flush();
    {
        std::lock_guard guard(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
}

void Prefs::setPath(const QString& path) {
    flush();
    std::lock_guard guard(mutex_);
    path_ = path;
    values_ = QJsonObject();
    load();
}

QString Prefs::path() const {
    std::lock_guard guard(mutex_);
    return path_;
}

void Prefs::load() {
    readOnly_ = false;
    damagedCopy_.reset();
    lastFailed_ = false;
    retryDelay_ = retryFirst_;
    changed_ = false;  // what another file lacked is nothing to this one
    changedKeys_.clear();
    FileKeeping::removeStale(path_);
    // Only a regular file is read: a named pipe there would hold the start
    // for good.
    const UserFile::Read read = UserFile::read(path_, kReadLimit);
    if (read.problem == UserFile::Problem::missing) return;
    if (read.problem != UserFile::Problem::none) {
        // A file we cannot read may still hold the user's data: never
        // overwrite it with what little this run knows.
        readOnly_ = true;
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        values_ = doc.object();
        return;
    }
    // Keep the damaged file for the user and start empty; one that cannot be
    // moved aside is never overwritten.
    damagedCopy_ = FileKeeping::setAside(path_, kDamagedKept);
    if (!damagedCopy_) readOnly_ = true;
}

bool Prefs::put(const QString& key, const QJsonValue& stored) {
    std::lock_guard guard(mutex_);
    // The file already says so (or soon will): no write, so a start that
    // changes nothing leaves the file alone. After a failed write every
    // change tries again.
    if (!lastFailed_ && values_.value(key) == stored) return !readOnly_;
    if (stored.isUndefined())
        values_.remove(key);
    else
        values_.insert(key, stored);
    // A file we could not read may still hold the user's data: never
    // overwrite it with what little this run knows.
    if (readOnly_) return false;
    changed_ = true;
    changedKeys_.insert(key);
    if (posted_) return true;
    // The changes of one turn of the GUI event loop go out in one write,
    // after the turn. Any other thread commits at once: a worker's event
    // dispatcher may never run, and the writer takes only the newest
    // content anyway.
    if (const QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() == app->thread()) {
        posted_ = true;
        QTimer::singleShot(0, [weak = std::weak_ptr<Prefs*>(self_)] {
            if (const auto self = weak.lock()) (*self)->commit();
        });
    } else {
        commitLocked();
    }
    return true;
}

void Prefs::commit() {
    std::lock_guard guard(mutex_);
    commitLocked();
}

bool Prefs::commitLocked(bool force) {
    posted_ = false;
    if (!changed_) return false;
    // The change a group gathers goes out whole, when the last one closes.
    if (groups_ > 0 && !force) return false;
    changed_ = false;
    retrying_ = false;  // what goes out now carries a change of its own
    queued_ = values_;  // implicitly shared: the writer encodes the copy
    queuedKeys_.append(QStringList(changedKeys_.begin(), changedKeys_.end()));
    changedKeys_.clear();
    if (!writer_.joinable()) writer_ = std::thread([this] { writeLoop(); });
    wake_.notify_all();
    return true;
}

void Prefs::writeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        waitForWork(lock);
        if (!queued_) return;
        const QJsonObject content = std::move(*queued_);
        queued_.reset();
        const QStringList keys = std::exchange(queuedKeys_, {});
        const bool retry = std::exchange(retrying_, false);
        const QString path = path_;
        const auto afterWrite = afterWrite_;
        writing_ = true;
        lock.unlock();
        const bool saved = !FileKeeping::replace(path, QJsonDocument(content).toJson(QJsonDocument::Indented));
        if (saved && afterWrite) afterWrite(content);
        lock.lock();
        writing_ = false;
        // Each failure in a row waits twice as long for its retry.
        if (saved)
            retryDelay_ = retryFirst_;
        else if (lastFailed_)
            retryDelay_ = std::min(retryDelay_ * 2, retryLongest_);
        lastFailed_ = !saved;
        if (saved) ++writes_;
        // A failed write is tried again: after the back-off, with the next
        // change or at flush(), whichever comes first.
        if (!saved && !queued_) {
            changed_ = true;
            for (const QString& key : keys) changedKeys_.insert(key);
        } else if (!saved) {
            for (const QString& key : keys)
                if (!queuedKeys_.contains(key)) queuedKeys_.append(key);
        }
        if (saved)
            Q_EMIT events_->written();
        else if (!retry)  // what a retry carries was told when it first failed
            Q_EMIT events_->writeFailed(keys);
        idle_.notify_all();
    }
}

void Prefs::waitForWork(std::unique_lock<std::mutex>& lock) {
    const auto ready = [this] { return stop_ || queued_.has_value(); };
    while (!ready()) {
        if (!lastFailed_ || !changed_ || readOnly_) {
            wake_.wait(lock, ready);
            return;
        }
        if (wake_.wait_for(lock, retryDelay_, ready)) return;
        // Time to try again. Changes of a GUI turn still under way go out
        // with that turn's own commit, so that they land together.
        if (!posted_ && lastFailed_ && changed_ && commitLocked()) retrying_ = true;
    }
}

void Prefs::setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest) {
    std::lock_guard guard(mutex_);
    retryFirst_ = first;
    retryLongest_ = std::max(first, longest);
    retryDelay_ = first;
}

void Prefs::setAfterWrite(std::function<void(const QJsonObject&)> hook) {
    std::lock_guard guard(mutex_);
    afterWrite_ = std::move(hook);
}

bool Prefs::flushWhole() {
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return groups_ == 0; });
    }
    return flush();
}

bool Prefs::flush() {
    std::unique_lock lock(mutex_);
    commitLocked(true);
    idle_.wait(lock, [this] { return !queued_ && !writing_; });
    return !lastFailed_ && !readOnly_;
}

std::optional<bool> Prefs::boolean(const QString& key) const {
    std::lock_guard guard(mutex_);
    const QJsonValue v = values_.value(key);
    if (!v.isBool()) return std::nullopt;
    return v.toBool();
}

std::optional<double> Prefs::number(const QString& key) const {
    std::lock_guard guard(mutex_);
    const QJsonValue v = values_.value(key);
    if (!v.isDouble()) return std::nullopt;
    return v.toDouble();
}

std::optional<QString> Prefs::text(const QString& key) const {
    std::lock_guard guard(mutex_);
    const QJsonValue v = values_.value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<QJsonValue> Prefs::json(const QString& key) const {
    std::lock_guard guard(mutex_);
    const QJsonValue v = values_.value(key);
    if (!isWrappedJson(v)) return std::nullopt;
    return v.toObject().value(kJsonTag);
}

QJsonValue Prefs::raw(const QString& key) const {
    std::lock_guard guard(mutex_);
    return values_.value(key);
}

bool Prefs::setRaw(const QString& key, const QJsonValue& value) { return put(key, value); }

std::optional<QString> Prefs::damagedCopy() const {
    std::lock_guard guard(mutex_);
    return damagedCopy_;
}

bool Prefs::unreadable() const {
    std::lock_guard guard(mutex_);
    return readOnly_;
}

quint64 Prefs::writes() const {
    std::lock_guard guard(mutex_);
    return writes_;
}

bool Prefs::contains(const QString& key) const {
    std::lock_guard guard(mutex_);
    return values_.contains(key);
}

QStringList Prefs::keys() const {
    std::lock_guard guard(mutex_);
    return values_.keys();
}

bool Prefs::setBool(const QString& key, bool value) { return put(key, value); }

bool Prefs::setNumber(const QString& key, double value) {
    // JSON has no form for inf or nan; such a number is never stored.
    if (!std::isfinite(value)) return false;
    return put(key, value);
}

bool Prefs::setText(const QString& key, const QString& value) { return put(key, value); }

bool Prefs::setJson(const QString& key, const QJsonValue& value) {
    return put(key, QJsonObject{{kJsonTag, value}});
}

bool Prefs::remove(const QString& key) { return put(key, QJsonValue(QJsonValue::Undefined)); }
