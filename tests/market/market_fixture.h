#pragma once
// A market test's world: fresh preferences and symbol information, a fixed
// clock, fake EODHD and Finnhub services on 127.0.0.1, keys and the Google
// connection in a table instead of the keyring, and the key-less sources
// replaced by scripted stand-ins that record who was asked.
#include <QHash>
#include <QStringList>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>

#include "market/market.h"
#include "market/market_sources.h"
#include "market/spark.h"
#include "platform/prefs.h"
#include "sources/symbol_info.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/temp_prefs.h"
#include "support/as_task.h"

inline QDateTime utc(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc());
}

inline Quote quoteOf(double price, double previousClose, const QString& currency = QStringLiteral("USD")) {
    Quote q;
    q.price = price;
    q.previousClose = previousClose;
    q.currency = currency;
    return q;
}

// Runs f and returns the case it threw. Exceptions of other types pass through and fail the test
// by themselves. If nothing is thrown the failure is recorded first, so the returned noKey cannot
// let a test pass that expects noKey.
inline MarketError::Case caseOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const MarketError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no MarketError";
    return MarketError::noKey;
}

// Whether f failed as a service that answered with a server error does.
inline bool serverError(const std::function<void()>& f) {
    try {
        f();
    } catch (const TransportError& e) {
        return e.kind() == TransportError::server;
    } catch (...) {}
    // Reached when f succeeds and when it throws something else, so the caller sees a plain false
    // in both cases.
    return false;
}

// The statuses both providers answer with, as the client reports them.
struct StatusCase {
    int status;
    MarketError::Case expected;
};
// 402 and 403 share one case. A one-day history does not pass that case on: it answers with
// samples or with chartNeedsKey.
inline constexpr StatusCase kStatuses[] = {{401, MarketError::invalidKey},
                                           {402, MarketError::notInPlan},
                                           {403, MarketError::notInPlan},
                                           {404, MarketError::unsupported},
                                           {429, MarketError::limit}};

class MarketTest : public ::testing::Test {
protected:
    // Monday 2024-03-04 15:00 UTC: US and European markets are open.
    MarketTest() : clock(utc(2024, 3, 4, 15)) {
        // The members are built before this body runs, so the services already have their
        // addresses.
        qputenv("VENDANE_EODHD_URL", QByteArray::fromStdString(eod.url()));
        qputenv("VENDANE_FINNHUB_URL", QByteArray::fromStdString(finn.url()));
        SymbolInfo::reload();
        // The issue and the samples are static and would carry over from the test before.
        Market::issue.set(std::nullopt);
        Market::clearSpark();

        // Looks the account up anew for each request, which is why a key stored after install()
        // counts. An account that is not in the table gives nullopt, which means no key.
        fakes.secret = [this](const QString& account) -> std::optional<QString> {
            std::lock_guard g(mutex_);
            const auto it = secrets_.constFind(account);
            if (it == secrets_.constEnd()) return std::nullopt;
            return *it;
        };
        // Unscripted sources answer "unsupported" and show up in calls().
        fakes.ecbQuote = failing("ecb", MarketError::unsupported);
        fakes.geckoQuote = failing("gecko", MarketError::unsupported);
        fakes.googleQuote = failing("google", MarketError::unsupported);
        // The body only throws, so the return type has to be written out; it would otherwise be
        // deduced as void.
        fakes.ecbHistory = asTask([this](const QString& s) -> QList<PricePoint> {
            asked("ecbHistory", s);
            throw MarketError(MarketError::unsupported);
        });
        fakes.geckoHistory = asTask([this](const QString& s, int days) -> QList<PricePoint> {
            asked("geckoHistory", s + QLatin1Char('/') + QString::number(days));
            throw MarketError(MarketError::unsupported);
        });
        // A list is recorded as one entry joined by commas, so a prefetch of two symbols counts as
        // one call.
        fakes.geckoPrefetch = asTask([this](const QStringList& s) { asked("geckoPrefetch", s.join(QLatin1Char(','))); });
        fakes.geckoSearch = asTask([this](const QString& q) {
            asked("geckoSearch", q);
            // A search finds nothing instead of failing, but it is still recorded.
            return QList<SearchResult>{};
        });
        fakes.figiSearch = asTask([this](const QString& q) {
            asked("figiSearch", q);
            return QList<SearchResult>{};
        });
        fakes.sheetRow = asTask([this](const QString& s) -> GoogleSheet::Row {
            asked("sheetRow", s);
            throw MarketError(MarketError::unsupported);
        });
        fakes.sheetPrefetch = asTask([this](const QStringList& s) { asked("sheetPrefetch", s.join(QLatin1Char(','))); });
        // No other symbol and, below, no conversion rate; these two are not recorded in calls().
        fakes.alternate = [](const QString&) { return std::optional<QString>(); };
        fakes.convert = asTask([](double, const QString&, const QString&) { return std::optional<double>(); });
        install();
    }
    ~MarketTest() override {
        Market::setSources({});
        Market::issue.set(std::nullopt);
        Market::clearSpark();
        qunsetenv("VENDANE_EODHD_URL");
        qunsetenv("VENDANE_FINNHUB_URL");
    }

    // Tests change `fakes`, then install() them.
    void install() { Market::setSources(fakes); }

    void provider(const char* raw) { Prefs::shared().setText(QStringLiteral("dataProvider"), QString::fromLatin1(raw)); }
    void key(const char* account, const char* value) {
        std::lock_guard g(mutex_);
        secrets_.insert(QString::fromLatin1(account), QString::fromLatin1(value));
    }
    void drop(const char* account) {
        std::lock_guard g(mutex_);
        secrets_.remove(QString::fromLatin1(account));
    }
    // The connection is just another account in the table of keys; its presence is what counts in
    // these tests.
    void google(bool connected = true) {
        if (connected)
            key("google.refresh", "refresh-token");
        else
            drop("google.refresh");
    }

    // Entries read source:what, such as geckoHistory:BTC-USD/30. The lock is not recursive, so
    // this must not be called with mutex_ held.
    void asked(const QString& source, const QString& what) {
        std::lock_guard g(mutex_);
        calls_.append(source + QLatin1Char(':') + what);
    }
    QStringList calls() {
        std::lock_guard g(mutex_);
        return calls_;
    }
    // Starts a new count for a request. Replies scripted before this call must still answer after
    // it, as the quote tests rely on that.
    void forget() {
        std::lock_guard g(mutex_);
        calls_.clear();
        eod.clear();
        finn.clear();
    }

    // Builds a source that answers each symbol with the same price, also as the previous close.
    // Only the pointer to name is kept, so it must outlive the source, as a string literal does.
    std::function<QCoro::Task<Quote>(const QString&)> quoting(const char* name, double price) {
        return asTask([this, name, price](const QString& s) {
            asked(QString::fromLatin1(name), s);
            return quoteOf(price, price);
        });
    }
    std::function<QCoro::Task<Quote>(const QString&)> failing(const char* name, MarketError::Case c) {
        return asTask([this, name, c](const QString& s) -> Quote {
            // Recorded before the throw, so a source that was tried and failed still shows up in
            // calls().
            asked(QString::fromLatin1(name), s);
            throw MarketError(c);
        });
    }

    // Answers in the providers' wire formats.
    void eodRealtime(const std::string& code, const std::string& close, const std::string& previousClose = "") {
        std::string body = R"({"code":")" + code + R"(","timestamp":1709564400,"close":)" + close;
        if (!previousClose.empty()) body += R"(,"previousClose":)" + previousClose;
        eod.reply("GET", "/api/real-time/" + code, 200, body + "}");
    }
    // The path holds no symbol, so one reply serves all symbols and a second call replaces the
    // first.
    void finnQuote(const std::string& c, const std::string& pc = "") {
        std::string body = R"({"c":)" + c + R"(,"t":1709564400)";
        if (!pc.empty()) body += R"(,"pc":)" + pc;
        finn.reply("GET", "/api/v1/quote", 200, body + "}");
    }

    // Declared first, so the temporary preferences exist before the other members and outlast
    // them.
    TempPrefs prefs;
    FakeClock clock;
    FakeService eod;
    FakeService finn;
    Market::Sources fakes;

private:
    std::mutex mutex_;
    QHash<QString, QString> secrets_;
    QStringList calls_;
};
