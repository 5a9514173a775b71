#include "panel_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "market/market_sources.h"
#include "platform/prefs.h"
#include "text/translation.h"
#include "sources/ecb.h"
#include "sources/sym.h"
#include "sources/symbol_info.h"

namespace {
constexpr const char* kServices[] = {"VENDANE_EODHD_URL",       "VENDANE_ECB_URL",        "VENDANE_FINNHUB_URL",
                                     "VENDANE_COINGECKO_URL",   "VENDANE_OPENFIGI_URL",   "VENDANE_GOOGLE_AUTH_URL",
                                     "VENDANE_GOOGLE_TOKEN_URL", "VENDANE_SHEETS_URL",    "VENDANE_UPDATE_URL"};

// EODHD's name for an instrument type of ours.
QString eodType(const QString& type) {
    if (type == u"ETF") return QStringLiteral("ETF");
    if (type == u"INDEX") return QStringLiteral("INDEX");
    if (type == u"MUTUALFUND") return QStringLiteral("FUND");
    if (type == u"CURRENCY") return QStringLiteral("Currency");
    if (type == u"CRYPTOCURRENCY") return QStringLiteral("Crypto");
    return QStringLiteral("Common Stock");
}
}  // namespace

FakeEodhd::FakeEodhd() {
    service_.on("GET", "^/api/real-time/.*", [this](const httplib::Request& req, httplib::Response& res) {
        const QString code = QString::fromStdString(req.path.substr(std::string("/api/real-time/").size()));
        std::lock_guard lock(mutex_);
        if (status_) {
            res.status = status_;
            res.set_content("{}", "application/json");
            return;
        }
        if (!quotes_.contains(code)) {
            res.status = 404;
            res.set_content(R"({"error":"not found"})", "application/json");
            return;
        }
        const auto [close, previous] = quotes_.value(code);
        const QJsonObject body{{"code", code}, {"timestamp", 1765900000}, {"close", close}, {"previousClose", previous}};
        res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
    service_.on("GET", "^/api/search/.*", [this](const httplib::Request& req, httplib::Response& res) {
        const QString text = QString::fromStdString(req.path.substr(std::string("/api/search/").size()));
        QJsonArray rows;
        std::lock_guard lock(mutex_);
        for (const SearchResult& hit : hits_.value(text)) {
            const QString code = hit.symbol.section(QLatin1Char('.'), 0, 0);
            const QString exchange = hit.symbol.contains(QLatin1Char('.')) ? hit.symbol.section(QLatin1Char('.'), 1)
                                                                            : QStringLiteral("US");
            rows.append(QJsonObject{{"Code", code},
                                    {"Exchange", exchange},
                                    {"Name", hit.name},
                                    {"Type", eodType(hit.type)},
                                    {"Currency", "USD"}});
        }
        res.set_content(QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
}

void FakeEodhd::quote(const QString& symbol, double close, double previousClose) {
    std::lock_guard lock(mutex_);
    quotes_.insert(Sym::toEOD(symbol), {close, previousClose});
}

void FakeEodhd::failWith(int status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void FakeEodhd::search(const QString& text, QList<SearchResult> hits) {
    std::lock_guard lock(mutex_);
    hits_.insert(text, std::move(hits));
}

size_t FakeEodhd::searches() const {
    size_t n = 0;
    for (const RecordedRequest& r : service_.requests()) n += r.path.rfind("/api/search/", 0) == 0;
    return n;
}

PanelEnv::PanelEnv() {
    for (const char* name : kServices)
        saved_.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    saved_.append({"XDG_CONFIG_HOME", qEnvironmentVariableIsSet("XDG_CONFIG_HOME")
                                          ? std::optional(qgetenv("XDG_CONFIG_HOME"))
                                          : std::nullopt});
    for (const char* name : kServices) qputenv(name, "http://127.0.0.1:9");
    qputenv("VENDANE_EODHD_URL", QByteArray::fromStdString(eodhd.url()));
    qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
    qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    ecb.reply("GET", "/stats/eurofxref/eurofxref-hist-90d.xml", 200,
              R"(<?xml version="1.0" encoding="UTF-8"?>
<gesmes:Envelope xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref">
  <Cube><Cube time="2026-12-15"><Cube currency="USD" rate="1.10"/><Cube currency="CHF" rate="0.95"/></Cube></Cube>
</gesmes:Envelope>)",
              "text/xml");
    ECB::clearCache();
    SymbolInfo::reload();
    L::setLang(QStringLiteral("en"));
    Market::Sources sources;
    sources.secret = [](const QString& account) -> std::optional<QString> {
        if (account == QLatin1String("eodhd")) return QStringLiteral("test-key");
        return std::nullopt;
    };
    Market::setSources(sources);
}

PanelEnv::~PanelEnv() {
    Market::setSources({});
    ECB::clearCache();
    L::setLang(QStringLiteral("en"));
    for (const auto& [name, value] : saved_) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

std::unique_ptr<Store> PanelTest::makeStore(bool settle) {
    auto store = std::make_unique<Store>(MarketAccess::real());
    if (settle) {
        drain(20);
        EXPECT_TRUE(spinUntil([&] { return !store->loading(); }));
    }
    return store;
}

void PanelTest::emptyBar() { Prefs::shared().setJson(QStringLiteral("bar"), QJsonArray()); }
