/*
 * Feeds the tests from a table keyed by request path: the fake service's handler looks up a
 * request there, waits if told to, then answers or hangs up. realtime(), intraday() and daily()
 * turn plain numbers into JSON and store it through answer(), where a new entry replaces the old
 * one for that path. The constructor points the environment at the fakes, and makeStore() must
 * then run before a test uses the store. The test's thread and the service's threads share the
 * table under a mutex. asked() counts logged requests, and makeStore() empties that log once the
 * first refresh is over.
 */
#pragma once
// A detail test's world: fresh preferences and config home, a fixed clock,
// the real Store and market layer with an EODHD key, and fake EODHD and ECB
// services on 127.0.0.1 answering from tables the test fills.
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "market/market.h"
#include "market/market_sources.h"
#include "platform/prefs.h"
#include "text/translation.h"
#include "sources/symbol_info.h"
#include "store/store.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/spin.h"
#include "support/temp_prefs.h"

inline QDateTime utcAt(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc());
}

// A stock's quote.
inline Quote quoteOf(double price, double previous, const QString& currency = QStringLiteral("USD")) {
    Quote q;
    q.price = price;
    q.previousClose = previous;
    q.currency = currency;
    q.type = QStringLiteral("EQUITY");
    return q;
}

class DetailWorld : public ::testing::Test {
protected:
    // Monday 2024-03-04 15:00 UTC: the US market is open.
    DetailWorld() : clock(utcAt(2024, 3, 4, 15)), previousHome_(qgetenv("XDG_CONFIG_HOME")) {
        // The old value was read in the initialiser list, before this line replaces it, and the
        // destructor puts it back.
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        qputenv("VENDANE_EODHD_URL", QByteArray::fromStdString(eod.url()));
        qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
        Languages::setLang(QStringLiteral("en"));
        Prefs::shared().setJson(QStringLiteral("bar"), QJsonArray());
        Prefs::shared().setText(QStringLiteral("dataProvider"), QStringLiteral("eodhd"));
        SymbolInfo::reload();
        Market::issue.set(std::nullopt);
        Market::Sources sources;
        // Only the eodhd account has a key; the others look as if none had been entered.
        sources.secret = [](const QString& account) -> std::optional<QString> {
            if (account == u"eodhd") return QStringLiteral("KEY");
            return std::nullopt;
        };
        Market::setSources(sources);

        // The table outlives the fixture while a request is still served.
        eod.on("GET", "^/api/.*", [answers = answers_](const httplib::Request& req, httplib::Response& res) {
            // A path that is not in the table keeps these defaults and answers 404 with an empty
            // object.
            Answer a;
            {
                // Held only while the answer is copied. The sleep below runs without the lock, so
                // a slow answer blocks neither other requests nor a test changing the table.
                std::lock_guard g(answers->mutex);
                const auto it = answers->byPath.find(req.path);
                if (it != answers->byPath.end()) a = it->second;
            }
            if (a.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
            if (a.hangUp) return hangUp(res);
            res.status = a.status;
            res.set_content(a.body, "application/json");
        });
        ecb.reply("GET", "/stats/eurofxref/eurofxref-hist-90d.xml", 200, ecbFile());
    }
    ~DetailWorld() override {
        // The store goes first, while the sources and addresses it works with are still in place.
        store.reset();
        Market::setSources({});
        Market::issue.set(std::nullopt);
        qunsetenv("VENDANE_EODHD_URL");
        qunsetenv("VENDANE_ECB_URL");
        qputenv("XDG_CONFIG_HOME", previousHome_);
        Languages::setLang(QStringLiteral("en"));
    }

    // The Store, its first refresh over.
    Store& makeStore() {
        store = std::make_unique<Store>(MarketAccess::real());
        store->startPlatform();
        // Lets the first refresh begin. Otherwise the wait below could see a store that is not
        // loading yet and end too early.
        drain(20);
        EXPECT_TRUE(spinUntil([&] { return !store->loading(); }));
        eod.clear();
        return *store;
    }

    // What the fake EODHD answers under a path such as "/api/eod/AAPL.US".
    void answer(const std::string& path, int status, std::string body, int delayMs = 0) {
        std::lock_guard g(answers_->mutex);
        answers_->byPath[path] = Answer{status, std::move(body), delayMs};
    }
    // The connection under that path drops before the answer's body.
    void dropped(const std::string& path) {
        std::lock_guard g(answers_->mutex);
        answers_->byPath[path] = Answer{200, {}, 0, true};
    }
    // The timestamp is 15:00 UTC on 4 March 2024, the moment at which the fixture's clock starts.
    void realtime(const std::string& code, double close, double previousClose) {
        answer("/api/real-time/" + code, 200,
               R"({"code":")" + code + R"(","timestamp":1709564400,"close":)" + std::to_string(close) +
                   R"(,"previousClose":)" + std::to_string(previousClose) + "}");
    }
    // Intraday samples of the clock's day from 14:30 UTC, 5 minutes apart,
    // after one sample of the Friday before (the previous close).
    void intraday(const std::string& code, const QList<double>& closes, double previousClose, int delayMs = 0) {
        std::string body = "[";
        // Friday's sample is written even when closes is empty, so the later ones can all start
        // with a comma.
        body += R"({"timestamp":)" + std::to_string(utcAt(2024, 3, 1, 20, 55).toSecsSinceEpoch()) +
                R"(,"close":)" + std::to_string(previousClose) + "}";
        // Four closes fall at 14:30, 14:35, 14:40 and 14:45. The seventh reaches the clock's
        // 15:00, and more would lie in its future.
        for (int i = 0; i < closes.size(); ++i)
            body += R"(,{"timestamp":)" +
                    std::to_string(utcAt(2024, 3, 4, 14, 30).addSecs(300 * i).toSecsSinceEpoch()) +
                    R"(,"close":)" + std::to_string(closes[i]) + "}";
        answer("/api/intraday/" + code, 200, body + "]", delayMs);
    }
    // Daily closes ending on the clock's last trading day.
    void daily(const std::string& code, const QList<double>& closes, int delayMs = 0) {
        std::string body = "[";
        QDate day(2024, 3, 1);
        // Goes back by calendar days, weekends included: 22 closes start on 9 February and end on
        // 1 March. An empty list gives an empty array.
        day = day.addDays(-(closes.size() - 1));
        for (int i = 0; i < closes.size(); ++i) {
            if (i) body += ",";
            body += R"({"date":")" + day.addDays(i).toString(Qt::ISODate).toStdString() + R"(","close":)" +
                    std::to_string(closes[i]) + "}";
        }
        answer("/api/eod/" + code, 200, body + "]", delayMs);
    }
    // Requests of the fake EODHD whose path starts so.
    int asked(const std::string& prefix) const {
        int n = 0;
        // The log starts at the last clear(), so tests compare with an earlier count or clear it
        // first.
        for (const auto& r : eod.requests())
            if (r.path.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    // Rates are units per euro, newest day first. Francs are left out, which gives the tests a
    // currency without a rate.
    static std::string ecbFile() {
        return R"(<?xml version="1.0" encoding="UTF-8"?>
<gesmes:Envelope xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref">
<Cube><Cube time="2024-03-01"><Cube currency="USD" rate="1.0800"/><Cube currency="GBP" rate="0.8500"/><Cube currency="JPY" rate="162.00"/></Cube>
<Cube time="2024-02-29"><Cube currency="USD" rate="1.0790"/><Cube currency="GBP" rate="0.8550"/><Cube currency="JPY" rate="161.50"/></Cube></Cube>
</gesmes:Envelope>
)";
    }

    TempPrefs prefs;
    FakeClock clock;
    FakeService eod{8};
    FakeService ecb;
    std::unique_ptr<Store> store;

private:
    struct Answer {
        int status = 404;
        std::string body = "{}";
        int delayMs = 0;
        // Wins over status and body: the handler hangs up before it looks at either.
        bool hangUp = false;
    };
    QTemporaryDir home_;
    QByteArray previousHome_;
    struct Answers {
        std::mutex mutex;
        std::map<std::string, Answer> byPath;
    };
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
};
