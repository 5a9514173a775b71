/*
 * Builds the surroundings a panel test runs in and puts the process back afterwards. The
 * constructor saves the environment variables it is about to change, points the services at local
 * addresses, then resets the process-wide rate cache, symbol data, language and market sources.
 * The destructor takes the sources, the cache, the language and the environment back. PanelTest
 * holds a PanelEnv as a member, so this is done before SetUp or a test body calls makeStore.
 */
#include "panel_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "market/market.h"
#include "market/market_sources.h"
#include "platform/prefs.h"
#include "text/translation.h"
#include "sources/ecb.h"
#include "sources/sym.h"
#include "sources/symbol_info.h"
#include "support/ecb_file.h"

namespace {
constexpr const char* kServices[] = {"VENDANE_EODHD_URL",       "VENDANE_ECB_URL",        "VENDANE_FINNHUB_URL",
                                     "VENDANE_COINGECKO_URL",   "VENDANE_OPENFIGI_URL",   "VENDANE_GOOGLE_AUTH_URL",
                                     "VENDANE_GOOGLE_TOKEN_URL", "VENDANE_SHEETS_URL",    "VENDANE_UPDATE_URL"};
}  // namespace

PanelEnv::PanelEnv() {
    // Saving comes before the first qputenv below; later it would record the test addresses as the
    // values to restore.
    for (const char* name : kServices)
        saved_.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    saved_.append({"XDG_CONFIG_HOME", qEnvironmentVariableIsSet("XDG_CONFIG_HOME")
                                          ? std::optional(qgetenv("XDG_CONFIG_HOME"))
                                          : std::nullopt});
    // The closed port goes to the whole list first and the two fakes follow; the other way round
    // this loop would overwrite their addresses.
    for (const char* name : kServices) qputenv(name, "http://127.0.0.1:9");
    qputenv("VENDANE_EODHD_URL", QByteArray::fromStdString(eodhd.url()));
    qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
    qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    ecb.reply("GET", kEcbRatesPath, 200, ecbFile("2026-12-15", {{"USD", "1.10"}, {"CHF", "0.95"}}), "text/xml");
    ECB::clearCache();
    SymbolInfo::reload();
    Languages::setLang(QStringLiteral("en"));
    Market::Sources sources;
    sources.secret = [](const QString& account) -> std::optional<QString> {
        if (account == QLatin1String("eodhd")) return QStringLiteral("test-key");
        return std::nullopt;
    };
    Market::setSources(sources);
    // The problem an earlier test left is not this one's.
    Market::issue.set(std::nullopt);
}

PanelEnv::~PanelEnv() {
    Market::setSources({});
    ECB::clearCache();
    Languages::setLang(QStringLiteral("en"));
    // A variable that was unset is removed again, not left behind as an empty one.
    for (const auto& [name, value] : saved_) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

std::unique_ptr<Store> PanelTest::makeStore(bool settle) {
    auto store = std::make_unique<Store>(MarketAccess::real());
    store->startPlatform();
    if (settle) {
        drain(20);
        // EXPECT_TRUE, since ASSERT_TRUE cannot be used in a function that returns a value; after
        // a timeout the test is marked failed and still gets its store.
        EXPECT_TRUE(spinUntil([&] { return !store->loading(); }));
    }
    return store;
}

void PanelTest::emptyBar() { Prefs::shared().setJson(QStringLiteral("bar"), QJsonArray()); }
