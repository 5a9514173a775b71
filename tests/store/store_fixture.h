#pragma once
// A store for one test: fresh preferences, a private config home (login
// entry, earlier build), and a scripted market it asks instead of the real
// one.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <variant>

#include "platform/locked.h"
#include "platform/prefs.h"
#include "store/store.h"
#include "support/await.h"
#include "support/spin.h"
#include "support/temp_prefs.h"
#include "text/translation.h"

inline Quote quoteOf(double price, double previousClose, const QString& currency = QStringLiteral("USD")) {
    Quote q;
    q.price = price;
    q.previousClose = previousClose;
    q.currency = currency;
    q.type = QStringLiteral("EQUITY");
    return q;
}

inline Item favorite(const QString& symbol, const QString& name = {}) {
    return Item{symbol, name.isEmpty() ? symbol : name, true, false, {}};
}

inline Item holding(const QString& symbol, QMap<QString, Position> positions, bool fav = false) {
    return Item{symbol, symbol, fav, false, std::move(positions)};
}

// Writes the CSV as holdings.csv in `dir`, hands it to the store's import
// and waits for its report; empty when none came in time.
inline QString importHoldings(Store& store, const QTemporaryDir& dir, const QByteArray& csv, int ms = 60000) {
    QFile file(dir.filePath(QStringLiteral("holdings.csv")));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(csv);
    file.close();
    store.importFiles({file.fileName()});
    if (!spinUntil([&] { return store.importMessage().has_value(); }, ms)) return {};
    return *store.importMessage();
}

// The store's position of the symbol in the portfolio "main".
inline std::optional<Position> mainPosition(const Store& store, const QString& symbol) {
    for (const Item& item : store.items())
        if (item.symbol == symbol && item.positions.contains(QStringLiteral("main")))
            return item.positions.value(QStringLiteral("main"));
    return std::nullopt;
}

// Answers from tables the test fills; counts what was asked. Its answers come
// as coroutines on the GUI thread, like the real market layer's.
class FakeMarket {
public:
    // A quote, a data error, or a request that never got an answer.
    using Answer = std::variant<Quote, MarketError::Case, TransportError>;

    void quote(const QString& symbol, Answer answer) {
        state_->with([&](State& s) { s.quotes.insert(symbol, answer); });
    }
    void rate(const QString& code, std::optional<double> value) {
        state_->with([&](State& s) { s.rates.insert(code, value); });
    }
    void summary(const QString& symbol, std::variant<QJsonObject, MarketError::Case> answer) {
        state_->with([&](State& s) { s.summaries.insert(symbol, answer); });
    }
    void search(std::function<QList<SearchResult>(const QString&)> fn) {
        state_->with([&](State& s) { s.search = std::move(fn); });
    }
    void issue(std::optional<MarketError> e) {
        state_->with([&](State& s) { s.issue = e; });
    }
    // Every quote request waits this long first.
    void delay(int ms) { state_->with([&](State& s) { s.delayMs = ms; }); }
    // Every quote request waits until n of them have started, then all go
    // on together: requests that wait for one another never get there.
    void gather(int n) {
        gate_->size = n;
        gate_->count = 0;
        gate_->missed = false;
    }
    // Whether a request gave up waiting for the others to start.
    bool gatherMissed() const { return gate_->missed; }

    int quoteCalls(const QString& symbol) const {
        return state_->with([&](const State& s) { return s.quoteCalls.value(symbol); });
    }
    int totalQuoteCalls() const {
        return state_->with([](const State& s) {
            int n = 0;
            for (int c : s.quoteCalls) n += c;
            return n;
        });
    }
    int rateCalls(const QString& code) const {
        return state_->with([&](const State& s) { return s.rateCalls.value(code); });
    }
    int summaryCalls(const QString& symbol) const {
        return state_->with([&](const State& s) { return s.summaryCalls.value(symbol); });
    }
    QStringList searches() const {
        return state_->with([](const State& s) { return s.searches; });
    }
    QList<QStringList> prefetches() const {
        return state_->with([](const State& s) { return s.prefetches; });
    }
    void reset() {
        state_->with([](State& s) {
            s.quoteCalls.clear();
            s.rateCalls.clear();
            s.summaryCalls.clear();
            s.searches.clear();
            s.prefetches.clear();
        });
    }

    MarketAccess access() const;

    struct State {
        QHash<QString, Answer> quotes;
        QHash<QString, std::optional<double>> rates;
        QHash<QString, std::variant<QJsonObject, MarketError::Case>> summaries;
        std::function<QList<SearchResult>(const QString&)> search;
        std::optional<MarketError> issue;
        int delayMs = 0;
        QHash<QString, int> quoteCalls;
        QHash<QString, int> rateCalls;
        QHash<QString, int> summaryCalls;
        QStringList searches;
        QList<QStringList> prefetches;
    };
    struct Gate {
        int size = 0;
        int count = 0;
        bool missed = false;
    };

private:
    std::shared_ptr<Locked<State>> state_ = std::make_shared<Locked<State>>();
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

// Preferences, config home and language for one test, restored afterwards.
class StoreEnv {
public:
    StoreEnv();
    ~StoreEnv();
    QString configHome() const { return home_.path(); }
    TempPrefs& prefs() { return prefs_; }

private:
    TempPrefs prefs_;
    QTemporaryDir home_;
    QByteArray previousHome_;
};

class StoreTest : public ::testing::Test {
protected:
    // A store over the current preferences, its first refresh finished.
    std::unique_ptr<Store> makeStore(bool settle = true) {
        auto store = std::make_unique<Store>(market.access());
        store->startPlatform();
        if (settle) {
            drain(20);
            EXPECT_TRUE(spinUntil([&] { return !store->loading(); }));
            market.reset();
        }
        return store;
    }

    StoreEnv env;
    FakeMarket market;
};

// A settled store with an empty bar, so that only what a test adds is tracked.
class StoreWithoutBar : public StoreTest {
protected:
    void SetUp() override {
        Prefs::shared().setJson("bar", QJsonArray());
        store = makeStore();
    }
    std::unique_ptr<Store> store;
};
