#include <QTimeZone>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "sources/ecb.h"
#include "sources/errors.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/await.h"

namespace {
const char* const kPath = "/stats/eurofxref/eurofxref-hist-90d.xml";

struct DayRows {
    std::string date;
    std::vector<std::pair<std::string, std::string>> rates;  // code, rate text
};

// The reference-rate file as the bank writes it: newest day first.
std::string ecbFile(const std::vector<DayRows>& days, char quote = '"') {
    const std::string q(1, quote);
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
        "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\">\n"
        "\t<gesmes:subject>Reference rates</gesmes:subject>\n"
        "\t<gesmes:Sender>\n\t\t<gesmes:name>European Central Bank</gesmes:name>\n\t</gesmes:Sender>\n"
        "\t<Cube>\n";
    for (const auto& day : days) {
        xml += "\t\t<Cube time=" + q + day.date + q + ">\n";
        for (const auto& [code, rate] : day.rates)
            xml += "\t\t\t<Cube currency=" + q + code + q + " rate=" + q + rate + q + "/>\n";
        xml += "\t\t</Cube>\n";
    }
    return xml + "\t</Cube>\n</gesmes:Envelope>\n";
}

const std::vector<DayRows> kThreeDays = {
    {"2024-03-08", {{"USD", "1.08"}, {"JPY", "160.5"}, {"CHF", "0.94"}, {"GBP", "0.85"}}},
    {"2024-03-07", {{"USD", "1.07"}, {"JPY", "161.0"}, {"CHF", "0.95"}}},
    {"2024-03-06", {{"USD", "1.06"}, {"JPY", "162.0"}}},
};

QDateTime berlinMidnight(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone("Europe/Berlin"));
}

// A fake bank serving one answer, with the cache forgotten.
class EcbTest : public ::testing::Test {
protected:
    EcbTest() {
        ECB::clearCache();
        qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(svc.url()));
    }
    ~EcbTest() override {
        qputenv("VENDANE_ECB_URL", "http://127.0.0.1:9");
        ECB::clearCache();
    }
    void serve(const std::vector<DayRows>& days) { svc.reply("GET", kPath, 200, ecbFile(days), "text/xml"); }

    FakeService svc;
};

MarketError::Case quoteError(const QString& symbol) {
    try {
        awaitTask(ECB::quote(symbol));
    } catch (const MarketError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no MarketError for " << symbol.toStdString();
    return MarketError::noKey;
}
}  // namespace

TEST(EcbParse, EitherQuoteStyleGivesTheSameDaysOldestFirst) {
    const auto doubled = ECB::parse(QString::fromStdString(ecbFile(kThreeDays, '"')));
    const auto single = ECB::parse(QString::fromStdString(ecbFile(kThreeDays, '\'')));
    EXPECT_EQ(doubled, single);
    ASSERT_EQ(doubled.size(), 3);
    EXPECT_EQ(doubled[0].date, berlinMidnight(2024, 3, 6));
    EXPECT_EQ(doubled[2].date, berlinMidnight(2024, 3, 8));
    EXPECT_EQ(doubled[2].date.toUTC(), QDateTime(QDate(2024, 3, 7), QTime(23, 0), Qt::UTC));
    EXPECT_EQ(doubled[2].rates, (QHash<QString, double>{
                                    {"EUR", 1.0}, {"USD", 1.08}, {"JPY", 160.5}, {"CHF", 0.94}, {"GBP", 0.85}}));
    for (const auto& day : doubled) EXPECT_EQ(day.rates.value("EUR"), 1.0);
}

TEST(EcbParse, UnreadablePiecesAreSkippedAndTheRestKept) {
    const auto days = ECB::parse(QString::fromStdString(ecbFile({
        {"2024-02-30", {{"USD", "1.1"}}},  // no such date: the block goes
        {"not a date", {{"USD", "1.1"}}},
        {"2024-03-05", {}},  // no rates: a day holding only EUR
        {"2024-03-04",
         {{"USD", "abc"}, {"JPY", ""}, {"CHF", " 0.9"}, {"SEK", "1,5"}, {"NOK", "inf"},  // unreadable numbers
          {"GBP", "0.8"}, {"GBP", "0.86"}}},                                             // later entry wins
    })));
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].date, berlinMidnight(2024, 3, 4));
    EXPECT_EQ(days[0].rates, (QHash<QString, double>{{"EUR", 1.0}, {"GBP", 0.86}}));
    EXPECT_EQ(days[1].rates, (QHash<QString, double>{{"EUR", 1.0}}));
}

TEST(EcbParse, RateWithoutClosingQuoteIsSkippedAndTheRestKept) {
    for (const char quote : {'"', '\''}) {
        std::string file = ecbFile({{"2024-03-08", {{"USD", "1.08#"}, {"JPY", "160.5"}}},
                                    {"2024-03-07", {{"USD", "1.07"}}}},
                                   quote);
        file.replace(file.find(std::string("1.08#") + quote), 6, "1.08");
        const auto days = ECB::parse(QString::fromStdString(file));
        ASSERT_EQ(days.size(), 2) << quote;
        EXPECT_EQ(days[1].rates, (QHash<QString, double>{{"EUR", 1.0}, {"JPY", 160.5}})) << quote;
        EXPECT_EQ(days[0].rates.value("USD"), 1.07) << quote;
    }
}

TEST(EcbParse, EachElementGivesItsOwnRateWhateverTheAttributeOrder) {
    const auto days = ECB::parse(QStringLiteral(
        "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\"><Cube>\n"
        "<Cube time=\"2024-03-08\">\n"
        "<Cube rate=\"1.08\" currency=\"USD\"/>\n"
        "<Cube currency=\"JPY\" rate=\"160.5\"/>\n"
        "<Cube\n   rate='0.94'  note=\"x\" currency='CHF' />\n"
        "<Cube rate=\"0.85\"/><Cube currency=\"SEK\"/>\n"  // each half alone gives nothing
        "</Cube></Cube></gesmes:Envelope>"));
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].rates,
              (QHash<QString, double>{{"EUR", 1.0}, {"USD", 1.08}, {"JPY", 160.5}, {"CHF", 0.94}}));
}

TEST(EcbParse, CutOffFileKeepsEveryRateReadWhole) {
    const std::string file = ecbFile(kThreeDays);
    // Cut inside the oldest day, before its first rate: that day holds only EUR.
    const auto days = ECB::parse(QString::fromStdString(file.substr(0, file.find("<Cube time=\"2024-03-06\"") + 40)));
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].rates, (QHash<QString, double>{{"EUR", 1.0}}));
    EXPECT_EQ(days[2].rates.value("USD"), 1.08);
    // Cut inside a number: it is not read as a shorter one.
    const auto cut = ECB::parse(QString::fromStdString(file.substr(0, file.find("1.08") + 3)));
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].rates, (QHash<QString, double>{{"EUR", 1.0}}));
}

TEST_F(EcbTest, DownloadsOnceAnHour) {
    serve(kThreeDays);
    FakeClock clock(QDateTime(QDate(2024, 3, 8), QTime(16, 0), Qt::UTC));
    EXPECT_EQ(awaitTask(ECB::days()).size(), 3);
    ASSERT_EQ(svc.count(), 1u);
    EXPECT_EQ(svc.requests().front().target, kPath);

    clock.advance(3599);
    awaitTask(ECB::days());
    EXPECT_EQ(awaitTask(ECB::rate("USD")), 1.08);
    EXPECT_EQ(awaitTask(ECB::convert(1, "EUR", "JPY")), 160.5);
    EXPECT_EQ(svc.count(), 1u);

    clock.advance(1);
    awaitTask(ECB::days());
    EXPECT_EQ(svc.count(), 2u);

    // A clock set back counts as fresh.
    clock.set(clock.now().addSecs(-7200));
    awaitTask(ECB::days());
    EXPECT_EQ(svc.count(), 2u);
}

// The hour runs on a clock that never goes back: the wall clock set back or
// forward neither keeps the rates longer nor downloads them early.
TEST_F(EcbTest, TheHourIsNoLongerNorShorterForAWallClockSetBackOrForward) {
    serve(kThreeDays);
    FakeClock clock(QDateTime(QDate(2024, 3, 8), QTime(16, 0), Qt::UTC));
    for (const qint64 shift : {-3600, 7200}) {
        ECB::clearCache();
        awaitTask(ECB::days());
        const size_t downloads = svc.count();
        clock.set(clock.now().addSecs(shift));
        clock.advance(3599);
        EXPECT_EQ(awaitTask(ECB::rate("USD")), 1.08) << shift;
        EXPECT_EQ(svc.count(), downloads) << shift;
        clock.advance(1);
        awaitTask(ECB::days());
        EXPECT_EQ(svc.count(), downloads + 1) << shift;
    }
}

TEST_F(EcbTest, BadAnswersFailWithoutAStaleFallback) {
    const std::string file = ecbFile(kThreeDays);
    const std::string truncated = file.substr(0, file.find("<Cube time="));
    const struct {
        const char* what;
        int status;
        std::string body;
    } answers[] = {
        {"404 page", 404, "<html><body><h1>Not Found</h1></body></html>"},
        {"429", 429, "Too Many Requests"},
        {"html error page", 200, "<!DOCTYPE html><html><head><title>Error</title></head><body><p>Maintenance"},
        {"empty body", 200, ""},
        {"cut before the first day", 200, truncated},
        {"json", 200, R"({"Cube": [{"time": "2024-03-08"}]})"},
    };
    FakeClock clock(QDateTime(QDate(2024, 3, 8), QTime(16, 0), Qt::UTC));
    serve(kThreeDays);
    ASSERT_EQ(awaitTask(ECB::days()).size(), 3);
    clock.advance(3600);  // the cached download is stale from here on

    for (const auto& a : answers) {
        svc.reply("GET", kPath, a.status, a.body, "text/html");
        EXPECT_THROW(awaitTask(ECB::days()), ParseError) << a.what;
        EXPECT_THROW(awaitTask(ECB::history("EURUSD=X")), ParseError) << a.what;
        EXPECT_THROW(awaitTask(ECB::quote("EURUSD=X")), ParseError) << a.what;
        EXPECT_EQ(awaitTask(ECB::rate("USD")), std::nullopt) << a.what;
        EXPECT_EQ(awaitTask(ECB::convert(10, "USD", "CHF")), std::nullopt) << a.what;
        EXPECT_EQ(awaitTask(ECB::convert(250, "GBp", "GBP")), 2.5) << a.what;  // needs no rates
    }
    // The next good answer is taken up again.
    serve(kThreeDays);
    EXPECT_EQ(awaitTask(ECB::rate("usd")), 1.08);
}

TEST_F(EcbTest, NetworkFailurePassesTheTransportErrorOn) {
    qputenv("VENDANE_ECB_URL", "http://127.0.0.1:9");
    EXPECT_THROW(awaitTask(ECB::days()), TransportError);
    EXPECT_THROW(awaitTask(ECB::quote("EURUSD=X")), TransportError);
    EXPECT_EQ(awaitTask(ECB::rate("USD")), std::nullopt);
    EXPECT_EQ(awaitTask(ECB::convert(100, "GBp", "GBP")), 1.0);
}

TEST_F(EcbTest, SlowAnswerArrivingBitByBitIsRead) {
    const std::string file = ecbFile(kThreeDays);
    svc.on("GET", kPath, [file](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/xml", [file](size_t offset, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const size_t n = std::min<size_t>(100, file.size() - offset);
            sink.write(file.data() + offset, n);
            if (offset + n == file.size()) sink.done();
            return true;
        });
    });
    EXPECT_EQ(awaitTask(ECB::days()).size(), 3);
}

TEST_F(EcbTest, Rates) {
    serve({{"2024-03-08", {{"USD", "1.08"}, {"GBP", "0.85"}}}, {"2024-03-07", {{"JPY", "161"}}}});
    EXPECT_EQ(awaitTask(ECB::rate("eur")), 1.0);
    EXPECT_EQ(awaitTask(ECB::rate("usd")), 1.08);
    EXPECT_EQ(awaitTask(ECB::rate("GBp")), 0.85);  // minor units are not folded here
    EXPECT_EQ(awaitTask(ECB::rate("JPY")), std::nullopt);  // only the latest day counts
    EXPECT_EQ(awaitTask(ECB::rate("XYZ")), std::nullopt);

    ECB::clearCache();
    serve({{"2024-03-08", {}}, {"2024-03-07", {{"USD", "1.07"}}}});
    EXPECT_EQ(awaitTask(ECB::rate("USD")), std::nullopt);
}

TEST_F(EcbTest, Conversions) {
    serve({{"2024-03-08",
            {{"USD", "1.08"}, {"CHF", "0.94"}, {"GBP", "0.85"}, {"ZAR", "20.5"}, {"ILS", "3.9"}, {"XXX", "0"}}}});
    const struct {
        double amount;
        const char* from;
        const char* to;
        std::optional<double> expected;
    } cases[] = {
        {10, "USD", "CHF", 10 / 1.08 * 0.94},
        {10, "usd", "chf", 10 / 1.08 * 0.94},
        {10, "EUR", "USD", 10 * 1.08},
        {500, "GBp", "USD", 5 / 0.85 * 1.08},
        {500, "GBX", "EUR", 5 / 0.85},
        {1000, "ZAc", "EUR", 10 / 20.5},
        {1000, "ZAC", "EUR", 10 / 20.5},
        {1000, "ILA", "EUR", 10 / 3.9},
        {10, "EUR", "ZAc", 10 * 20.5 / 0.01},
        {10, "USD", "NOPE", std::nullopt},
        {10, "NOPE", "USD", std::nullopt},
        {10, "XXX", "USD", std::nullopt},  // a rate of zero
    };
    for (const auto& c : cases) {
        const auto got = awaitTask(ECB::convert(c.amount, c.from, c.to));
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.from << "→" << c.to;
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-9 * std::abs(*c.expected)) << c.from << "→" << c.to;
        }
    }
}

TEST_F(EcbTest, SameBaseCurrencyNeedsNoDownload) {
    const struct {
        double amount;
        const char* from;
        const char* to;
        double expected;
    } cases[] = {
        {100, "GBp", "GBP", 1.0}, {250, "GBp", "GBP", 2.5}, {2.5, "GBP", "GBX", 250},
        {150, "ZAc", "ZAR", 1.5}, {150, "ILA", "ILS", 1.5}, {7, "usd", "USD", 7},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(awaitTask(ECB::convert(c.amount, c.from, c.to)).value(), c.expected);
    EXPECT_EQ(svc.count(), 0u);
}

TEST_F(EcbTest, PairHistories) {
    serve({
        {"2024-03-08", {{"USD", "1.08"}, {"JPY", "160"}}},
        {"2024-03-07", {{"USD", "1.07"}}},  // no JPY: left out of JPY=X
        {"2024-03-06", {{"USD", "1.06"}, {"JPY", "159"}}},
    });
    const auto eurusd = awaitTask(ECB::history("EURUSD=X"));
    ASSERT_EQ(eurusd.size(), 3);
    for (qint64 i = 0; i < 3; ++i) EXPECT_EQ(eurusd[i].id, i);
    EXPECT_EQ(eurusd[0].close, 1.06);
    EXPECT_EQ(eurusd[0].date, berlinMidnight(2024, 3, 6));
    EXPECT_EQ(eurusd[2].close, 1.08);

    const auto jpy = awaitTask(ECB::history("JPY=X"));
    ASSERT_EQ(jpy.size(), 2);
    EXPECT_DOUBLE_EQ(jpy[0].close, 159 / 1.06);
    EXPECT_EQ(jpy[1].id, 1);
    EXPECT_DOUBLE_EQ(jpy[1].close, 160 / 1.08);

    EXPECT_TRUE(awaitTask(ECB::history("EURXYZ=X")).isEmpty());
    for (const char* bad : {"EURUSD=x", "EURUSD", "EURUSDX=X", "EU=X", "=X", "BTC-USD"})
        EXPECT_THROW(awaitTask(ECB::history(bad)), MarketError) << bad;
}

TEST_F(EcbTest, PairQuotes) {
    serve({
        {"2024-03-08", {{"USD", "1.08"}, {"JPY", "160"}, {"CHF", "0.94"}}},
        {"2024-03-07", {{"USD", "1.07"}, {"JPY", "161"}}},
    });
    const Quote q = awaitTask(ECB::quote("EURUSD=X"));
    EXPECT_EQ(q.price, 1.08);
    EXPECT_EQ(q.previousClose, 1.07);
    EXPECT_EQ(q.currency, "USD");
    EXPECT_EQ(q.name, "EUR/USD");
    EXPECT_EQ(q.closes, (QList<double>{1.07, 1.08}));
    EXPECT_EQ(q.type, "CURRENCY");
    EXPECT_EQ(q.time, std::nullopt);
    EXPECT_FALSE(q.estimated);

    const Quote usdjpy = awaitTask(ECB::quote("USDJPY=X"));
    const Quote jpy = awaitTask(ECB::quote("JPY=X"));
    EXPECT_DOUBLE_EQ(usdjpy.price, 160 / 1.08);
    EXPECT_DOUBLE_EQ(usdjpy.previousClose, 161 / 1.07);
    EXPECT_EQ(jpy.price, usdjpy.price);
    EXPECT_EQ(jpy.previousClose, usdjpy.previousClose);
    EXPECT_EQ(jpy.name, "USD/JPY");

    EXPECT_EQ(awaitTask(ECB::quote("eurusd=X")).price, 1.08);
    const Quote same = awaitTask(ECB::quote("USDUSD=X"));
    EXPECT_EQ(same.price, 1.0);
    EXPECT_EQ(same.previousClose, 1.0);
    // CHF is missing on the previous day: no day change.
    const Quote chf = awaitTask(ECB::quote("EURCHF=X"));
    EXPECT_EQ(chf.previousClose, chf.price);

    EXPECT_EQ(quoteError("BTCUSD=X"), MarketError::unsupported);
}

TEST_F(EcbTest, MalformedPairSymbolsAskNothing) {
    for (const char* bad : {"EURUSD=x", "EURUSD", "EURU=X", "EURUS=X", "EURUSDX=X", "^GDAXI"})
        EXPECT_EQ(quoteError(bad), MarketError::unsupported) << bad;
    EXPECT_EQ(svc.count(), 0u);
}

TEST_F(EcbTest, SingleDayQuoteHasNoDayChange) {
    serve({{"2024-03-08", {{"USD", "1.08"}}}});
    const Quote q = awaitTask(ECB::quote("EURUSD=X"));
    EXPECT_EQ(q.previousClose, 1.08);
    EXPECT_EQ(q.closes, (QList<double>{1.08, 1.08}));
}

// A server error is no reference-rate file, even when it holds a whole one.
TEST_F(EcbTest, AServerErrorIsAFailedDownloadWhateverItHolds) {
    svc.reply("GET", kPath, 503, ecbFile(kThreeDays), "text/xml");
    EXPECT_THROW(awaitTask(ECB::days()), TransportError);
    EXPECT_EQ(awaitTask(ECB::rate("USD")), std::nullopt);
}

// A download cut off mid-file still reads as a few whole days; taking them
// would price with a short history for an hour.
TEST_F(EcbTest, ACutFileIsAFailedDownloadAndNothingIsKept) {
    std::vector<DayRows> eight;
    for (int d = 8; d >= 1; --d)
        eight.push_back({"2024-03-0" + std::to_string(d), {{"USD", "1.0" + std::to_string(d)}}});
    const std::string file = ecbFile(eight);
    const std::string fourDays = file.substr(0, file.find("<Cube time=\"2024-03-04\""));
    ASSERT_EQ(ECB::parse(QString::fromStdString(fourDays)).size(), 4);
    EXPECT_FALSE(ECB::complete(QString::fromStdString(fourDays)));
    EXPECT_TRUE(ECB::complete(QString::fromStdString(file)));

    svc.reply("GET", kPath, 200, fourDays, "text/xml");
    EXPECT_THROW(awaitTask(ECB::days()), ParseError);
    EXPECT_EQ(awaitTask(ECB::rate("USD")), std::nullopt);
    EXPECT_EQ(svc.count(), 2u);  // nothing was kept: each call asks again

    serve(eight);
    EXPECT_EQ(awaitTask(ECB::days()).size(), 8);
}

// The rates of a refresh are asked for all at once, and the bank may be slow
// or down: one download serves every caller that comes while it runs, and in
// a round a failed one is not repeated.
TEST_F(EcbTest, OneDownloadServesConcurrentCallersAndARoundRemembersAFailure) {
    const std::string file = ecbFile(kThreeDays);
    std::atomic<bool> down{false};
    svc.on("GET", kPath, [&](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (down) {
            res.status = 503;
            res.set_content("<html><body>Service Unavailable</body></html>", "text/html");
        } else {
            res.set_content(file, "text/xml");
        }
    });
    const auto together = [] {
        return awaitTask([]() -> QCoro::Task<QList<std::optional<double>>> {
            auto a = ECB::rate("USD");
            auto b = ECB::rate("JPY");
            auto c = ECB::convert(1, "EUR", "CHF");
            QList<std::optional<double>> out;
            out << co_await a << co_await b << co_await c;
            co_return out;
        }());
    };
    EXPECT_EQ(together(), (QList<std::optional<double>>{1.08, 160.5, 0.94}));
    EXPECT_EQ(svc.count(), 1u);

    ECB::clearCache();
    svc.clear();
    down = true;
    {
        const std::shared_ptr<void> round = ECB::round();
        EXPECT_EQ(together(), (QList<std::optional<double>>{std::nullopt, std::nullopt, std::nullopt}));
        EXPECT_THROW(awaitTask(ECB::quote("EURUSD=X")), TransportError);  // the server error itself
        EXPECT_EQ(svc.count(), 1u);
    }
    // Outside a round every call asks again.
    down = false;
    EXPECT_EQ(awaitTask(ECB::rate("USD")), 1.08);
    EXPECT_EQ(svc.count(), 2u);
}
