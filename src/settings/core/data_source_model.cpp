/*
 * Carries the data-source page's state between the store, the keyring and the Google sign-in. The
 * longer coroutines copy what they need, guarded pointers and keyring functions included, before
 * they first suspend, so they can finish after the model is gone. A save runs from the provider's
 * test through the keyring write to keyKept(), or to follow() when the write was refused. Two
 * counters decide whether a late answer still counts: lineGeneration_ for the status line,
 * readGeneration_ for reads of the stored key.
 */
#include "settings/core/data_source_model.h"

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPromise>

#include "platform/pool.h"
#include "text/trim.h"
#include "text/translation.h"
#include "sources/google_auth.h"
#include "sources/google_error.h"
#include "sources/google_sheet.h"
#include "sources/keychain.h"
#include "store/store_edits.h"

namespace {
// Ends once the store has no refresh running, or is gone. The connections
// live in this frame and hear each change as it is announced, so however many
// changes one turn brings, none of them reaches a wait that has ended.
QCoro::Task<> idle(QPointer<StoreEdits> store) {
    // A store that is already quiet may announce nothing further, so waiting for its next change
    // could hang.
    if (!store || !store->loading()) co_return;
    QPromise<void> promise;
    QFuture<void> done = promise.future();
    promise.start();
    // Declared after the promise and the future, so it is destroyed first and cuts both
    // connections while what the lambdas refer to still exists.
    QObject context;
    // Further changes can arrive before the coroutine resumes; the check makes every call after
    // the first do nothing.
    const auto finish = [&promise, &done] {
        if (!done.isFinished()) promise.finish();
    };
    QObject::connect(store.data(), &StoreView::changed, &context, [finish, store] {
        if (!store || !store->loading()) finish();
    });
    QObject::connect(store.data(), &QObject::destroyed, &context, finish);
    co_await done;
}

QString keyringRefused() {
    return t(QStringLiteral("The system keyring is not available; the key was not saved."));
}

// Reads whether the provider has a key once the keyring has been asked again.
QCoro::Task<> readWhenHeld(QPointer<DataSourceModel> model, QFuture<std::optional<QString>> holding) {
    co_await holding;
    if (model) co_await model->readStoredKey();
}

// A test that reached the provider accepts the key unless the provider
// refused the key itself: a plan limit or a symbol outside the plan still
// proves that it works.
bool accepts(const Market::KeyTest& test) {
    // save() deals with an unreached provider first, so a missing error here means an answer and
    // not silence.
    if (!test.error) return true;
    switch (test.error->kind()) {
    case MarketError::notInPlan:
    case MarketError::unsupported:
    case MarketError::limit: return true;
    default: return false;
    }
}
}  // namespace

// An own Keyring may leave watch and recheck empty, as they are checked before use; get, set and
// held are called unchecked and must be given.
DataSourceModel::Keyring DataSourceModel::Keyring::system() {
    return {[](const QString& account) { return Keychain::get(account); },
            [](const std::optional<QString>& value, const QString& account) { return Keychain::set(value, account); },
            [](const QString& account) { return Keychain::held(account); },
            [](const QString& account) { return Keychain::recheck(account); }, [](bool on) { Keychain::watch(on); }};
}

// The provider is copied so that providerChanged() can tell a real switch from other news. The
// keyring is not asked here; that starts with shown() or another read.
DataSourceModel::DataSourceModel(StoreEdits& store, Keyring keyring, QObject* parent)
    : QObject(parent), store_(&store), keyring_(std::move(keyring)), provider_(store.dataProvider()) {
    connect(&store, &StoreView::changed, this, [this](StoreView::Changes what) {
        if (!what.testFlag(StoreView::Change::dataSource)) return;
        // Returns silently when the provider is the same, so changed() is sent below as well for
        // whatever else the page reads from the store.
        providerChanged();
        Q_EMIT changed();
    });
}

// Views still counted can no longer call hidden(), so the watch is switched off here.
DataSourceModel::~DataSourceModel() {
    if (views_ > 0 && keyring_.watch) keyring_.watch(false);
}

void DataSourceModel::shown() {
    // With two views the count goes 0, 1, 2: the first switches the watch on, and hidden()
    // switches it off when the last one leaves.
    if (views_++ == 0 && keyring_.watch) keyring_.watch(true);
    readStoredKey();
    if (!keyring_.recheck) return;
    // A key given up on may have landed while the page was away.
    for (const DataProvider provider : Provider::allCases) {
        QFuture<std::optional<QString>> holding = keyring_.recheck(Provider::rawValue(provider));
        if (holding.isFinished()) continue;
        const bool ours = unsaved_ && unsaved_->provider == provider && unsaved_->line == lineGeneration_;
        // following_ keeps a second follow() from starting while one is already waiting for the
        // same save.
        if (!ours)
            readWhenHeld(this, holding);
        else if (following_ == 0)
            follow(this, store_, *unsaved_, holding);
    }
}

void DataSourceModel::hidden() {
    // A count below zero would make the next shown() miss the step from 0 and leave the watch off.
    if (views_ == 0) return;
    if (--views_ == 0 && keyring_.watch) keyring_.watch(false);
}

// ---- provider key --------------------------------------------------------------

void DataSourceModel::setKey(const QString& key) {
    if (key == key_) return;
    key_ = key;
    Q_EMIT changed();
}

// Answers are kept per provider, so switching back shows the earlier one until the new read
// replaces it.
std::optional<bool> DataSourceModel::keyStored() const {
    const auto it = stored_.constFind(provider_);
    if (it == stored_.constEnd()) return std::nullopt;
    return *it;
}

bool DataSourceModel::canSave() const { return !testing_ && !trimBlanks(key_).isEmpty(); }

DataSourceModel::StatusLine DataSourceModel::statusLine() const {
    // The order is the precedence: a running test hides the last result, and a result hides the
    // saved-key row until status_ is cleared.
    if (testing_) return StatusLine::testing;
    if (status_) return StatusLine::result;
    if (keyStored().value_or(false)) return StatusLine::keySaved;
    return StatusLine::none;
}

QString DataSourceModel::providerText(DataProvider provider) {
    if (provider == DataProvider::finnhub)
        return t(QStringLiteral(
            "Free plan: US stocks and ETFs in real time. Charts and other exchanges need a paid plan."));
    return t(QStringLiteral("Worldwide: US, Europe, Asia, indices, currencies, crypto. Free test key (20 "
                            "requests/day); for daily use a paid personal plan."));
}

// ok_ has a meaning only beside a text, so places that just reset status_ leave it alone.
void DataSourceModel::setStatus(std::optional<QString> status, bool ok) {
    status_ = std::move(status);
    ok_ = ok;
    Q_EMIT changed();
}

void DataSourceModel::providerChanged() {
    if (!store_ || store_->dataProvider() == provider_) return;
    provider_ = store_->dataProvider();
    // Silences a follow() still waiting for the previous provider. The typed key was meant for
    // that provider too and goes with the status.
    ++lineGeneration_;
    status_.reset();
    key_.clear();
    Q_EMIT changed();
    readStoredKey();
}

QCoro::Task<> DataSourceModel::save() {
    const QString trimmed = key_.trimmed();
    if (trimmed.isEmpty() || !store_) co_return;
    // Fixed before the test, so the key is stored under the provider it was tested with, even if
    // another is picked meanwhile.
    const DataProvider provider = store_->dataProvider();
    const QString account = Provider::rawValue(provider);
    const auto set = keyring_.set;
    const auto held = keyring_.held;
    QPointer<DataSourceModel> self(this);
    QPointer<StoreEdits> store = store_;

    const quint64 line = ++lineGeneration_;
    testing_ = true;
    Q_EMIT changed();
    auto testRun = Market::test(provider, trimmed);
    const Market::KeyTest result = co_await testRun;
    // The busy sign stays until the keyring has answered too.
    const auto done = [&self] {
        // Sends no signal itself; each path that calls it goes on to setStatus(), which does.
        if (self) self->testing_ = false;
    };

    // No contact says nothing about the key, so it is not stored and stays in the field for
    // another try.
    if (!result.reached) {
        done();
        if (self) self->setStatus(t(QStringLiteral("Provider not reachable; the key was not tested")), false);
        co_return;
    }
    if (!accepts(result)) {
        done();
        if (self) self->setStatus(t(result.error->message()), false);
        co_return;
    }
    QFuture<bool> write = Pool::run([set, trimmed, account] { return set(trimmed, account); });
    const bool kept = co_await write;
    done();
    if (kept) {
        // Emptied before keyKept() sends changed(), so the view finds the field already blank.
        if (self) self->key_.clear();
        co_await keyKept(self, store, provider);
        co_return;
    }
    // Said only when the keyring really has it; the key stays in the field.
    const Unsaved unsaved{provider, trimmed, line};
    if (self) {
        // Lets shown() take up the wait again if follow() below ends without finding the key.
        self->unsaved_ = unsaved;
        self->setStatus(keyringRefused(), false);
    }
    // A keyring that stalled may still store the key when it wakes.
    co_await follow(self, store, unsaved, held(account));
}

QCoro::Task<> DataSourceModel::follow(QPointer<DataSourceModel> self, QPointer<StoreEdits> store, Unsaved unsaved,
                                      QFuture<std::optional<QString>> holding) {
    // Raised only while holding is awaited; shown() reads it to see whether a wait is under way.
    if (self) ++self->following_;
    const std::optional<QString> holds = co_await holding;
    if (self) --self->following_;
    // A newer save, removal or provider change owns the line: a save made as 5 stays quiet once
    // the counter is 6. With the model gone there is no such check, and the store still gets its
    // provider.
    if (self && self->lineGeneration_ != unsaved.line) co_return;
    // An absent value also compares unequal, so no key and a different key end alike: unsaved_
    // stays and the refusal remains on the status line.
    if (holds != unsaved.key) {
        // Asked again when the page next comes on screen.
        if (self) co_await self->readStoredKey();
        co_return;
    }
    if (self) {
        self->unsaved_.reset();
        // Text typed during the wait differs from the saved key and is kept.
        if (self->key_.trimmed() == unsaved.key) self->key_.clear();
    }
    co_await keyKept(self, store, unsaved.provider);
}

QCoro::Task<> DataSourceModel::keyKept(QPointer<DataSourceModel> self, QPointer<StoreEdits> store,
                                       DataProvider provider) {
    if (self) {
        // Set ahead of the read below, so keyStored() is already true when changed() goes out.
        self->stored_[provider] = true;
        self->setStatus(t(QStringLiteral("Key works.")), true);
    }
    if (store) store->setDataProvider(provider);
    if (self) co_await self->readStoredKey();
}

QCoro::Task<> DataSourceModel::removeKey() {
    if (!store_) co_return;
    const DataProvider provider = store_->dataProvider();
    const QString account = Provider::rawValue(provider);
    const auto set = keyring_.set;
    const auto held = keyring_.held;
    QPointer<DataSourceModel> self(this);
    QPointer<StoreEdits> store = store_;

    // Taken before the removal starts, so a follow() from an earlier save cannot announce the key
    // as working afterwards.
    const quint64 line = ++lineGeneration_;
    QFuture<bool> removal = Pool::run([set, account] { return set(std::nullopt, account); });
    const bool removed = co_await removal;
    if (!removed) {
        if (self) self->setStatus(t(QStringLiteral("The system keyring is not available; the key was not removed.")), false);
        // A removal given up may still land when the keyring wakes.
        QFuture<std::optional<QString>> holding = held(account);
        const std::optional<QString> holds = co_await holding;
        if (self && self->lineGeneration_ != line) co_return;
        // An absent value is taken as a removal that landed after all and goes on to the ending
        // below. A key still held leaves the refusal on the status line.
        if (holds) {
            if (self) co_await self->readStoredKey();
            co_return;
        }
    }
    if (self) {
        self->stored_[provider] = false;
        self->status_.reset();
        Q_EMIT self->changed();
    }
    // The provider stays the same; the call is made for the refresh that the removal needs.
    if (store) store->setDataProvider(store->dataProvider());
    if (self) co_await self->readStoredKey();
}

QCoro::Task<> DataSourceModel::readStoredKey() {
    const DataProvider provider = provider_;
    const QString account = Provider::rawValue(provider);
    const auto get = keyring_.get;
    // Reads can overlap and end in any order. If read 7 ends after read 8 has begun, its number no
    // longer matches and its answer is dropped, whichever provider it was for.
    const quint64 generation = ++readGeneration_;
    QPointer<DataSourceModel> self(this);
    // The key itself is dropped on the pool thread; only whether there is one comes back.
    QFuture<bool> reading = Pool::run([get, account] { return get(account).has_value(); });
    const bool has = co_await reading;
    // A later read knows better.
    if (!self || self->readGeneration_ != generation) co_return;
    self->stored_[provider] = has;
    Q_EMIT self->changed();
}

// ---- Google ------------------------------------------------------------------------

DataSourceModel::GoogleRow DataSourceModel::googleRow() const {
    // An ended connection offers the sign-in again.
    if (store_ && store_->googleConnected() && store_->dataIssue() != MarketError(MarketError::googleLost))
        return GoogleRow::connected;
    // Asked after the connection, so the row can already read connected while connectGoogle()
    // still waits for the refresh.
    if (googleBusy_) return GoogleRow::signingIn;
    return GoogleAuth::configured() ? GoogleRow::ready : GoogleRow::notConfigured;
}

std::optional<QString> DataSourceModel::googleError() const {
    if (googleError_) return googleError_;
    // Said also once the rejected token is gone from the keyring.
    if (store_ && store_->dataIssue() == MarketError(MarketError::googleLost))
        return t(MarketError::message(MarketError::googleLost));
    return std::nullopt;
}

QCoro::Task<> DataSourceModel::connectGoogle() {
    if (googleBusy_) co_return;
    QPointer<DataSourceModel> self(this);
    QPointer<StoreEdits> store = store_;
    googleBusy_ = true;
    googleError_.reset();
    Q_EMIT changed();

    std::optional<QString> failure;
    bool signedIn = false;
    try {
        auto signing = GoogleAuth::signIn();
        co_await signing;
        signedIn = true;
    } catch (const GoogleError& e) {
        // A cancelled sign-in matches neither branch: failure stays absent and the page goes back
        // without a message.
        if (e.kind() == GoogleError::notStored)
            failure = t(QStringLiteral("The system keyring is not available; the Google connection was not kept."));
        else if (e.kind() != GoogleError::cancelled)
            failure = t(QStringLiteral("Connecting to Google failed. Please try again."));
    } catch (...) {
        failure = t(QStringLiteral("Connecting to Google failed. Please try again."));
    }

    if (signedIn && store) {
        store->setGoogleConnected(true);
        auto refreshing = store->refresh();
        co_await refreshing;
        // The connection's own refresh may be the one running.
        auto settling = idle(store);
        co_await settling;
        if (self) self->sheetURL_ = GoogleSheet::shared().sheetURL();
    }
    if (!self) co_return;
    // Success and failure both end here. A busy flag left standing would make each later
    // connectGoogle() return at once.
    self->googleError_ = failure;
    self->googleBusy_ = false;
    Q_EMIT self->changed();
}

void DataSourceModel::cancelSignIn() {
    // The flag is not cleared here; the waiting connectGoogle() does that once signIn() has ended.
    if (googleBusy_) GoogleAuth::cancelSignIn();
}

QCoro::Task<> DataSourceModel::disconnectGoogle() {
    QPointer<DataSourceModel> self(this);
    QPointer<StoreEdits> store = store_;
    auto signingOut = GoogleAuth::signOut();
    co_await signingOut;
    if (store) store->setGoogleConnected(false);
    if (!self) co_return;
    self->sheetURL_.reset();
    Q_EMIT self->changed();
}

QCoro::Task<> DataSourceModel::loadSheetURL() {
    // The link is in the preferences' copy in memory: no waiting.
    sheetURL_ = GoogleSheet::shared().sheetURL();
    Q_EMIT changed();
    co_return;
}
