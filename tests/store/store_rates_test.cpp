#include <QJsonArray>
#include <QTimeZone>

#include "platform/prefs.h"
#include "sources/ecb.h"
#include "store_fixture.h"
#include "support/ecb_file.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"

namespace {
using StoreRates = StoreWithoutBar;
}  // namespace

TEST_F(StoreRates, LookupWithMinorUnits) {
    market.rate("GBP", 0.85);
    market.rate("ZAR", 20);
    market.rate("ILS", 4);
    for (const char* c : {"GBP", "ZAR", "ILS"}) awaitTask(store->ensureRate(c, false));
    struct Case {
        const char* code;
        std::optional<double> rate;
    };
    const Case cases[] = {
        {"EUR", 1},    {"eur", 1},   {"GBP", 0.85}, {"GBp", 85},  {"GBX", 85},
        {"ZAR", 20},   {"ZAc", 2000}, {"ILA", 400},  {"gbp", 0.85}, {"XYZ", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> r = store->rate(c.code);
        ASSERT_EQ(r.has_value(), c.rate.has_value()) << c.code;
        if (r) {
            EXPECT_NEAR(*r, *c.rate, 1e-9) << c.code;
        }
    }
}

TEST_F(StoreRates, Convert) {
    market.rate("GBP", 0.85);
    EXPECT_NEAR(*awaitTask(store->convert(1000, "GBp", "EUR")), 11.7647, 1e-4);
    EXPECT_NEAR(*awaitTask(store->convert(1000, "GBp", "GBP")), 10, 1e-9);
    EXPECT_EQ(awaitTask(store->convert(5, "ABC", "ABC")), 5.0);  // same code: no source asked
    EXPECT_EQ(market.rateCalls("ABC"), 0);
    EXPECT_EQ(awaitTask(store->convert(5, "XYZ", "EUR")), std::nullopt);
    EXPECT_EQ(awaitTask(store->convert(5, "EUR", "XYZ")), std::nullopt);
}

TEST_F(StoreRates, EnsureRate) {
    market.rate("USD", 1.1);
    for (const char* c : {"", "EUR", "eur"}) awaitTask(store->ensureRate(c, true));
    EXPECT_EQ(market.rateCalls("EUR"), 0);
    EXPECT_EQ(market.rateCalls(""), 0);

    awaitTask(store->ensureRate("USD", false));
    awaitTask(store->ensureRate("USD", false));
    EXPECT_EQ(market.rateCalls("USD"), 1);
    market.rate("USD", 1.2);
    awaitTask(store->ensureRate("USD", true));
    EXPECT_EQ(market.rateCalls("USD"), 2);
    EXPECT_EQ(store->fx()["USD"], 1.2);

    // Without an ECB rate the pair quote gives it; without either the old value stays.
    market.quote("EURTRY=X", quoteOf(35.5, 35));
    awaitTask(store->ensureRate("TRY", false));
    EXPECT_EQ(store->fx()["TRY"], 35.5);
    market.quote("EURTRY=X", MarketError::unsupported);
    awaitTask(store->ensureRate("TRY", true));
    EXPECT_EQ(store->fx()["TRY"], 35.5);
}

TEST_F(StoreRates, NoRateAtOrBelowZeroEntersTheTable) {
    const double cases[] = {0, -1.5, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    for (double bad : cases) {
        market.rate("SEK", bad);
        market.quote("EURSEK=X", quoteOf(bad, bad));
        awaitTask(store->ensureRate("SEK", true));
        EXPECT_FALSE(store->fx().contains("SEK")) << bad;
    }
}

TEST_F(StoreRates, ADisplayCurrencyChangeLoadsItsRate) {
    market.rate("CHF", 0.95);
    store->setDisplayCurrency("CHF");
    ASSERT_TRUE(spinUntil([&] { return store->fx().contains("CHF"); }));
    EXPECT_EQ(market.rateCalls("CHF"), 1);
}

TEST_F(StoreRates, TheRealRatesComeFromTheReferenceFile) {
    FakeService ecb;
    ecb.on("GET", "^/.*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(ecbFile("2026-03-02", {{"USD", "1.0812"}, {"GBP", "0.8421"}}), "text/xml");
    });
    qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
    ECB::clearCache();
    Store real(MarketAccess::real());
    drain(20);
    spinUntil([&] { return !real.loading(); });
    awaitTask(real.ensureRate("GBp", true));
    EXPECT_NEAR(*real.rate("GBp"), 84.21, 1e-9);
    EXPECT_NEAR(*real.rate("USD"), 1.0812, 1e-9);  // the display currency, from the first refresh
    ECB::clearCache();
    qputenv("VENDANE_ECB_URL", "http://127.0.0.1:9");
}

TEST_F(StoreRates, ConversionsKeepTheHeldRatesThroughAReferenceRateOutage) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(15, 0), QTimeZone::utc()));
    FakeService ecb;
    ecb.reply("GET", kEcbRatesPath, 200, ecbFile("2026-03-02", {{"USD", "1.25"}}), "text/xml");
    qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
    ECB::clearCache();
    Store real(MarketAccess::real());
    drain(20);
    ASSERT_TRUE(spinUntil([&] { return !real.loading(); }));
    ASSERT_TRUE(real.rate("USD"));  // the display currency's, from the first refresh

    // Two hours on the ECB answers with an error page, and keeps doing so.
    ecb.reply("GET", "/stats/eurofxref/eurofxref-hist-90d.xml", 503, "<html><body>Service Unavailable</body></html>",
              "text/html");
    clock.advance(2 * 3600);
    awaitTask(real.refresh());
    EXPECT_EQ(real.rate("USD"), 1.25);
    EXPECT_NEAR(awaitTask(real.convert(100, "USD", "EUR")).value_or(0), 80, 1e-9);
    EXPECT_NEAR(awaitTask(real.convert(100, "EUR", "USD")).value_or(0), 125, 1e-9);
    // Within one currency no rate is needed at all, the pound's never came.
    EXPECT_NEAR(awaitTask(real.convert(250, "GBp", "GBP")).value_or(0), 2.5, 1e-9);
    EXPECT_NEAR(awaitTask(real.convert(2.5, "GBP", "GBX")).value_or(0), 250, 1e-9);
    EXPECT_EQ(awaitTask(real.convert(1, "GBP", "EUR")), std::nullopt);
    ECB::clearCache();
    qputenv("VENDANE_ECB_URL", "http://127.0.0.1:9");
}
