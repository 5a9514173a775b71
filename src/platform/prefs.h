#pragma once
// Typed per-user preferences: bool, number, text and JSON values in one JSON
// file under the XDG config home. A change is in memory at once; the file is
// written on a thread of its own, once for all the changes of one turn of the
// GUI event loop (a change from any other thread is handed over at once),
// always by an atomic replace, and every change is on disk when flush()
// returns, which the destructor, a change of path and the process's exit do.
// A failed write (a full disk, a folder not writable) is tried again by
// itself, a few seconds later and then less often, until it lands; the next
// change and flush() try at once. Changes made while a Group is open go out
// together, in one write, once the last group closes. A missing key, or a
// value of another type, reads as absent. Safe from any thread.
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// What the writing thread reports, delivered on the receiver's thread.
class PrefsEvents : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // A write failed; the keys whose changes the file lacks. A retry that
    // fails again is not told again.
    void writeFailed(const QStringList& keys);
    // A write succeeded: the file holds every change handed to it so far.
    void written();
};

class Prefs {
public:
    // The shared store, backed by defaultPath() unless setPath() chose another.
    static Prefs& shared();
    // $XDG_CONFIG_HOME/vendane/preferences.json
    static QString defaultPath();

    // While one is open, from any thread, no change reaches the file: the
    // changes made meanwhile land together, in one write, once the last
    // group closes (flush() writes them all the same). For a change of
    // several keys, some of them stored from another thread.
    class Group {
    public:
        explicit Group(Prefs& prefs);
        ~Group();
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;

    private:
        Prefs& prefs_;
    };

    explicit Prefs(QString path);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Points the store at another file and loads it (tests, migration).
    void setPath(const QString& path);
    QString path() const;

    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<QString> text(const QString& key) const;
    // A value stored with setJson (array, object, or any JSON value).
    std::optional<QJsonValue> json(const QString& key) const;

    // The value as it stands in the file, whatever its form; undefined when
    // absent. For keeping aside or copying what the typed readers refuse.
    QJsonValue raw(const QString& key) const;
    bool setRaw(const QString& key, const QJsonValue& value);

    // Where the file was moved when it could not be parsed at the last load
    // (the store then started empty); nothing when it was fine.
    std::optional<QString> damagedCopy() const;
    // The file exists but could neither be read nor set aside at the last
    // load (anything but a regular file counts as unreadable): this run
    // starts empty, leaves the file alone and writes nothing.
    bool unreadable() const;
    // How many times this object has written its file.
    quint64 writes() const;
    // Waits until every change made so far is in the file (or its write has
    // failed); true when the file holds them all.
    bool flush();
    // The same once no group is open: for a thread other than the ones that
    // close them.
    bool flushWhole();
    PrefsEvents* events() const { return events_.get(); }
    // How long after a failed write it is tried again: `first` after the
    // first failure, twice as long after each further one, `longest` at most.
    static constexpr std::chrono::milliseconds kRetryFirst{2000};
    static constexpr std::chrono::milliseconds kRetryLongest{60000};
    void setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest);
    // Called on the writing thread with each content the file has just
    // taken. Tests use it to hold the writer right after a write.
    void setAfterWrite(std::function<void(const QJsonObject&)> hook);

    bool contains(const QString& key) const;
    QStringList keys() const;

    // Each setter keeps the value in memory and has the file written soon;
    // false when it will not be (a file that could not be read, a number
    // without JSON form). A failed write is reported through events().
    bool setBool(const QString& key, bool value);
    bool setNumber(const QString& key, double value);
    bool setText(const QString& key, const QString& value);
    bool setJson(const QString& key, const QJsonValue& value);
    bool remove(const QString& key);

private:
    bool put(const QString& key, const QJsonValue& stored);
    void load();
    // Hands the changes so far to the writing thread (under mutex_); waits
    // for the groups to close unless forced. True when something went.
    bool commitLocked(bool force = false);
    void commit();
    void writeLoop();
    // Waits for something to write, or for the time to try a failed write
    // again (under mutex_).
    void waitForWork(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the writer: something to write, or stop
    std::condition_variable idle_;  // flush(): the writer is done, or the groups closed
    std::optional<QJsonObject> queued_;  // the next file content
    QStringList queuedKeys_;
    QSet<QString> changedKeys_;  // changed since the last commit
    bool changed_ = false;
    bool posted_ = false;        // a commit waits for the end of the turn
    bool writing_ = false;
    bool lastFailed_ = false;
    bool retrying_ = false;  // the queued content is a failed write's
    std::chrono::milliseconds retryFirst_ = kRetryFirst;
    std::chrono::milliseconds retryLongest_ = kRetryLongest;
    std::chrono::milliseconds retryDelay_ = retryFirst_;
    bool stop_ = false;
    int groups_ = 0;  // open groups: nothing is written meanwhile
    std::function<void(const QJsonObject&)> afterWrite_;
    std::thread writer_;
    std::shared_ptr<Prefs*> self_ = std::make_shared<Prefs*>(this);
    std::unique_ptr<PrefsEvents> events_ = std::make_unique<PrefsEvents>();
    QString path_;
    QJsonObject values_;
    bool readOnly_ = false;  // the file exists but could not be read
    std::optional<QString> damagedCopy_;
    quint64 writes_ = 0;
};
