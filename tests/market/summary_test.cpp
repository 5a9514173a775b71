#include <QJsonDocument>

#include "market/eod.h"
#include "market/finn.h"
#include "market_fixture.h"
#include "support/await.h"
#include "support/as_task.h"

namespace {
using SummaryTest = MarketTest;
const QString kKey = QStringLiteral("k3y");

QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }
QJsonValue raw(double v) { return QJsonObject{{"raw", v}}; }

void eodBasics(FakeService& eod, const char* close = "50") {
    eod.reply("GET", "/api/real-time/AAPL.US", 200,
              std::string(R"({"code":"AAPL.US","timestamp":1709564400,"open":49,"high":"51","low":48.5,"volume":1200,"previousClose":49.5,"close":)") +
                  close + "}");
    eod.reply("GET", "/api/eod/AAPL.US", 200,
              R"([{"date":"2023-06-01","adjusted_close":40,"close":41},{"date":"2023-09-01","adjusted_close":60,"close":61},
                  {"date":"2024-01-02","adjusted_close":45,"close":46}])");
}
}  // namespace

TEST(Pack, WrapsEveryNumberAndLeavesOutMissingOnes) {
    EXPECT_EQ(Market::pack({{"a", 1.5}, {"b", std::nullopt}}), json(R"({"a":{"raw":1.5}})"));
    EXPECT_EQ(Market::pack({{"v", 1200.0}}).value("v"), raw(1200.0));
    EXPECT_TRUE(Market::pack({}).isEmpty());
}

TEST(SummaryReading, RawNumbersPlainNumbersAndTheExpenseRatio) {
    const QJsonObject s = json(R"({"summaryDetail":{"a":{"raw":2},"b":3,"c":"x"},
        "fundProfile":{"feesExpensesInvestment":{"annualReportExpenseRatio":{"raw":0.0007}}}})");
    EXPECT_EQ(Market::number(s, "summaryDetail", "a"), 2.0);
    EXPECT_EQ(Market::number(s, "summaryDetail", "b"), 3.0);
    EXPECT_FALSE(Market::number(s, "summaryDetail", "c"));
    EXPECT_FALSE(Market::number(s, "price", "a"));
    EXPECT_EQ(Market::text(s, "summaryDetail", "c"), "x");
    EXPECT_EQ(Market::expenseRatio(s), 0.0007);
}

TEST_F(SummaryTest, EodhdCombinesRealTimeHistoryDividendsAndFundamentals) {
    eodBasics(eod);
    eod.reply("GET", "/api/div/AAPL.US", 200,
              R"([{"date":"2023-08-11","value":0.24,"currency":"USD"},{"date":"2024-02-09","value":"0.26"}])");
    eod.reply("GET", "/api/fundamentals/AAPL.US", 200, R"({
        "General":{"Name":"Apple Inc","Description":"Phones.","Sector":"Technology","Industry":"Consumer Electronics","CountryName":"USA"},
        "Highlights":{"MarketCapitalization":2.6e12,"PERatio":"27.5","EarningsShare":6.4,"DividendYield":0},
        "Valuation":{"ForwardPE":"NA","PriceBookMRQ":40.1},
        "Technicals":{"Beta":1.29},
        "ETF_Data":[]
    })");
    const QJsonObject s = awaitTask(EOD::summary(QStringLiteral("AAPL"), kKey));
    const QJsonObject expected = json(R"({
        "summaryDetail":{"open":{"raw":49},"dayHigh":{"raw":51},"dayLow":{"raw":48.5},"volume":{"raw":1200},
            "previousClose":{"raw":49.5},"fiftyTwoWeekHigh":{"raw":60},"fiftyTwoWeekLow":{"raw":40},
            "dividendRate":{"raw":0.5},"dividendYield":{"raw":0.01},"exDividendDate":{"raw":1707436800},
            "marketCap":{"raw":2.6e12},"trailingPE":{"raw":27.5},"beta":{"raw":1.29}},
        "defaultKeyStatistics":{"trailingEps":{"raw":6.4},"priceToBook":{"raw":40.1}},
        "assetProfile":{"longBusinessSummary":"Phones.","sector":"Technology","industry":"Consumer Electronics","country":"USA"},
        "price":{"longName":"Apple Inc"}
    })");
    EXPECT_EQ(s, expected) << QJsonDocument(s).toJson().toStdString();

    const auto r = eod.requests();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].target, "/api/eod/AAPL.US?api_token=k3y&fmt=json&from=2023-03-04&period=d");
    EXPECT_EQ(r[2].target, "/api/div/AAPL.US?api_token=k3y&fmt=json&from=2023-03-04");
    EXPECT_EQ(r[3].target, "/api/fundamentals/AAPL.US?api_token=k3y&fmt=json");
}

TEST_F(SummaryTest, EodhdDividendYieldCases) {
    const struct {
        const char* close;
        const char* dividends;
        const char* fundamentalYield;  // nullptr: fundamentals answer 404
        std::optional<double> rate;
        std::optional<double> yield;
    } cases[] = {
        {"50", R"([{"date":"2023-08-11","value":0.24},{"date":"2024-02-09","value":0.26}])", "0.012", 0.5, 0.012},
        {"50", R"([{"date":"2023-08-11","value":0.24},{"date":"2024-02-09","value":0.26}])", "0", 0.5, 0.01},
        {"50", R"([{"date":"2023-08-11"},{"date":"2024-02-09","value":"NA"}])", nullptr, 0.0, 0.0},
        {"0", R"([{"date":"2024-02-09","value":0.26}])", nullptr, 0.26, std::nullopt},
        {"50", "[]", nullptr, std::nullopt, std::nullopt},
        {"50", "[]", "0.02", std::nullopt, 0.02},
    };
    for (const auto& c : cases) {
        eod.clear();
        eodBasics(eod, c.close);
        eod.reply("GET", "/api/div/AAPL.US", 200, c.dividends);
        if (c.fundamentalYield)
            eod.reply("GET", "/api/fundamentals/AAPL.US", 200,
                      std::string(R"({"Highlights":{"DividendYield":)") + c.fundamentalYield + "}}");
        else
            eod.reply("GET", "/api/fundamentals/AAPL.US", 404, R"({"error":"not found"})");
        const QJsonObject s = awaitTask(EOD::summary(QStringLiteral("AAPL"), kKey));
        EXPECT_EQ(Market::number(s, "summaryDetail", "dividendRate"), c.rate) << c.dividends << c.close;
        EXPECT_EQ(Market::number(s, "summaryDetail", "dividendYield"), c.yield) << c.dividends << c.close;
    }
}

TEST_F(SummaryTest, EodhdLaterRequestsOnlyAddFigures) {
    eod.reply("GET", "/api/real-time/AAPL.US", 200, R"({"close":50,"open":"NA"})");
    eod.reply("GET", "/api/eod/AAPL.US", 429, "{}");
    eod.reply("GET", "/api/div/AAPL.US", 403, "<html>forbidden</html>", "text/html");
    eod.reply("GET", "/api/fundamentals/AAPL.US", 404, "{}");
    // Payments outside the plan: none to give, no dividends to ask again for.
    EXPECT_EQ(awaitTask(EOD::summary(QStringLiteral("AAPL"), kKey)), json(R"({"summaryDetail":{}})"));

    eod.reply("GET", "/api/real-time/AAPL.US", 200, R"({"close":"NA"})");
    EXPECT_EQ(caseOf([] { awaitTask(EOD::summary(QStringLiteral("AAPL"), kKey)); }), MarketError::unsupported);
    eod.reply("GET", "/api/real-time/AAPL.US", 402, "{}");
    EXPECT_EQ(caseOf([] { awaitTask(EOD::summary(QStringLiteral("AAPL"), kKey)); }), MarketError::notInPlan);
}

TEST_F(SummaryTest, EodhdFundamentalsAnsweredWithAnErrorAddNothing) {
    eod.reply("GET", "/api/real-time/AAPL.US", 200, R"({"close":50})");
    eod.reply("GET", "/api/eod/AAPL.US", 200, "[]");
    eod.reply("GET", "/api/div/AAPL.US", 200, "[]");
    eod.reply("GET", "/api/fundamentals/AAPL.US", 500, R"({"error":"Internal Server Error"})");
    EXPECT_EQ(awaitTask(EOD::summary(QStringLiteral("AAPL"), kKey)), json(R"({"summaryDetail":{}})"));
    eod.reply("GET", "/api/real-time/AAPL.US", 500, R"({"message":"Server Error"})");
    EXPECT_THROW(awaitTask(EOD::summary(QStringLiteral("AAPL"), kKey)), TransportError);
}

TEST_F(SummaryTest, EodhdFundAndCompanyProfiles) {
    eodBasics(eod);
    eod.reply("GET", "/api/div/VWCE.XETRA", 200, "[]");
    eod.reply("GET", "/api/real-time/VWCE.XETRA", 200, R"({"close":110})");
    eod.reply("GET", "/api/eod/VWCE.XETRA", 200, "[]");
    eod.reply("GET", "/api/fundamentals/VWCE.XETRA", 200, R"({
        "General":{"Name":"Vanguard FTSE All-World","Sector":null},
        "ETF_Data":{"NetExpenseRatio":"0.0007","TotalAssets":"13000000000"}
    })");
    const QJsonObject s = awaitTask(EOD::summary(QStringLiteral("VWCE.DE"), kKey));
    EXPECT_EQ(s.value("fundProfile").toObject(),
              json(R"({"feesExpensesInvestment":{"annualReportExpenseRatio":{"raw":0.0007}},"family":null})"));
    EXPECT_EQ(s.value("assetProfile").toObject(),
              json(R"({"longBusinessSummary":"","industry":null,"country":null})"));
    EXPECT_EQ(Market::number(s, "summaryDetail", "totalAssets"), 13e9);
    EXPECT_FALSE(s.value("summaryDetail").toObject().contains("fiftyTwoWeekHigh"));
    EXPECT_EQ(Market::text(s, "price", "longName"), "Vanguard FTSE All-World");
}

TEST_F(SummaryTest, FinnhubCombinesQuoteMetricsAndProfile) {
    finn.reply("GET", "/api/v1/quote", 200, R"({"c":0,"o":10,"h":12,"l":9,"pc":"9.5","t":0})");
    finn.reply("GET", "/api/v1/stock/metric", 200, R"({"metric":{"52WeekHigh":20,"52WeekLow":5,
        "marketCapitalization":80,"peBasicExclExtraTTM":21.4,"beta":1.1,"dividendYieldIndicatedAnnual":2.5,
        "dividendPerShareAnnual":0.9,"10DayAverageTradingVolume":3.2,"epsTTM":"1.5","pbQuarterly":4},"series":{}})");
    finn.reply("GET", "/api/v1/stock/profile2", 200,
               R"({"name":"Apple Inc","currency":"USD","exchange":"NASDAQ NMS - GLOBAL MARKET","marketCapitalization":2500})");
    const QJsonObject s = awaitTask(Finn::summary(QStringLiteral("AAPL"), kKey));
    const QJsonObject expected = json(R"({
        "summaryDetail":{"open":{"raw":10},"dayHigh":{"raw":12},"dayLow":{"raw":9},"previousClose":{"raw":9.5},
            "fiftyTwoWeekHigh":{"raw":20},"fiftyTwoWeekLow":{"raw":5},"marketCap":{"raw":2500000000},
            "trailingPE":{"raw":21.4},"beta":{"raw":1.1},"dividendYield":{"raw":0.025},"dividendRate":{"raw":0.9},
            "averageVolume":{"raw":3200000}},
        "defaultKeyStatistics":{"trailingEps":{"raw":1.5},"priceToBook":{"raw":4}},
        "price":{"longName":"Apple Inc"}
    })");
    EXPECT_EQ(s, expected) << QJsonDocument(s).toJson().toStdString();
    EXPECT_EQ(SymbolInfo::get("AAPL"), (SymbolInfo::Entry{"USD", "Apple Inc", "EQUITY", "NASDAQ NMS - GLOBAL MARKET"}));

    const auto r = finn.requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].target, "/api/v1/stock/metric?symbol=AAPL&metric=all&token=k3y");
    EXPECT_EQ(r[2].target, "/api/v1/stock/profile2?symbol=AAPL&token=k3y");
}

TEST_F(SummaryTest, FinnhubWithoutMetricsOrProfile) {
    SymbolInfo::remember(QStringLiteral("SAP.DE"), {"", "SAP", "EQUITY", "XETRA"});
    // Finnhub's 0 for a previous close it has not: none.
    finn.reply("GET", "/api/v1/quote", 200, R"({"c":120,"o":119,"pc":0})");
    finn.reply("GET", "/api/v1/stock/metric", 403, R"({"error":"You don't have access to this resource."})");
    finn.reply("GET", "/api/v1/stock/profile2", 200, R"({"currency":"EUR","marketCapitalization":150000})");
    const QJsonObject s = awaitTask(Finn::summary(QStringLiteral("SAP.DE"), kKey));
    // Metrics outside the plan: no dividends to give, which answers for them.
    EXPECT_EQ(
        s,
        json(R"({"summaryDetail":{"open":{"raw":119},"marketCap":{"raw":150000000000}},"defaultKeyStatistics":{}})"));
    EXPECT_EQ(SymbolInfo::get("SAP.DE"), (SymbolInfo::Entry{"EUR", "SAP", "EQUITY", "XETRA"}));

    finn.reply("GET", "/api/v1/stock/metric", 200, R"({"metric":{"marketCapitalization":80}})");
    finn.reply("GET", "/api/v1/stock/profile2", 200, "<html>oops</html>", "text/html");
    EXPECT_EQ(Market::number(awaitTask(Finn::summary(QStringLiteral("SAP.DE"), kKey)), "summaryDetail", "marketCap"), 80e6);

    finn.reply("GET", "/api/v1/quote", 429, "{}");
    EXPECT_EQ(caseOf([] { awaitTask(Finn::summary(QStringLiteral("SAP.DE"), kKey)); }), MarketError::limit);
}

TEST_F(SummaryTest, DividendsWithoutAnAnswerAreMarkedUnanswered) {
    const std::string unavailable = "<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>";
    struct Case {
        int status;
        std::string body;
        bool answered;
    };
    const Case eodCases[] = {
        {200, "[]", true},  // pays nothing
        {200, R"([{"date":"2024-02-09","value":0.24},{"date":"2023-11-10","value":0.24}])", true},
        {503, unavailable, false},
        {429, R"({"error":"limit"})", false},
        {402, "You exceeded your daily API requests limit. Please contact support@eodhistoricaldata.com", false},
        {403, R"({"error":"not in your plan"})", true},  // the plan has none to give
        {404, R"({"error":"not found"})", true},
        {200, R"({"error":"Internal Server Error"})", false},
        {200, "[1,2]", false},
    };
    eodBasics(eod);
    eod.reply("GET", "/api/fundamentals/AAPL.US", 404, "{}");
    for (const Case& c : eodCases) {
        SCOPED_TRACE("EODHD " + std::to_string(c.status) + " " + c.body);
        eod.reply("GET", "/api/div/AAPL.US", c.status, c.body,
                  c.body.starts_with('<') ? "text/html" : "application/json");
        const QJsonObject s = awaitTask(EOD::summary(QStringLiteral("AAPL"), kKey));
        EXPECT_EQ(Market::dividendsAnswered(s), c.answered);
        EXPECT_EQ(Market::number(s, "summaryDetail", "open"), 49.0);  // the rest stays
    }

    const Case finnCases[] = {
        {200, R"({"metric":{},"metricType":"","series":{},"symbol":"AAPL"})", true},  // no figures for it
        {200, R"({"metric":{"dividendPerShareAnnual":0.96},"metricType":"all","symbol":"AAPL"})", true},
        {503, unavailable, false},
        {429, R"({"error":"API limit reached. Please try again later. Remaining Limit: 0"})", false},
        {403, R"({"error":"You don't have access to this resource."})", true},
        {200, "{}", false},
    };
    finn.reply("GET", "/api/v1/quote", 200, R"({"c":10,"o":10,"h":12,"l":9,"pc":9.5,"t":1709564400})");
    finn.reply("GET", "/api/v1/stock/profile2", 200, "{}");
    for (const Case& c : finnCases) {
        SCOPED_TRACE("Finnhub " + std::to_string(c.status) + " " + c.body);
        finn.reply("GET", "/api/v1/stock/metric", c.status, c.body,
                   c.body.starts_with('<') ? "text/html" : "application/json");
        const QJsonObject s = awaitTask(Finn::summary(QStringLiteral("AAPL"), kKey));
        EXPECT_EQ(Market::dividendsAnswered(s), c.answered);
        EXPECT_EQ(Market::number(s, "summaryDetail", "open"), 10.0);
    }
}

namespace {
GoogleSheet::Row row(double price) {
    GoogleSheet::Row r;
    r.price = price;
    return r;
}
}  // namespace

TEST_F(SummaryTest, SpreadsheetRowsBecomeSummaries) {
    google();
    GoogleSheet::Row full = row(10);
    full.name = QStringLiteral("Acme");
    full.volume = 1200;
    full.open = 9.5;
    full.high52 = 12;
    full.pe = 15;
    full.eps = 0.66;
    full.currency = QStringLiteral("USD");
    full.time = utc(2024, 3, 4, 14);
    fakes.sheetRow = asTask([&](const QString& s) { return s == QLatin1String("ACME") ? full : row(10); });
    install();
    EXPECT_EQ(awaitTask(Market::summary(QStringLiteral("BARE"))), json(R"({"summaryDetail":{},"defaultKeyStatistics":{}})"));
    EXPECT_EQ(awaitTask(Market::summary(QStringLiteral("ACME"))), json(R"({
        "summaryDetail":{"open":{"raw":9.5},"volume":{"raw":1200.0},"fiftyTwoWeekHigh":{"raw":12},"trailingPE":{"raw":15}},
        "defaultKeyStatistics":{"trailingEps":{"raw":0.66}},
        "price":{"longName":"Acme"}})"));
}

TEST_F(SummaryTest, AFailingProviderGivesWayToTheSpreadsheet) {
    key("eodhd", "k");
    // Without a spreadsheet the provider's failure is the answer: a limit
    // passes, "no source" would not.
    eod.reply("GET", "/api/real-time/AAPL.US", 429, "{}");
    EXPECT_EQ(caseOf([] { awaitTask(Market::summary(QStringLiteral("AAPL"))); }), MarketError::limit);
    eod.reply("GET", "/api/real-time/AAPL.US", 403, "{}");
    EXPECT_EQ(caseOf([] { awaitTask(Market::summary(QStringLiteral("AAPL"))); }), MarketError::noSource);
    eod.reply("GET", "/api/real-time/AAPL.US", 429, "{}");
    google();
    fakes.sheetRow = asTask([this](const QString& s) {
        asked("sheetRow", s);
        return row(190);
    });
    install();
    // The spreadsheet has no dividends: standing in, it leaves them unanswered.
    const QJsonObject row = json(R"({"summaryDetail":{},"defaultKeyStatistics":{},"unanswered":{"dividends":true}})");
    EXPECT_EQ(awaitTask(Market::summary(QStringLiteral("AAPL"))), row);
    qputenv("VENDANE_EODHD_URL", "http://127.0.0.1:9");
    EXPECT_EQ(awaitTask(Market::summary(QStringLiteral("AAPL"))), row);
    EXPECT_EQ(Market::issue.get(), std::nullopt);
}

TEST_F(SummaryTest, TheSpreadsheetForAListingTheProviderDoesNotKnowAnswersForTheDividends) {
    provider("finnhub");
    key("finnhub", "k");
    google();
    fakes.sheetRow = asTask([](const QString&) { return row(18000); });
    install();
    const QJsonObject s = awaitTask(Market::summary(QStringLiteral("^GDAXI")));
    EXPECT_TRUE(Market::dividendsAnswered(s));
    EXPECT_TRUE(finn.requests().empty());
}

TEST_F(SummaryTest, SpreadsheetErrorsOtherThanUnsupportedPassThrough) {
    google();
    fakes.sheetRow = asTask([](const QString&) -> GoogleSheet::Row { throw MarketError(MarketError::busy); });
    fakes.alternate = [](const QString&) { return std::optional<QString>(QStringLiteral("ALT")); };
    install();
    EXPECT_EQ(caseOf([] { awaitTask(Market::summary(QStringLiteral("AAPL"))); }), MarketError::busy);
    fakes.sheetRow = asTask([](const QString&) -> GoogleSheet::Row { throw MarketError(MarketError::unsupported); });
    fakes.alternate = [](const QString&) { return std::optional<QString>(); };
    install();
    EXPECT_EQ(caseOf([] { awaitTask(Market::summary(QStringLiteral("AAPL"))); }), MarketError::unsupported);
    EXPECT_EQ(Market::issue.get(), std::nullopt);
}

TEST_F(SummaryTest, AnAlternateListingsRowIsConvertedIntoTheListingsCurrency) {
    google();
    GoogleSheet::Row alt = row(100);
    alt.currency = QStringLiteral("USD");
    alt.name = QStringLiteral("Acme Corp (US)");
    alt.previousClose = 98;
    alt.open = 99;
    alt.high = 101;
    alt.low = 97;
    alt.high52 = 120;
    alt.low52 = 80;
    alt.eps = 5;
    alt.marketCap = 1e9;
    alt.volume = 1000;
    alt.pe = 20;
    fakes.sheetRow = asTask([&](const QString& s) -> GoogleSheet::Row {
        if (s == QLatin1String("ACME")) return alt;
        throw MarketError(MarketError::unsupported);
    });
    fakes.alternate = [](const QString& s) {
        return s == QLatin1String("ACM.DE") ? std::optional<QString>(QStringLiteral("ACME")) : std::nullopt;
    };
    fakes.convert = asTask([](double amount, const QString& from, const QString& to) -> std::optional<double> {
        if (from == QLatin1String("USD") && to == QLatin1String("EUR")) return amount * 0.5;
        return std::nullopt;
    });
    install();

    SymbolInfo::remember(QStringLiteral("ACM.DE"), {"EUR", "Acme AG", "EQUITY", "XETRA"});
    EXPECT_EQ(awaitTask(Market::summary(QStringLiteral("ACM.DE"))), json(R"({
        "summaryDetail":{"open":{"raw":49.5},"dayHigh":{"raw":50.5},"dayLow":{"raw":48.5},"volume":{"raw":1000},
            "previousClose":{"raw":49},"fiftyTwoWeekHigh":{"raw":60},"fiftyTwoWeekLow":{"raw":40},
            "marketCap":{"raw":500000000},"trailingPE":{"raw":20}},
        "defaultKeyStatistics":{"trailingEps":{"raw":2.5}},
        "price":{"longName":"Acme AG"}})"));

    SymbolInfo::remember(QStringLiteral("ACM.DE"), {"", "Acme AG", "EQUITY", "XETRA"});
    EXPECT_EQ(caseOf([] { awaitTask(Market::summary(QStringLiteral("ACM.DE"))); }), MarketError::unsupported);

    Prefs::shared().remove(QStringLiteral("symbolInfo"));
    SymbolInfo::reload();
    const QJsonObject plain = awaitTask(Market::summary(QStringLiteral("ACM.DE")));
    EXPECT_EQ(Market::number(plain, "summaryDetail", "open"), 99);
    EXPECT_EQ(Market::text(plain, "price", "longName"), "Acme Corp (US)");
}
