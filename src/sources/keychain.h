#pragma once
// Secrets (provider API keys, the Google refresh token) in the system keyring
// over the Secret Service: one item of schema "app.vendane.apikey" per
// account. The keyring is read on a thread of its own and the secrets are
// then kept in memory; every write or removal through set() updates that
// copy, so asking for a key costs no D-Bus round trip.
//
// A keyring may never answer (a daemon that hangs, an unlock prompt left
// open): every conversation with it is given up after answerMs, and one that
// is given up holds back none after it. A reading that failed is tried again
// when load() is next called; after a write that failed, the keyring is read
// back for a while, and the copy takes what it holds (a write given up may
// still land when a stalled keyring wakes). While something shows what the
// keyring holds (watch()), the reading back goes on; otherwise a keyring that
// answers none of those is left alone until the next write, recheck() or
// start.
#include <QFuture>
#include <QString>
#include <optional>

namespace Keychain {
// How long one reading, write or removal may take.
inline constexpr int answerMs = 8000;
// How long get() waits for the start's first reading before it goes on
// without it; a sound keyring answers long before.
inline constexpr int firstReadingMs = 2000;
// How the keyring is read back after a write that failed: a try at once,
// then after firstMs, and after pauses doubled each time up to longestMs; a
// try that would begin more than totalMs after the first is not made, unless
// something watches: then the tries go on at longestMs.
struct ReadBackPacing {
    int firstMs = 3000;
    int longestMs = 30000;
    int totalMs = 120000;
};
// For tests only: the pacing of the readings back that begin from now on.
void setReadBackPacing(ReadBackPacing pacing);

// Starts a reading of the keyring unless one runs or one has succeeded: a
// reading that failed starts again. Never blocks. The future finishes when
// that reading ends, whether it succeeded or not. Await it on the GUI
// thread; never wait on it there.
QFuture<void> load();
// The last reading succeeded: the copy holds what the keyring held.
bool loaded();
// The last reading failed (no answer in time, or the keyring refused): the
// copy lacks what it could not read, until a reading succeeds.
bool unreadable();
// How many readings have succeeded.
int readings();
// Waits for the start's first reading while it is young, at most
// firstReadingMs after it began (it starts the reading if none has). Worker
// threads only.
void settle();
// The same wait as a future, for the GUI thread to await: finished at once
// when settle() would return at once, so that get() then never waits.
QFuture<void> settled();

// The account's secret, or nothing when there is no item, the keyring could
// not be read or the secret is not UTF-8 text. Waits only as settle() does,
// so call it on a worker thread, never on the GUI thread.
std::optional<QString> get(const QString& account);

// Stores the value trimmed of white space and line breaks, replacing the
// account's item; an absent or blank value deletes the item. True when the
// keyring did it (and the copy in memory follows); false when it refused or
// did not answer within answerMs. A write the keyring refused leaves the
// earlier secret in place, one given up may still land (see held()), and a
// secret never goes anywhere but the keyring. Blocks on D-Bus: worker threads
// only.
bool set(const std::optional<QString>& value, const QString& account);

// What the keyring holds for the account: while a write is under way, and
// after one failed until the keyring has been read back, the future waits
// for that; otherwise it is ready with the copy's value. When the reading
// back gets no answer, it finishes with the copy's value as it stood. Await
// it on the GUI thread; never wait on it there.
QFuture<std::optional<QString>> held(const QString& account);

// Something that shows what the keyring holds comes on screen (true) or
// leaves it (false); calls pair up. While anything does, a reading back
// after a failed write goes on until the keyring answers.
void watch(bool on);

// Asks the keyring again about an account whose reading back was left
// without an answer: the write that failed may have landed since. Never
// blocks. The future is held(account), which then waits for that reading.
QFuture<std::optional<QString>> recheck(const QString& account);

// Asks the keyring itself, past the copy; blocks on D-Bus (at most answerMs).
std::optional<QString> fromKeyring(const QString& account);

// How many conversations with the keyring this process has had.
int keyringCalls();
}  // namespace Keychain
