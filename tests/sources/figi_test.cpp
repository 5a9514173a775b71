/*
 * Checks the OpenFIGI client in two ways: its rules as plain functions, and its requests against a
 * local fake HTTP service. A request test scripts the service's answer, waits for the call with
 * awaitTask, then compares the result and the request that the service recorded. The client's
 * cache outlives a single call, so the fixture empties it before and after each of its tests. A
 * search goes to the mapping or the search endpoint depending on the query's shape. Alternates
 * need up to two mapping requests, where the second asks for the share class found by the first.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "sources/errors.h"
#include "sources/figi.h"
#include "sources/symbol_info.h"
#include "support/fake_service.h"
#include "support/temp_prefs.h"
#include "support/point_at.h"
#include "support/await.h"

namespace {
// One OpenFIGI row; empty arguments leave the member out.
QJsonObject row(const char* ticker, const char* exchCode, const char* type2 = "Common Stock",
                const char* name = "APPLE INC", const char* shareClass = "BBG001S5N8V8") {
    // securityType stays Common Stock even when type2 says ETP or Warrant, so those rows also
    // check that securityType2 outweighs it. The figi is the same in every row and can't tell rows
    // apart.
    QJsonObject r{{"figi", "BBG000B9XRY4"}, {"marketSector", "Equity"}, {"securityType", "Common Stock"}};
    if (*ticker) r.insert("ticker", ticker);
    if (*exchCode) r.insert("exchCode", exchCode);
    if (*type2) r.insert("securityType2", type2);
    if (*name) r.insert("name", name);
    if (*shareClass) r.insert("shareClassFIGI", shareClass);
    return r;
}

std::string json(const QJsonValue& v) {
    const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    return doc.toJson(QJsonDocument::Compact).toStdString();
}
// A mapping answer for one job, a search answer.
std::string mapped(const QJsonArray& rows) { return json(QJsonArray{QJsonObject{{"data", rows}}}); }
std::string found(const QJsonArray& rows) { return json(QJsonObject{{"data", rows}, {"next", "QW9w"}}); }

QJsonValue bodyOf(const RecordedRequest& r) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.body));
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

QJsonObject firstJob(const RecordedRequest& r) { return bodyOf(r).toArray().first().toObject(); }

class FigiTest : public ::testing::Test {
protected:
    FigiTest() {
        // The members below are built before this body runs, so reload() finds the temporary
        // preferences in place.
        FIGI::clearCache();
        SymbolInfo::reload();
    }
    ~FigiTest() override { FIGI::clearCache(); }

    RecordedRequest last() const { return svc.requests().back(); }
    QStringList symbols(const QList<SearchResult>& hits) const {
        QStringList out;
        for (const auto& h : hits) out << h.symbol;
        return out;
    }

    // Declaration order matters: at needs svc.url() when it is built, so svc has to come first.
    // Destruction runs in reverse, so the service goes last.
    FakeService svc;
    PointAt at{"VENDANE_OPENFIGI_URL", svc.url()};
    TempPrefs prefs;
};
}  // namespace

TEST(FigiRules, SecurityKinds) {
    auto kind = [](const char* type, const char* type2) {
        QJsonObject r;
        if (*type) r.insert("securityType", type);
        if (*type2) r.insert("securityType2", type2);
        return FIGI::kind(r).value_or("none");
    };
    EXPECT_EQ(kind("ETP", ""), "ETF");
    EXPECT_EQ(kind("Common Stock", ""), "EQUITY");
    EXPECT_EQ(kind("Open-End Fund", "Mutual Fund"), "MUTUALFUND");
    EXPECT_EQ(kind("ADR", "Depositary Receipt"), "EQUITY");
    EXPECT_EQ(kind("Warrant", ""), "none");
    // ETF wins over mutual fund whichever member carries it. A rule that simply preferred one
    // member over the other would fail either this line or the next.
    EXPECT_EQ(kind("ETF", "Mutual Fund"), "ETF");
    EXPECT_EQ(kind("Mutual Fund", "ETP"), "ETF");
    EXPECT_EQ(kind("REIT", "REIT"), "EQUITY");
    EXPECT_EQ(kind("Preference", "Preference"), "EQUITY");
    EXPECT_EQ(kind("", ""), "none");
    // A securityType2 that is not text counts as absent.
    EXPECT_EQ(FIGI::kind(QJsonObject{{"securityType", "Common Stock"}, {"securityType2", 3}}), "EQUITY");
}

// Several codes can share a suffix, as GY and GR do with .DE, and the empty suffix stands for the
// US. That is why the rows without a known code matter: if a failed lookup gave an empty suffix,
// XX would pass as a US listing.
TEST(FigiRules, VenueMatch) {
    const struct {
        const char* code;
        const char* suffix;
        bool match;
    } cases[] = {
        {"GI", ".HA", true},  {"GS", ".SG", true},  {"GY", ".DE", true}, {"GR", ".DE", true},
        {"UW", "", true},     {"US", "", true},     {"LN", ".DE", false}, {"GI", ".DE", false},
        {"GY", ".SG", false}, {"", "", false},      {"XX", "", false},    {"CH", ".SS", true},
    };
    for (const auto& c : cases) {
        QJsonObject r;
        if (*c.code) r.insert("exchCode", c.code);
        EXPECT_EQ(FIGI::sameListing(r, c.suffix), c.match) << c.code << " " << c.suffix;
    }
    // GI matches .HA above but has no entry here, so a symbol on that venue is recognised although
    // the table of listings leaves the venue out.
    EXPECT_FALSE(FIGI::exch().contains("GI"));
    EXPECT_EQ(FIGI::names().value("UW", "UW"), "UW");
    EXPECT_EQ(FIGI::exch().size(), 46);
    EXPECT_EQ(FIGI::names().size(), 38);
}

TEST(FigiRules, IsinShape) {
    // The rule is two letters followed by ten letters or digits. No check digit is calculated, or
    // ABCDEFGHIJKL would fail, and letters beyond ASCII count. É takes two bytes in UTF-8, so the
    // twelve characters have to be counted after decoding.
    for (const char* yes : {"US0378331005", "DE0007164600", "ÉS0378331005", "ABCDEFGHIJKL"})
        EXPECT_TRUE(FIGI::isISIN(QString::fromUtf8(yes))) << yes;
    // The text ending in a blank is twelve characters long, so it fails on the blank and not on
    // its length. A search therefore has to trim its query before it applies this rule.
    for (const char* no : {"0S0378331005", "U10378331005", "US-378331005", "US037833100", "US03783310055",
                           "US037833100 ", ""})
        EXPECT_FALSE(FIGI::isISIN(QString::fromUtf8(no))) << no;
}

TEST_F(FigiTest, PostSendsAnonymousJson) {
    svc.reply("POST", "/v3/mapping", 200, mapped({row("AAPL", "US")}));
    const QJsonValue answer = awaitTask(FIGI::post("/v3/mapping", QJsonArray{QJsonObject{{"idType", "ID_ISIN"}}}));
    EXPECT_EQ(answer.toArray().first().toObject().value("data").toArray().size(), 1);
    const RecordedRequest r = last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("User-Agent"), "Vendane/1.0 (Linux)");
    EXPECT_EQ(r.header("X-OPENFIGI-APIKEY"), "");
    EXPECT_EQ(r.body, R"([{"idType":"ID_ISIN"}])");
}

// A 404 with a JSON body is handed back as an answer, so the caller has to look at its content. A
// 429 becomes a limit error even though its text isn't JSON.
TEST_F(FigiTest, PostStatuses) {
    svc.reply("POST", "/v3/search", 404, R"({"error":"Invalid route"})");
    EXPECT_EQ(awaitTask(FIGI::post("/v3/search", QJsonObject{})).toObject().value("error").toString(), "Invalid route");
    svc.reply("POST", "/v3/search", 429, "Too many requests", "text/plain");
    try {
        awaitTask(FIGI::post("/v3/search", QJsonObject{}));
        ADD_FAILURE() << "no error on 429";
    } catch (const MarketError& e) {
        EXPECT_EQ(e.kind(), MarketError::limit);
    }
    for (const char* body : {"<html><body>Bad gateway</body></html>", "", R"({"data":[{"ticker":)"}) {
        svc.reply("POST", "/v3/search", 200, body);
        EXPECT_THROW(awaitTask(FIGI::post("/v3/search", QJsonObject{})), ParseError) << body;
    }
}

TEST_F(FigiTest, IsinQueriesAreMappedAndCachedUnderTheirNormalForm) {
    svc.reply("POST", "/v3/mapping", 200, mapped({row("AAPL", "US"), row("APC", "GY")}));
    // The blanks at both ends, including the tab and the no-break space, have to go before the
    // text has the shape of an ISIN. Without that step it would reach the general search instead
    // of the mapping.
    const QList<SearchResult> hits = awaitTask(FIGI::search(QString::fromUtf8(" \t us0378331005\u00a0")));
    EXPECT_EQ(symbols(hits), QStringList({"AAPL", "APC.DE"}));
    EXPECT_EQ(hits[0], (SearchResult{"AAPL", "Apple Inc", "EQUITY", "USA"}));
    EXPECT_EQ(hits[1].exchange, "XETRA");
    EXPECT_EQ(last().path, "/v3/mapping");
    EXPECT_EQ(bodyOf(last()), QJsonValue(QJsonArray{QJsonObject{{"idType", "ID_ISIN"}, {"idValue", "US0378331005"}}}));

    EXPECT_EQ(awaitTask(FIGI::search("US0378331005  ")), hits);
    EXPECT_EQ(svc.count(), 1u);
    EXPECT_TRUE(FIGI::cache().get().contains("US0378331005"));
}

TEST_F(FigiTest, OtherQueriesGoToTheEquitySearchAsTyped) {
    svc.reply("POST", "/v3/search", 200, found({row("SAP", "GY", "Common Stock", "SAP SE")}));
    // Text that isn't an ISIN is not normalised: the blanks around sap are sent along. The other
    // two have twelve characters but break the rule with a leading digit and a hyphen.
    for (const char* query : {" sap ", "1S0378331005", "US-378331005"}) {
        awaitTask(FIGI::search(query));
        EXPECT_EQ(last().path, "/v3/search") << query;
        EXPECT_EQ(bodyOf(last()), QJsonValue(QJsonObject{{"query", query}, {"marketSecDes", "Equity"}}));
    }
}

TEST_F(FigiTest, RowsBecomeSymbolsOfThisSystem) {
    // Eleven rows give six symbols in row order, and an unusable row is skipped without spoiling
    // the rest. Hong Kong tickers are padded with zeros to four digits, so 5 becomes 0005.HK and
    // 1299 stays as it is. A slash or blank inside a ticker becomes a hyphen.
    svc.reply("POST", "/v3/search", 200,
              found({row("5", "HK", "Common Stock", "HSBC HOLDINGS PLC"),
                     row("700", "HK", "Common Stock", "TENCENT HOLDINGS LTD"),
                     row("1299", "HK", "Common Stock", "AIA GROUP LTD"),
                     row("BRK/B", "UN", "Common Stock", "BERKSHIRE HATHAWAY INC-CL B"),
                     row("RDS A", "LN", "Common Stock", "moody's corp"),
                     row("AAPL", "UW", "Common Stock", ""),
                     row("XYZ", "GS"),                         // regional venue: not a listing here
                     row("WRNT", "US", "Warrant"),             // unknown security type
                     row("", "US"),                            // no ticker
                     row("NOX", ""),                           // no exchange
                     row("AAPL", "UW", "Common Stock", "SECOND ROW LOSES")}));
    const QList<SearchResult> hits = awaitTask(FIGI::search("mixed"));
    EXPECT_EQ(symbols(hits), QStringList({"0005.HK", "0700.HK", "1299.HK", "BRK-B", "RDS-A.L", "AAPL"}));
    EXPECT_EQ(hits[0].name, "Hsbc Holdings Plc");
    EXPECT_EQ(hits[0].exchange, "Hong Kong");
    // Title case starts a new word after a hyphen but not after an apostrophe: INC-CL gives
    // Inc-Cl, and moody's gives Moody's.
    EXPECT_EQ(hits[3].name, "Berkshire Hathaway Inc-Cl B");
    EXPECT_EQ(hits[3].exchange, "UN");
    EXPECT_EQ(hits[4].name, "Moody's Corp");
    // A row without a name takes its ticker, cased like a name. The later AAPL row is dropped
    // whole, so its name doesn't fill the gap.
    EXPECT_EQ(hits[5], (SearchResult{"AAPL", "Aapl", "EQUITY", "UW"}));
}

TEST_F(FigiTest, HitsFillTheSymbolInformationOnlyWhereEmpty) {
    SymbolInfo::remember("SAP.DE", {"EUR", "SAP", "EQUITY", "XETRA"});
    svc.reply("POST", "/v3/search", 200,
              found({row("SAP", "GY", "Common Stock", "SAP SE"), row("SPY", "US", "ETP", "SPDR S&P 500 ETF TRUST")}));
    awaitTask(FIGI::search("s"));
    EXPECT_EQ(SymbolInfo::get("SAP.DE"), (SymbolInfo::Entry{"EUR", "SAP", "EQUITY", "XETRA"}));
    // The currency stays empty because the rows carry none.
    EXPECT_EQ(SymbolInfo::get("SPY"), (SymbolInfo::Entry{"", "Spdr S&P 500 Etf Trust", "ETF", "USA"}));
}

TEST_F(FigiTest, AtMostTwentyHits) {
    QJsonArray rows;
    for (int i = 0; i < 25; ++i) rows.append(row(qPrintable(QString("T%1").arg(i)), "US"));
    svc.reply("POST", "/v3/search", 200, found(rows));
    const QList<SearchResult> hits = awaitTask(FIGI::search("many"));
    ASSERT_EQ(hits.size(), 20);
    EXPECT_EQ(hits.last().symbol, "T19");
}

// A failed request says nothing about the query: it is thrown, never taken
// for "no hits"; an answer without usable rows gives none. Neither is cached.
TEST_F(FigiTest, FailuresThrowAnswersWithoutRowsGiveNoHitsAndNeitherIsCached) {
    // Status and body decide together. JSON with a 400 means no hits, but a 500 or 503 fails even
    // when the body holds a usable row. With 200, a single entry that isn't an object, the 3 here,
    // discards the good AAPL row beside it too.
    const struct {
        int status;
        std::string body;
        bool fails;
    } cases[] = {
        {429, R"({"error":"Too many requests"})", true},
        {400, R"({"error":"Invalid query"})", false},
        {500, "<html><body>Internal error</body></html>", true},
        {500, R"({"error":"Internal Server Error"})", true},
        {503, R"({"data":[{"ticker":"AAPL","exchCode":"US","securityType2":"Common Stock"}]})", true},
        {200, "", true},
        {200, R"({"data":[{"ticker":"AAPL","exchCode":"U)", true},
        {200, R"([{"data":[]}])", false},  // a mapping answer to a search
        {200, R"({"data":{"ticker":"AAPL"}})", false},
        {200, R"({"data":[3,{"ticker":"AAPL","exchCode":"US","securityType":"Common Stock"}]})", false},
        {200, R"({"data":[]})", false},
    };
    for (const auto& c : cases) {
        svc.reply("POST", "/v3/search", c.status, c.body);
        bool thrown = false;
        QList<SearchResult> hits;
        try {
            hits = awaitTask(FIGI::search("apple"));
        } catch (const std::exception&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, c.fails) << c.status << " " << c.body;
        EXPECT_TRUE(hits.isEmpty()) << c.status << " " << c.body;
    }
    // The query is the same in each round, so one cached result would make this count fall short.
    EXPECT_EQ(svc.count(), std::size(cases));
    EXPECT_TRUE(FIGI::cache().get().isEmpty());

    // Nor does a mapping that fails, whatever its body.
    svc.reply("POST", "/v3/mapping", 500, R"({"error":"Internal Server Error"})");
    EXPECT_THROW(awaitTask(FIGI::search("DE0007164600")), TransportError);

    // The ISIN path reads only a well-formed first result.
    for (const char* body : {R"([{"warning":"No identifier found."}])", R"([])", R"({"data":[]})", R"([5])"}) {
        svc.reply("POST", "/v3/mapping", 200, body);
        EXPECT_TRUE(awaitTask(FIGI::search("US0378331005")).isEmpty()) << body;
    }
    PointAt nowhere("VENDANE_OPENFIGI_URL", "http://127.0.0.1:9");
    EXPECT_THROW(awaitTask(FIGI::search("apple")), TransportError);
}

// Answers the mapping requests of the alternates: the symbol's own lookup and
// then the share-class lookup.
class FigiAlternatesTest : public FigiTest {
protected:
    void script(QJsonArray own, QJsonArray shareClass) {
        // The arrays are captured by value because the handler runs when a request arrives, after
        // script() has returned. Both lookups use the same path, so the job's idType has to tell
        // them apart.
        svc.on("POST", "/v3/mapping", [own, shareClass](const httplib::Request& req, httplib::Response& res) {
            const QJsonObject job =
                QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).array().first().toObject();
            const bool byClass = job.value("idType") == "ID_BB_GLOBAL_SHARE_CLASS_LEVEL";
            res.set_content(mapped(byClass ? shareClass : own), "application/json");
        });
    }
    std::vector<QJsonObject> jobs() const {
        std::vector<QJsonObject> out;
        for (const auto& r : svc.requests()) out.push_back(firstJob(r));
        return out;
    }
};

TEST_F(FigiAlternatesTest, OtherListingsInPreferenceOrder) {
    script({row("SAP", "GY", "Common Stock", "SAP SE", "BBG001S5N8V8"), row("SAP", "LN")},
           {row("SAP", "GY"), row("SAP", "GF"), row("SAP", "US"), row("SAP", "UN"), row("SAPG", "LN"),
            row("SAP", "FP"), row("SAP", "NA"), row("SAP", "SW"), row("SAP", "IM")});
    // The order is the client's ranking and not that of the rows. SAP.DE itself is left out, the
    // US and UN rows both give SAP and are listed once, and SAP.MI ranks behind the five that fit.
    EXPECT_EQ(awaitTask(FIGI::alternates("SAP.DE")), QStringList({"SAP.AS", "SAP.PA", "SAPG.L", "SAP.SW", "SAP"}));
    const auto sent = jobs();
    ASSERT_EQ(sent.size(), 2u);
    // The request names no exchange, so the answer can hold rows from other venues. The client
    // takes the share class from the row on the symbol's own venue.
    EXPECT_EQ(sent[0], (QJsonObject{{"idType", "TICKER"}, {"idValue", "SAP"}, {"marketSecDes", "Equity"}}));
    EXPECT_EQ(sent[1], (QJsonObject{{"idType", "ID_BB_GLOBAL_SHARE_CLASS_LEVEL"}, {"idValue", "BBG001S5N8V8"}}));
}

TEST_F(FigiAlternatesTest, ExclusionsOfFundsRegionalVenuesAndTheOwnVenue) {
    const QJsonArray everywhere{row("X", "GY"), row("X", "GF"), row("X", "IM"), row("X", "AV"), row("X", "US"),
                                row("X", "BB")};
    // An ETF on Xetra: no Xetra, Frankfurt or Milan listing.
    script({row("X", "GY", "ETP")}, everywhere);
    EXPECT_EQ(awaitTask(FIGI::alternates("X.DE")), QStringList({"X", "X.BR", "X.VI"}));

    // A share on Stuttgart: no Xetra or Frankfurt, and any German row names
    // the share class when Stuttgart itself is missing.
    svc.clear();
    script({row("X", "GF"), row("X", "LN")}, everywhere);
    EXPECT_EQ(awaitTask(FIGI::alternates("X.SG")), QStringList({"X", "X.BR", "X.VI", "X.MI"}));

    // A US share: no US listing at all.
    script({row("X", "UW")}, everywhere);
    EXPECT_EQ(awaitTask(FIGI::alternates("X")), QStringList({"X.DE", "X.F", "X.BR", "X.VI", "X.MI"}));
}

TEST_F(FigiAlternatesTest, TickersAndIsinsAsBase) {
    script({row("BRK/B", "UN")}, {row("BRK/B", "UN"), row("BRKB", "SW")});
    EXPECT_EQ(awaitTask(FIGI::alternates("BRK-B")), QStringList({"BRKB.SW"}));
    // The hyphen is turned back into a slash for the request, the reverse of what a search does
    // with BRK/B.
    EXPECT_EQ(jobs().front().value("idValue"), "BRK/B");

    svc.clear();
    // This row has neither ticker nor exchange, yet its share class is used: an ISIN as base needs
    // no row on the symbol's venue.
    script({row("", "", "ETP", "ISHARES CORE MSCI WORLD", "BBG005M2DC85")}, {row("SWDA", "LN"), row("IWDA", "NA")});
    EXPECT_EQ(awaitTask(FIGI::alternates("IE00B4L5Y983.DE")), QStringList({"IWDA.AS", "SWDA.L"}));
    EXPECT_EQ(jobs().front(), (QJsonObject{{"idType", "ID_ISIN"}, {"idValue", "IE00B4L5Y983"}}));

    // An index or the Shanghai composite is its own base.
    svc.clear();
    script({}, {});
    awaitTask(FIGI::alternates("^GDAXI"));
    awaitTask(FIGI::alternates("000001.SS"));
    const auto sent = jobs();
    // Empty answers give no share class, so both calls stop after their first request.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].value("idValue"), "^GDAXI");
    EXPECT_EQ(sent[1].value("idValue"), "000001.SS");
}

TEST_F(FigiAlternatesTest, ACodeIsCollectedWholeThenCutToFive) {
    QJsonArray many;
    for (int i = 0; i < 7; ++i) many.append(row(qPrintable(QString("U%1").arg(i)), "US"));
    // The eighth row is on a venue that ranks before the US. Stopping at five listings would lose
    // it; collecting first and cutting afterwards puts LATE.AS in front of U0 to U3.
    many.append(row("LATE", "NA"));
    script({row("X", "GY")}, many);
    EXPECT_EQ(awaitTask(FIGI::alternates("X.DE")), QStringList({"LATE.AS", "U0", "U1", "U2", "U3"}));
}

TEST_F(FigiAlternatesTest, NothingFoundGivesAnEmptyListAFailureIsThrown) {
    // No row on the symbol's venue, no share class.
    script({row("X", "LN")}, {row("X", "NA")});
    // If the London row's share class were used, the NA row would turn up as X.AS.
    EXPECT_TRUE(awaitTask(FIGI::alternates("X.PA")).isEmpty());
    script({row("X", "FP", "Common Stock", "X", "")}, {row("X", "NA")});
    EXPECT_TRUE(awaitTask(FIGI::alternates("X.PA")).isEmpty());
    // A failed request says nothing about other listings.
    for (int status : {429, 500, 503}) {
        svc.reply("POST", "/v3/mapping", status, R"({"error":"busy"})");
        EXPECT_THROW(awaitTask(FIGI::alternates("X.PA")), std::exception) << status;
    }
}
