#pragma once
// A panel list test's world: fresh preferences and config home, English, an
// empty tile bar, and the real Store asking the real market layer, whose
// EODHD and ECB services are fakes on 127.0.0.1 (every other service points
// at a closed port). Quotes the test does not script are "unsupported".
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QMap>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

#include "market/market_sources.h"
#include "platform/prefs.h"
#include "shell/core/translation.h"
#include "sources/ecb.h"
#include "sources/symbol_info.h"
#include "store/store.h"
#include "support/fake_service.h"
#include "support/temp_prefs.h"

inline bool spinUntil(const std::function<bool()>& pred, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

inline void drain(int ms = 30) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline Quote priced(double price, double previousClose, const QString& currency = QStringLiteral("USD"),
                    QList<double> closes = {}) {
    Quote q;
    q.price = price;
    q.previousClose = previousClose;
    q.currency = currency;
    q.closes = std::move(closes);
    q.type = QStringLiteral("EQUITY");
    return q;
}

// Saves a widget's picture under the build tree for people to look at.
inline void savePicture(QWidget& widget, const QString& name) {
    const QString dir = QStringLiteral(QT_TESTCASE_BUILDDIR "/pictures");
    QDir().mkpath(dir);
    widget.grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

class PricedStoreTest : public ::testing::Test {
protected:
    PricedStoreTest() : previousHome_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        for (const char* name : kNames) {
            previous_.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qputenv(name, "http://127.0.0.1:9");
        }
        qputenv("VENDANE_EODHD_URL", QByteArray::fromStdString(eod.url()));
        qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
        ecb.reply("GET", "/stats/eurofxref/eurofxref-hist-90d.xml", 200,
                  R"(<?xml version="1.0" encoding="UTF-8"?>
<gesmes:Envelope xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref">
  <Cube><Cube time="2024-03-04"><Cube currency="USD" rate="1.25"/><Cube currency="GBP" rate="0.8"/></Cube></Cube>
</gesmes:Envelope>)",
                  "text/xml");
        eod.on("GET", "^/api/real-time/.*", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string code = req.path.substr(std::string("/api/real-time/").size());
            std::lock_guard g(mutex_);
            const auto found = realtime_.find(code);
            if (found == realtime_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(found->second, "application/json");
        });
        eod.on("GET", "^/api/search/.*", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard g(mutex_);
            res.set_content(searchAnswer_, "application/json");
        });
        ECB::clearCache();
        SymbolInfo::reload();
        Market::Sources sources;
        sources.secret = [](const QString& account) -> std::optional<QString> {
            if (account == QLatin1String("eodhd")) return QStringLiteral("test-key");
            return std::nullopt;
        };
        Market::setSources(sources);
        L::setLang(QStringLiteral("en"));
        Prefs::shared().setJson("bar", QJsonArray());
    }

    ~PricedStoreTest() override {
        store.reset();
        Market::setSources({});
        ECB::clearCache();
        L::setLang(QStringLiteral("en"));
        for (qsizetype i = 0; i < previous_.size(); ++i) {
            if (previous_[i])
                qputenv(kNames[i], *previous_[i]);
            else
                qunsetenv(kNames[i]);
        }
        qputenv("XDG_CONFIG_HOME", previousHome_);
    }

    // The store, its first refresh finished and the euro rates loaded.
    Store& makeStore() {
        store = std::make_unique<Store>(MarketAccess::real());
        EXPECT_TRUE(spinUntil([&] { return !store->loading(); }));
        return *store;
    }

    // EODHD's real-time answer for an EODHD code such as "AAPL.US".
    void realtime(const std::string& code, double close, double previousClose) {
        std::lock_guard g(mutex_);
        realtime_[code] = R"({"code":")" + code + R"(","timestamp":1709564400,"close":)" + std::to_string(close) +
                          R"(,"previousClose":)" + std::to_string(previousClose) + "}";
    }
    void searchAnswer(std::string json) {
        std::lock_guard g(mutex_);
        searchAnswer_ = std::move(json);
    }

    // Items with quotes at once, without waiting for a refresh.
    void add(const Item& item, const std::optional<Quote>& quote) {
        QList<Item> items = store->items();
        items.append(item);
        store->setItems(items);
        if (quote) store->setQuote(item.symbol, *quote);
    }

    TempPrefs prefs_;
    QTemporaryDir home_;
    QByteArray previousHome_;
    FakeService eod;
    FakeService ecb;
    std::unique_ptr<Store> store;

private:
    static constexpr const char* kNames[] = {"VENDANE_EODHD_URL",       "VENDANE_ECB_URL",
                                             "VENDANE_FINNHUB_URL",     "VENDANE_COINGECKO_URL",
                                             "VENDANE_OPENFIGI_URL",    "VENDANE_GOOGLE_AUTH_URL",
                                             "VENDANE_GOOGLE_TOKEN_URL", "VENDANE_SHEETS_URL",
                                             "VENDANE_UPDATE_URL"};
    QList<std::optional<QByteArray>> previous_;
    std::mutex mutex_;
    std::map<std::string, std::string> realtime_;
    std::string searchAnswer_ = "[]";
};

inline Item fav(const QString& symbol, const QString& name = {}) {
    return Item{symbol, name.isEmpty() ? symbol : name, true, false, {}};
}
inline Item held(const QString& symbol, double shares, std::optional<double> buyPrice = std::nullopt,
                 const QString& portfolio = QStringLiteral("main")) {
    Item i{symbol, symbol, false, false, {}};
    i.positions.insert(portfolio, Position{shares, buyPrice});
    return i;
}
