/*
 * Tests quotes read from a spreadsheet and the detour taken when the sheet does not know a
 * listing. Market::googleQuote asks the sheet first; for an unknown listing Alt::resolve finds
 * another listing of the same share through OpenFIGI, and the price is converted with ECB
 * reference rates where the currencies differ. What was found, or that nothing was, is kept with
 * its date under "googleAlt3" in the preferences and used for seven days. A failure of one of the
 * services must surface as that failure, never as an unsupported listing or a remembered "none".
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "market/google_quote.h"
#include "platform/dates.h"
#include "platform/prefs.h"
#include "sources/ecb.h"
#include "sources/errors.h"
#include "sources/google_auth.h"
#include "support/google_fakes.h"
#include "sources/google_sheet.h"
#include "sources/keychain.h"
#include "sources/symbol_info.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/temp_prefs.h"
#include "support/await.h"
#include "support/as_task.h"

namespace {
// The keychain account under which SetUp stores a refresh token and from which TearDown removes it
// again.
const QString kAccount = QStringLiteral("google.refresh");
// Exchanges are shut on a Saturday, which the closed state expected below relies on.
const QDateTime kSaturday(QDate(2026, 3, 28), QTime(12, 0), QTimeZone::utc());

// Two days of rates, each the amount for one euro. They differ on purpose: 216 dollars are 200
// euros at the newest rate of 1.08 but about 200.93 at the older 1.0750, so taking the wrong day
// shows in the result.
std::string ecbFile() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<gesmes:Envelope xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref">
	<gesmes:subject>Reference rates</gesmes:subject>
	<Cube>
		<Cube time="2026-03-27">
			<Cube currency="USD" rate="1.0800"/>
			<Cube currency="GBP" rate="0.8400"/>
		</Cube>
		<Cube time="2026-03-26">
			<Cube currency="USD" rate="1.0750"/>
			<Cube currency="GBP" rate="0.8380"/>
		</Cube>
	</Cube>
</gesmes:Envelope>
)";
}

// All rows share one share class FIGI, which is what ties the listings on different exchanges
// together as the same share.
QJsonObject figiRow(const char* ticker, const char* exchCode) {
    return QJsonObject{{"figi", QString("BBG00") + ticker},   {"name", "SAP SE"},
                       {"ticker", ticker},                    {"exchCode", exchCode},
                       {"compositeFIGI", "BBG000BG7DY8"},     {"securityType", "Common Stock"},
                       {"marketSector", "Equity"},            {"shareClassFIGI", "BBG001S5N8X6"},
                       {"securityType2", "Common Stock"},     {"securityDescription", ticker}};
}

// Stands in for the sheet, OpenFIGI and the ECB at once. The three services are members and so
// exist before SetUp reads their URLs. Much of the state behind the calls belongs to the process,
// which is why SetUp clears it and TearDown puts it back.
class GoogleQuoteTest : public ::testing::Test {
protected:
    GoogleQuoteTest() : clock(kSaturday) {}

    void SetUp() override {
        qputenv("VENDANE_OPENFIGI_URL", QByteArray::fromStdString(figi.url()));
        qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
        // Rates are cached beyond a single test; without this a test could get an earlier one's
        // rates and never ask its own service.
        ECB::clearCache();
        SymbolInfo::reload();
        awaitTask(GoogleAuth::signOut());
        // Waits between attempts return at once, so retries cost the tests no real time.
        GoogleSheet::shared().setSleep([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        ASSERT_TRUE(Keychain::set(QStringLiteral("1//0rt-stored"), kAccount));
        google.acceptRefresh("1//0rt-stored");
        ecb.reply("GET", "/stats/eurofxref/eurofxref-hist-90d.xml", 200, ecbFile(), "text/xml");
        // OpenFIGI: SAPX on Xetra, whose share class also trades in London and over the counter in the US.
        figi.on("POST", "/v3/mapping", [](const httplib::Request& req, httplib::Response& res) {
            // Only the first job of the request is answered, and the reply is an array with one
            // result to match.
            const QJsonObject job = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).array()[0].toObject();
            QJsonArray rows;
            // The lookup takes two steps: the ticker leads to a share class, the share class to
            // all its listings. Any other ticker ends at the first step with no rows.
            if (job["idType"] == "TICKER" && job["idValue"] == "SAPX") rows = {figiRow("SAPX", "GY")};
            if (job["idType"] == "ID_BB_GLOBAL_SHARE_CLASS_LEVEL")
                rows = {figiRow("SAPX", "GY"), figiRow("SAPGF", "US"), figiRow("0NW4", "LN")};
            // Finding nothing is reported as a warning object with status 200, not as an empty
            // "data" list, so it has to be told apart from a failure.
            const QJsonObject result = rows.isEmpty() ? QJsonObject{{"warning", "No identifier found."}}
                                                      : QJsonObject{{"data", rows}};
            res.set_content(QJsonDocument(QJsonArray{result}).toJson().toStdString(), "application/json");
        });
        // SAPGF is the one candidate the sheet can price. 0NW4 gets no listing, so trying it fails
        // as unknown.
        QJsonObject sapgf{{"price", 216.0}, {"closeyest", 215.0}, {"name", "SAP SE (OTC)"}, {"currency", "USD"}};
        google.listings["SAPGF"] = sapgf;
        // The trade time is in the day count spreadsheets use, starting at 1899-12-30: 46108 is
        // 2026-03-27, and the fraction .666666 falls just short of 16:00.
        google.listings["AAPL"] = QJsonObject{{"price", 190.5},
                                              {"closeyest", 188.0},
                                              {"name", "Apple Inc"},
                                              {"currency", "USD"},
                                              {"tradetime", 46108.666666}};
    }
    // The environment and the shared sheet source outlive the fixture. Left alone, they would
    // point later tests at servers that are gone.
    void TearDown() override {
        Keychain::set(std::nullopt, kAccount);
        GoogleSheet::shared().setSleep({});
        qputenv("VENDANE_OPENFIGI_URL", "http://127.0.0.1:9");
        qputenv("VENDANE_ECB_URL", "http://127.0.0.1:9");
    }

    QJsonObject alternates() const { return Prefs::shared().json("googleAlt3").value_or(QJsonObject()).toObject(); }

    // Stores an entry as if it had been learnt ageSeconds ago. An empty alt stands for a search
    // that found nothing. The map is read first and written back whole, so other entries survive.
    void storeAlternate(const QString& symbol, const QString& alt, qint64 ageSeconds) {
        QJsonObject map = alternates();
        map[symbol] = QJsonObject{{"alt", alt}, {"date", Dates::toReference(clock.now().addSecs(-ageSeconds))}};
        Prefs::shared().setJson("googleAlt3", map);
    }

    TempPrefs prefs;
    FakeClock clock;
    FakeGoogle google;
    FakeService figi;
    FakeService ecb;
};
}  // namespace

TEST_F(GoogleQuoteTest, RowBecomesAQuoteAndTeachesTheCurrency) {
    const Quote q = awaitTask(Market::googleQuote("AAPL"));
    EXPECT_EQ(q.price, 190.5);
    EXPECT_EQ(q.previousClose, 188.0);
    EXPECT_EQ(q.currency, "USD");
    EXPECT_EQ(q.name, QStringLiteral("Apple Inc"));
    EXPECT_TRUE(q.closes.isEmpty());
    EXPECT_EQ(q.state, MarketState::closed);
    EXPECT_EQ(q.type, "EQUITY");
    EXPECT_TRUE(q.time);
    EXPECT_FALSE(q.estimated);
    // The sheet names no venue, so the entry learnt from the row has an empty one.
    EXPECT_EQ(SymbolInfo::get("AAPL"), (SymbolInfo::Entry{"USD", "Apple Inc", "EQUITY", ""}));

    // A known entry keeps its name, type and venue; only the currency changes.
    SymbolInfo::remember("SAPGF", {"EUR", "SAP ADR", "ETF", "OTC"});
    // The quote shows the sheet's name while the memory keeps its own; the type goes the other
    // way, from memory into the quote.
    const Quote sap = awaitTask(Market::googleQuote("SAPGF"));
    EXPECT_EQ(sap.currency, "USD");
    EXPECT_EQ(sap.name, QStringLiteral("SAP SE (OTC)"));
    EXPECT_EQ(sap.type, "ETF");
    EXPECT_EQ(SymbolInfo::get("SAPGF"), (SymbolInfo::Entry{"USD", "SAP ADR", "ETF", "OTC"}));
}

TEST_F(GoogleQuoteTest, RowWithoutCurrencyOrPreviousClose) {
    // The sheet knows the listing as ETR:BMW, the name BMW.DE is translated to.
    google.listings["ETR:BMW"] = QJsonObject{{"price", 80.0}};
    Quote q = awaitTask(Market::googleQuote("BMW.DE"));
    EXPECT_EQ(q.currency, "EUR");  // guessed from the suffix
    EXPECT_EQ(q.previousClose, 80.0);
    EXPECT_FALSE(q.name);
    // A guessed currency is not stored, because it would later be indistinguishable from one the
    // service had stated.
    EXPECT_FALSE(SymbolInfo::get("BMW.DE"));  // nothing learnt

    // A remembered currency outranks the guess from the suffix, and the remembered name fills the
    // gap in the row.
    SymbolInfo::remember("BMW.DE", {"USD", "BMW AG", "EQUITY", "XETRA"});
    q = awaitTask(Market::googleQuote("BMW.DE"));
    EXPECT_EQ(q.currency, "USD");
    EXPECT_EQ(q.name, QStringLiteral("BMW AG"));
}

TEST_F(GoogleQuoteTest, UnknownListingIsQuotedThroughAnAlternateInItsOwnCurrency) {
    // The remembered EUR is the currency the user expects, so the dollar price of the alternate
    // has to be converted into it.
    SymbolInfo::remember("SAPX.DE", {"EUR", "SAP SE", "EQUITY", "XETRA"});
    const Quote q = awaitTask(Market::googleQuote("SAPX.DE"));
    // 216 / 1.08 = 200 euros. The previous close is divided by the same rate, which leaves the day
    // change in percent as it was.
    EXPECT_DOUBLE_EQ(q.price, 216.0 / 1.08);
    EXPECT_DOUBLE_EQ(q.previousClose, 215.0 / 1.08);
    EXPECT_EQ(q.currency, "EUR");
    EXPECT_EQ(q.name, QStringLiteral("SAP SE"));

    // The London candidate came first and was skipped; the US one is remembered.
    const QJsonObject entry = alternates().value("SAPX.DE").toObject();
    EXPECT_EQ(entry.value("alt"), "SAPGF");
    EXPECT_DOUBLE_EQ(entry.value("date").toDouble(), Dates::toReference(kSaturday));
    EXPECT_NE(google.grid(3).size(), 0u);  // 0NW4.L was written and tried
    EXPECT_EQ(Alt::known("SAPX.DE"), QStringLiteral("SAPGF"));

    // Within the week the remembered alternate is used without OpenFIGI.
    figi.clear();
    // Six days are inside the seven the memory holds, so the count of 0 below shows that no new
    // search ran.
    clock.advance(6 * 24 * 3600);
    EXPECT_DOUBLE_EQ(awaitTask(Market::googleQuote("SAPX.DE")).price, 216.0 / 1.08);
    EXPECT_EQ(figi.count(), 0u);
}

TEST_F(GoogleQuoteTest, IsinWithoutKnownCurrencyKeepsTheAlternatesCurrency) {
    // Stored with age 0, so the alternate is used directly and OpenFIGI is not needed.
    storeAlternate("DE0007164600", "SAPGF", 0);
    SymbolInfo::remember("DE0007164600", {"", "SAP SE", "EQUITY", ""});
    const Quote q = awaitTask(Market::googleQuote("DE0007164600"));
    // With no currency known for the ISIN there is nothing to convert into, so the price of 216
    // stays in dollars.
    EXPECT_EQ(q.currency, "USD");
    EXPECT_EQ(q.price, 216.0);
    EXPECT_EQ(q.name, QStringLiteral("SAP SE"));
    EXPECT_EQ(SymbolInfo::get("DE0007164600")->currency, "USD");  // learnt for next time
    EXPECT_EQ(ecb.count(), 0u);  // no rate needed within one currency
}

TEST_F(GoogleQuoteTest, NoAlternateIsUnsupported) {
    EXPECT_EQ(caseOf([] { awaitTask(Market::googleQuote("NOPE")); }), MarketError::unsupported);
    // The failure is stored as an empty alternate, which is what keeps the second quote from
    // searching again.
    EXPECT_EQ(alternates().value("NOPE").toObject().value("alt"), "");  // remembered failure
    // Within the week the remembered "none" answers the same.
    EXPECT_EQ(caseOf([] { awaitTask(Market::googleQuote("NOPE")); }), MarketError::unsupported);
}

// OpenFIGI or the reference rates failing say nothing about the listing: the
// quote fails with their failure, never as a listing the sheet cannot price.
TEST_F(GoogleQuoteTest, AnAlternateThatCannotBeFoundOrConvertedIsNoUnsupportedListing) {
    ecb.reply("GET", "/stats/eurofxref/eurofxref-hist-90d.xml", 503, "down", "text/plain");
    // The alternate is already known, so the quote gets as far as the conversion, and the missing
    // rates are what makes it fail.
    storeAlternate("SAPY.DE", "SAPGF", 0);
    EXPECT_THROW(awaitTask(Market::googleQuote("SAPY.DE")), TransportError);

    // This time the search itself fails. No entry may be written, or the listing would count as
    // having no alternate for a week.
    figi.reply("POST", "/v3/mapping", 500, R"({"error": "Internal Server Error"})");
    SymbolInfo::remember("SAPX.DE", {"EUR", "SAP SE", "EQUITY", "XETRA"});
    EXPECT_THROW(awaitTask(Market::googleQuote("SAPX.DE")), TransportError);
    EXPECT_FALSE(alternates().contains("SAPX.DE"));
}

// OpenFIGI down: no alternate is found, and none is remembered as "none"
// for a week; the next quote asks again.
TEST_F(GoogleQuoteTest, AnOpenFigiThatFailsLeavesNoMemoryOfNone) {
    figi.reply("POST", "/v3/mapping", 503, R"({"error":"Service Unavailable"})");
    // Accepts any candidate, so an empty result can only come from the lookup.
    const auto works = asTask([](const QString&) { return Quote{}; });
    EXPECT_FALSE(awaitTask(Alt::resolve("SAPX.DE", works)));
    EXPECT_FALSE(alternates().contains("SAPX.DE"));
    EXPECT_EQ(figi.count(), 1u);
    EXPECT_FALSE(awaitTask(Alt::resolve("SAPX.DE", works)));
    // The count rises by one per call: the failure was neither remembered nor retried within a
    // call.
    EXPECT_EQ(figi.count(), 2u);
}

TEST_F(GoogleQuoteTest, AlternatesAreRememberedForSevenDays) {
    // Counts the candidates tried. The callback stands in for the sheet, so Alt::resolve is tested
    // without it.
    int probes = 0;
    const auto unknown = asTask([&](const QString&) -> Quote {
        ++probes;
        throw MarketError(MarketError::unsupported);
    });
    // A remembered failure answers for a week without a search ...
    storeAlternate("SAPX.DE", "", 7 * 24 * 3600 - 1);
    EXPECT_FALSE(awaitTask(Alt::resolve("SAPX.DE", unknown)));
    EXPECT_EQ(figi.count(), 0u);
    // ... then the search runs again; all candidates unknown: failure remembered anew.
    clock.advance(1);
    EXPECT_FALSE(awaitTask(Alt::resolve("SAPX.DE", unknown)));
    // The two probes are 0NW4.L and SAPGF. SAPX.DE itself came back from OpenFIGI as well but is
    // not tried again.
    EXPECT_EQ(probes, 2);
    EXPECT_DOUBLE_EQ(alternates().value("SAPX.DE").toObject().value("date").toDouble(),
                     Dates::toReference(clock.now()));

    // A passing problem ends the search and leaves the memory alone.
    const QJsonObject before = alternates();
    // Eight days make the entry stale, so a search really runs and meets the busy error. Had the
    // entry still been fresh, the unchanged memory would prove nothing.
    clock.advance(8 * 24 * 3600);
    EXPECT_FALSE(awaitTask(Alt::resolve("SAPX.DE", asTask([](const QString&) -> Quote { throw MarketError(MarketError::busy); }))));
    EXPECT_EQ(alternates(), before);

    // The second candidate works.
    const auto secondWorks = asTask([&](const QString& s) -> Quote {
        // London is tried first, so this forces the search on to the next candidate.
        if (s == "0NW4.L") throw MarketError(MarketError::unsupported);
        return Quote{};
    });
    EXPECT_EQ(awaitTask(Alt::resolve("SAPX.DE", secondWorks)), QStringLiteral("SAPGF"));

    // Known ignores the age, and a remembered failure is no alternate.
    clock.advance(30 * 24 * 3600);
    // Alt::known still gives the alternate after 30 days, when Alt::resolve would search afresh.
    EXPECT_EQ(Alt::known("SAPX.DE"), QStringLiteral("SAPGF"));
    storeAlternate("X", "", 0);
    EXPECT_FALSE(Alt::known("X"));
    EXPECT_FALSE(Alt::known("never"));
}

TEST_F(GoogleQuoteTest, UnreadableMemoryCountsAsEmpty) {
    // The four shapes are a text, an array, an entry that is no object and an entry whose date is
    // no number. None may be trusted as a memory, so each must lead to a new search.
    const QJsonValue stored[] = {QJsonValue("x"), QJsonArray{1}, QJsonObject{{"SAPX.DE", "SAPGF"}},
                                 QJsonObject{{"SAPX.DE", QJsonObject{{"alt", "SAPGF"}, {"date", "today"}}}}};
    for (const QJsonValue& v : stored) {
        Prefs::shared().setJson("googleAlt3", v);
        figi.clear();
        awaitTask(Alt::resolve("SAPX.DE", asTask([](const QString&) -> Quote { return Quote{}; })));
        // QJsonDocument takes only an array or an object, so the value is wrapped in an array to
        // be printed.
        EXPECT_GT(figi.count(), 0u) << QJsonDocument(QJsonArray{v}).toJson().toStdString();
    }
    // A missing "alt" reads as a remembered failure.
    Prefs::shared().setJson("googleAlt3", QJsonObject{{"Y", QJsonObject{{"date", Dates::toReference(clock.now())}}}});
    figi.clear();
    EXPECT_FALSE(awaitTask(Alt::resolve("Y", asTask([](const QString&) -> Quote { return Quote{}; }))));
    EXPECT_EQ(figi.count(), 0u);
}

// Last: it leaves the shared spreadsheet source backed off for this process.
TEST_F(GoogleQuoteTest, SpreadsheetProblemsPassThroughWithoutASearch) {
    // A 429 says nothing about whether the sheet knows the listing, so it must not start a search
    // for alternates.
    google.failSheets([](const httplib::Request&) { return 429; });
    EXPECT_EQ(caseOf([] { awaitTask(Market::googleQuote("SAPX.DE")); }), MarketError::busy);
    EXPECT_EQ(figi.count(), 0u);
    // Signing out takes away the credentials as well. The answer is still busy, so the back-off is
    // what decides here, not the missing sign-in.
    Keychain::set(std::nullopt, kAccount);
    awaitTask(GoogleAuth::signOut());
    EXPECT_EQ(caseOf([] { awaitTask(Market::googleQuote("AAPL")); }), MarketError::busy);  // still backed off
}
