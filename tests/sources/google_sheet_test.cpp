/*
 * Drives GoogleSheet through whole fetches against a fake service and compares the exact list of
 * HTTP calls, the grid that results and the rows returned. A call to row() or prefetch() gathers
 * symbols for a moment, creates the sheet if none is stored, writes formulas for new symbols,
 * reads all rows back and caches them. The spreadsheet's identifier and its symbols in row order
 * live in Prefs, so both sides must agree on them. Time is simulated: the clock moves when a test
 * moves it, and pauses return at once. The last test feeds GoogleSheet::parse() directly.
 */
#include <QJsonArray>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "support/google_fakes.h"
#include "platform/prefs.h"
#include "sources/errors.h"
#include "sources/google_auth.h"
#include "sources/google_error.h"
#include "sources/google_sheet.h"
#include "sources/keychain.h"
#include "support/fake_clock.h"
#include "support/temp_prefs.h"
#include "support/await.h"

using namespace std::chrono_literals;

namespace {
const QString kAccount = QStringLiteral("google.refresh");
// A Saturday: every market is closed, the cache holds for 1800 s.
const QDateTime kSaturday(QDate(2026, 3, 28), QTime(12, 0), QTimeZone::utc());
// A Wednesday at 11:00 in New York: US listings trade, the cache holds for 120 s.
const QDateTime kTrading(QDate(2026, 3, 25), QTime(15, 0), QTimeZone::utc());

// A wall-clock time as the spreadsheet's serial number of days.
double serial(const QDateTime& wall) { return double(wall.toSecsSinceEpoch()) / 86400 + 25569; }

// Builds a quote whose fields follow from the price, so 104 gives a previous close of 103 and a
// low52 of 64. The trade time is a New York clock reading; it carries the UTC label so that
// serial() keeps the reading unshifted, and 25569 is the serial day of 1 January 1970.
QJsonObject listing(double price, const QString& name, const QString& currency) {
    return QJsonObject{{"price", price},         {"closeyest", price - 1}, {"name", name},
                       {"currency", currency},   {"tradetime", serial(QDateTime(QDate(2026, 3, 27), QTime(15, 59), QTimeZone::utc()))},
                       {"high", price + 2},      {"low", price - 2},       {"open", price - 0.5},
                       {"volume", 1.5e6},        {"marketcap", 2.9e12},    {"pe", 30.1},
                       {"eps", 6.3},             {"high52", price + 20},   {"low52", price - 40}};
}

class GoogleSheetTest : public ::testing::Test {
protected:
    GoogleSheetTest()
        : clock(kSaturday), sheet([this](std::chrono::milliseconds d) { return pause(d); }) {}

    // Records the pause and lets the test act inside it; no time passes.
    QCoro::Task<> pause(std::chrono::milliseconds d) {
        sleeps.push_back(d);
        if (onSleep) onSleep(d);
        co_return;
    }

    // The sign-out drops an access token cached by an earlier test, so the first fetch here has to
    // ask for one. The token log is cleared last, since signing out can send a request itself.
    void SetUp() override {
        awaitTask(GoogleAuth::signOut());
        ASSERT_TRUE(Keychain::set(QStringLiteral("1//0rt-stored"), kAccount));
        google.acceptRefresh("1//0rt-stored");
        google.oauth.clear();
        // All of these symbols have four characters, so each gets the price 104, the value most
        // tests expect.
        for (const char* s : {"AAPL", "MSFT", "NVDA", "AMZN", "META", "TSLA", "NEW1", "NEW2"})
            google.listings[s] = listing(100 + std::strlen(s), s, "USD");
        google.listings["ETR:SAP"] = listing(180, "SAP SE", "EUR");
    }
    void TearDown() override { Keychain::set(std::nullopt, kAccount); }

    // A spreadsheet from an earlier run with these symbols on rows 2 onwards.
    void existingSheet(const QString& id, const QStringList& symbols) {
        // Fills the fake's grid and the preferences alike, because GoogleSheet takes the row
        // numbers from the stored list: entry 0 is row 2, entry 4 is row 6. Symbol and Google
        // ticker are set to the same text, which suits plain US symbols.
        std::vector<std::pair<std::string, std::string>> rows;
        for (const QString& s : symbols) rows.push_back({s.toStdString(), s.toStdString()});
        google.seedSheet(id.toStdString(), rows);
        Prefs::shared().setText("googleSheetID", id);
        Prefs::shared().setJson("googleSheetRows", QJsonArray::fromStringList(symbols));
    }

    QStringList storedRows() const {
        QStringList out;
        for (const QJsonValue& v : Prefs::shared().json("googleSheetRows").value_or(QJsonArray()).toArray())
            out << v.toString();
        return out;
    }

    std::vector<std::string> calls() const { return google.sheetCalls(); }

    TempPrefs prefs;
    FakeGoogle google;
    FakeClock clock;
    std::vector<std::chrono::milliseconds> sleeps;
    std::function<void(std::chrono::milliseconds)> onSleep;
    GoogleSheet sheet;
};

const std::string kRead = "?valueRenderOption=UNFORMATTED_VALUE&dateTimeRenderOption=SERIAL_NUMBER";
}  // namespace

TEST_F(GoogleSheetTest, FirstFetchCreatesTheSheetWritesAndReadsIt) {
    const GoogleSheet::Row row = awaitTask(sheet.row("AAPL"));

    // Row 1 takes the headings and is written RAW; the symbol rows need USER_ENTERED, or the
    // formulas would be stored as text. P is the sixteenth column, matching the sixteen headings.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "POST /v4/spreadsheets",
                           "PUT /v4/spreadsheets/sheet-1/values/Kurse!A1:P1?valueInputOption=RAW",
                           "PUT /v4/spreadsheets/sheet-1/values/Kurse!A2:P2?valueInputOption=USER_ENTERED",
                           "GET /v4/spreadsheets/sheet-1/values/Kurse!A2:P2" + kRead,
                       }));
    const auto requests = google.sheets.requests();
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object(),
              QJsonDocument::fromJson(R"({"properties": {"title": "Vendane Kurse", "locale": "en_US",
                  "timeZone": "Etc/UTC", "autoRecalc": "MINUTE"}, "sheets": [{"properties": {"title": "Kurse"}}]})")
                  .object());
    for (const auto& r : requests) EXPECT_EQ(r.header("Authorization"), "Bearer ya29.at-1");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_EQ(google.grid(1), (std::vector<std::string>{"Symbol (Vendane)", "Google", "price", "closeyest", "name",
                                                        "currency", "tradetime", "high", "low", "open", "volume",
                                                        "marketcap", "pe", "eps", "high52", "low52"}));
    const auto line = google.grid(2);
    ASSERT_EQ(line.size(), 16u);
    // Entered this way, the apostrophe marks a cell as text and is not part of its value. The
    // formulas refer to column B of their own row, so a row cannot move without being rewritten.
    EXPECT_EQ(line[0], "'AAPL");
    EXPECT_EQ(line[1], "'AAPL");
    EXPECT_EQ(line[2], "=GOOGLEFINANCE($B2,\"price\")");
    EXPECT_EQ(line[15], "=GOOGLEFINANCE($B2,\"low52\")");

    EXPECT_EQ(row.price, 104.0);
    EXPECT_EQ(row.previousClose, 103.0);
    EXPECT_EQ(row.name, QStringLiteral("AAPL"));
    EXPECT_EQ(row.currency, QStringLiteral("USD"));
    EXPECT_EQ(row.low52, 64.0);
    // 15:59 in New York (summer time) is 19:59 UTC.
    EXPECT_EQ(row.time, QDateTime(QDate(2026, 3, 27), QTime(19, 59), QTimeZone::utc()));

    EXPECT_EQ(Prefs::shared().text("googleSheetID"), QStringLiteral("sheet-1"));
    EXPECT_EQ(storedRows(), QStringList{"AAPL"});
    EXPECT_EQ(sheet.sheetURL(), QUrl("https://docs.google.com/spreadsheets/d/sheet-1"));

    // Fresh: served from the cache.
    awaitTask(sheet.row("AAPL"));
    EXPECT_EQ(calls().size(), 4u);
}

TEST_F(GoogleSheetTest, NewSymbolsAreAppendedBelowTheRowsInUse) {
    existingSheet("sheet-7", {"AAPL", "MSFT", "NVDA", "AMZN", "META"});
    // Five stored symbols fill rows 2 to 6, so the two new ones go to rows 7 and 8. EURUSD=X has
    // no Google ticker and AAPL has a row already, so neither is written. The read then covers all
    // rows, not just the new ones.
    awaitTask(sheet.prefetch({"NEW2", "EURUSD=X", "NEW1", "AAPL"}));
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "PUT /v4/spreadsheets/sheet-7/values/Kurse!A7:P8?valueInputOption=USER_ENTERED",
                           "GET /v4/spreadsheets/sheet-7/values/Kurse!A2:P8" + kRead,
                       }));
    EXPECT_EQ(google.grid(7)[0], "'NEW1");  // sorted
    EXPECT_EQ(google.grid(8)[2], "=GOOGLEFINANCE($B8,\"price\")");
    EXPECT_EQ(storedRows(), QStringList({"AAPL", "MSFT", "NVDA", "AMZN", "META", "NEW1", "NEW2"}));
    // All seven rows came back with the read and are served from the cache.
    EXPECT_EQ(awaitTask(sheet.row("META")).price, 104.0);
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(GoogleSheetTest, CallersWithinTheGatheringPauseShareOneFetch) {
    std::optional<QCoro::Task<GoogleSheet::Row>> second;
    bool started = false;
    onSleep = [&](std::chrono::milliseconds d) {
        if (d != 60ms || started) return;
        // Set before the second call, because that call may pause for 60 ms itself and enter this
        // hook again while second is still empty.
        started = true;
        second.emplace(sheet.row("AAPL"));
        EXPECT_EQ(sheet.queued(), 2);
    };
    EXPECT_EQ(awaitTask(sheet.row("MSFT")).price, 104.0);
    ASSERT_TRUE(second);
    awaitTask(std::move(*second));
    const auto all = calls();
    ASSERT_EQ(all.size(), 4u);
    // One write for both callers, with the symbols sorted: AAPL takes row 2 although MSFT was
    // asked for first.
    EXPECT_EQ(all[2], "PUT /v4/spreadsheets/sheet-1/values/Kurse!A2:P3?valueInputOption=USER_ENTERED");
    EXPECT_EQ(google.grid(2)[0], "'AAPL");
    EXPECT_EQ(google.grid(3)[0], "'MSFT");
}

TEST_F(GoogleSheetTest, CallerArrivingDuringAFetchWaitsThenFetchesAgain) {
    google.setLoadingReads(1);  // the first read finds "Loading...": the fetch pauses before reading again
    std::optional<QCoro::Task<GoogleSheet::Row>> second;
    onSleep = [&](std::chrono::milliseconds d) {
        if (d != 1500ms || second) return;
        second.emplace(sheet.row("MSFT"));
        // One and not two: the running fetch has already taken AAPL from the queue, so MSFT waits
        // for a fetch of its own.
        EXPECT_EQ(sheet.queued(), 1);
    };
    EXPECT_EQ(awaitTask(sheet.row("AAPL")).price, 104.0);
    ASSERT_TRUE(second);
    EXPECT_EQ(awaitTask(std::move(*second)).price, 104.0);
    // The two equal reads belong to the first fetch, which repeats its read because of
    // "Loading...". The second fetch finds the sheet in place, writes row 3 and reads both rows.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "POST /v4/spreadsheets",
                           "PUT /v4/spreadsheets/sheet-1/values/Kurse!A1:P1?valueInputOption=RAW",
                           "PUT /v4/spreadsheets/sheet-1/values/Kurse!A2:P2?valueInputOption=USER_ENTERED",
                           "GET /v4/spreadsheets/sheet-1/values/Kurse!A2:P2" + kRead,
                           "GET /v4/spreadsheets/sheet-1/values/Kurse!A2:P2" + kRead,
                           "PUT /v4/spreadsheets/sheet-1/values/Kurse!A3:P3?valueInputOption=USER_ENTERED",
                           "GET /v4/spreadsheets/sheet-1/values/Kurse!A2:P3" + kRead,
                       }));
}

TEST_F(GoogleSheetTest, RowsUnusedFor48HoursArePrunedWhenOneIsAdded) {
    existingSheet("sheet-7", {"AAPL", "MSFT", "NVDA", "AMZN", "META"});
    awaitTask(sheet.prefetch({"AAPL", "MSFT", "NVDA", "AMZN", "META"}));
    // Past 48 hours for all five; the prefetch after it renews three of them, which leaves MSFT
    // and AMZN unused. That prefetch adds no symbol and so removes nothing yet.
    clock.advance(48 * 3600 + 60);
    awaitTask(sheet.prefetch({"AAPL", "NVDA", "META"}));
    google.sheets.clear();

    awaitTask(sheet.row("TSLA"));
    // Three kept symbols and TSLA need rows 2 to 5. They are rewritten as one block because rows
    // move up, NVDA from 4 to 3 for example, and old row 6 is cleared so that no leftover formula
    // stays there.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "PUT /v4/spreadsheets/sheet-7/values/Kurse!A2:P5?valueInputOption=USER_ENTERED",
                           "POST /v4/spreadsheets/sheet-7/values/Kurse!A6:P6:clear",
                           "GET /v4/spreadsheets/sheet-7/values/Kurse!A2:P5" + kRead,
                       }));
    EXPECT_EQ(google.sheets.requests()[1].body, "{}");
    EXPECT_EQ(storedRows(), QStringList({"AAPL", "NVDA", "META", "TSLA"}));
    EXPECT_EQ(google.grid(3)[0], "'NVDA");
    EXPECT_EQ(google.grid(3)[2], "=GOOGLEFINANCE($B3,\"price\")");  // renumbered for its new row
    EXPECT_EQ(google.lastRow(), 5);
    EXPECT_EQ(awaitTask(sheet.row("META")).price, 104.0);
}

TEST_F(GoogleSheetTest, AfterARestartNothingIsPrunedUntilSymbolsGoUnused) {
    existingSheet("sheet-7", {"AAPL", "MSFT"});
    // The stored list holds symbols without times of use, so a new instance cannot know how old a
    // row is. Thirty days on, AAPL and MSFT still keep rows 2 and 3, and NVDA goes to row 4.
    clock.advance(30 * 24 * 3600);
    awaitTask(sheet.row("NVDA"));
    EXPECT_EQ(calls().front(), "PUT /v4/spreadsheets/sheet-7/values/Kurse!A4:P4?valueInputOption=USER_ENTERED");
    EXPECT_EQ(storedRows(), QStringList({"AAPL", "MSFT", "NVDA"}));
}

TEST_F(GoogleSheetTest, RateLimitBacksOffWithJitter) {
    std::atomic<bool> limited = true;
    // Only the reads are limited. The first call still creates the sheet and writes the row, so
    // each later attempt costs exactly one request, which is what the count of sent + 1 relies on.
    google.failSheets([&](const httplib::Request& r) { return limited && r.method == "GET" ? 429 : 0; });
    // The jitter is added to each pause and is read here rather than assumed, so the limits can be
    // tested to the millisecond. It lies between 0 and 20 s, so waits such as 1800 + 21 are past
    // the limit for whatever value it has.
    const qint64 jitterMs = qint64(GoogleSheet::jitter() * 1000);
    ASSERT_GE(jitterMs, 0);
    ASSERT_LE(jitterMs, 20000);
    // Each step: the back-off in seconds that the next failure must start.
    QDateTime failedAt = clock.now();
    EXPECT_EQ(caseOf([&] { awaitTask(sheet.row("AAPL")); }), MarketError::busy);
    // The pause doubles from 60 s and stops growing at 900 s, where doubling 480 would give 960.
    // One millisecond before its end nothing is sent; one millisecond after, one request goes out,
    // fails and starts the next step.
    for (const qint64 backoff : {60, 120, 240, 480, 900, 900}) {
        const size_t sent = calls().size();
        clock.advanceTo(failedAt.addMSecs(backoff * 1000 + jitterMs - 1));
        EXPECT_EQ(caseOf([&] { awaitTask(sheet.row("AAPL")); }), MarketError::busy) << backoff;
        EXPECT_EQ(caseOf([&] { awaitTask(sheet.prefetch({"MSFT"})); }), MarketError::busy) << backoff;
        EXPECT_EQ(calls().size(), sent) << "no request while backed off";
        clock.advanceTo(failedAt.addMSecs(backoff * 1000 + jitterMs + 1));
        failedAt = clock.now();
        EXPECT_EQ(caseOf([&] { awaitTask(sheet.row("AAPL")); }), MarketError::busy) << backoff;
        EXPECT_EQ(calls().size(), sent + 1) << backoff;
    }
    // Once blocked time is over, a success ends the back-off ...
    clock.advanceTo(failedAt.addSecs(901 + 20));
    limited = false;
    const GoogleSheet::Row read = awaitTask(sheet.row("AAPL"));
    EXPECT_EQ(read.price, 104.0);
    EXPECT_FALSE(read.overdue);
    // ... so that the next limit starts again at 60 s, during which the stale
    // cached row is still served, marked as not read again, and a prefetch
    // that cannot read it again says why.
    limited = true;
    clock.advance(1800 + 21);
    failedAt = clock.now();
    // The call that runs into the limit throws, although an old row exists. Calls made later
    // during the pause send nothing and get that row with overdue set.
    EXPECT_EQ(caseOf([&] { awaitTask(sheet.row("AAPL")); }), MarketError::busy);
    clock.advanceTo(failedAt.addMSecs(60 * 1000 + jitterMs - 1));
    const size_t sent = calls().size();
    const GoogleSheet::Row kept = awaitTask(sheet.row("AAPL"));
    EXPECT_EQ(kept.price, 104.0);
    EXPECT_TRUE(kept.overdue);
    EXPECT_EQ(caseOf([&] { awaitTask(sheet.prefetch({"AAPL"})); }), MarketError::busy);
    EXPECT_EQ(calls().size(), sent);
    // A reset forgets the rows but not the back-off.
    sheet.reset();
    EXPECT_EQ(caseOf([&] { awaitTask(sheet.row("AAPL")); }), MarketError::busy);
    EXPECT_EQ(calls().size(), sent);
}

TEST_F(GoogleSheetTest, AGoogleThatDoesNotAnswerIsAskedOnceABackOff) {
    FakeService elsewhere;
    // This address would answer with a token of its own; the last case must fail without ever
    // asking it.
    elsewhere.reply("POST", "/token", 200, R"({"access_token":"ya29.elsewhere","expires_in":3600})");
    std::atomic<bool> down = true;
    const qint64 jitterMs = qint64(GoogleSheet::jitter() * 1000);
    // The token routes stay broken once set, so they come last.
    const struct {
        const char* what;
        std::function<void()> fail;
        std::function<size_t()> asks;  // requests to the failing endpoint
    } cases[] = {
        {"sheets 503", [&] { google.failSheets([&down](const httplib::Request&) { return down ? 503 : 0; }); },
         [&] { return google.sheets.count(); }},
        {"token endpoint 500", [&] { google.oauth.reply("POST", "/token", 500, R"({"error":"internal_failure"})"); },
         [&] { return google.tokenRequests().size(); }},
        {"token endpoint sends elsewhere",
         [&] {
             google.oauth.on("POST", "/token", [&elsewhere](const httplib::Request&, httplib::Response& res) {
                 // A 307 tells the client to repeat the POST at another address, with its body,
                 // which holds the refresh token. The test expects that the redirect is not
                 // followed.
                 res.status = 307;
                 res.set_header("Location", elsewhere.url() + "/token");
             });
         },
         [&] { return google.tokenRequests().size(); }},
    };
    for (const auto& c : cases) {
        const bool first = &c == &cases[0];
        // Each case has its own sheet, so no back-off or row carries over. The sign-out below also
        // drops the cached access token, which would otherwise let the fetch skip the token
        // endpoint.
        GoogleSheet fresh([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        awaitTask(GoogleAuth::signOut());
        ASSERT_TRUE(Keychain::set(QStringLiteral("1//0rt-stored"), kAccount));
        google.oauth.clear();
        google.sheets.clear();
        c.fail();
        // A refresh every 4 s for 45 s, each with its prefetch and its quote:
        // one ask, then every caller hears that Google could not be reached.
        const QDateTime start = clock.now();
        // Twelve rounds, from 0 to 44 s, with two calls each: 24 calls and one request, since all
        // of them fall within the first 60 s.
        for (int s = 0; s <= 45; s += 4) {
            clock.advanceTo(start.addSecs(s));
            const auto prefetching = [&] { awaitTask(fresh.prefetch({"AAPL", "MSFT"})); };
            EXPECT_EQ(caseOf(prefetching), MarketError::googleUnreachable) << c.what << " at " << s << " s";
            EXPECT_EQ(caseOf([&] { awaitTask(fresh.row("AAPL")); }), MarketError::googleUnreachable) << c.what;
        }
        EXPECT_EQ(c.asks(), 1u) << c.what;
        EXPECT_EQ(elsewhere.count(), 0u) << c.what;
        // The back-off of a rate limit: 60 s and the jitter, then 120 s.
        const QDateTime second = start.addMSecs(60 * 1000 + jitterMs + 1);
        clock.advanceTo(second);
        EXPECT_EQ(caseOf([&] { awaitTask(fresh.row("AAPL")); }), MarketError::googleUnreachable) << c.what;
        EXPECT_EQ(c.asks(), 2u) << c.what;
        clock.advanceTo(second.addMSecs(120 * 1000 + jitterMs - 1));
        EXPECT_EQ(caseOf([&] { awaitTask(fresh.row("AAPL")); }), MarketError::googleUnreachable) << c.what;
        EXPECT_EQ(c.asks(), 2u) << c.what;
        // Google answers again: once the back-off is over the quote comes.
        if (first) {
            down = false;
            clock.advanceTo(second.addMSecs(120 * 1000 + jitterMs + 1));
            EXPECT_EQ(awaitTask(fresh.row("AAPL")).price, 104.0);
        }
        clock.set(start);
    }
}

// The cache's age and the back-off run on a clock that never goes back: the
// wall clock set back or forward neither keeps the rows or a pause longer nor
// ends them early.
TEST_F(GoogleSheetTest, AWallClockSetBackOrForwardNeitherFreezesNorHurriesTheSheet) {
    const qint64 jitterMs = qint64(GoogleSheet::jitter() * 1000);
    std::atomic<bool> limited = false;
    google.failSheets([&](const httplib::Request& r) { return limited && r.method == "GET" ? 429 : 0; });
    for (const qint64 shift : {-3600, 3600}) {
        GoogleSheet fresh([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        limited = false;
        clock.set(kSaturday);  // the rows hold for 1800 s and the jitter
        awaitTask(fresh.row("AAPL"));
        const size_t read = calls().size();
        // set() changes the wall clock, while advanceTo() lets time pass. If the age came from the
        // wall clock, a shift of -3600 would keep the row an hour longer and +3600 would end its
        // 1800 s at once. Here the full 1800 s and the jitter count from the shift, because no
        // time passed between the read and the shift.
        clock.set(clock.now().addSecs(shift));
        const QDateTime shifted = clock.now();
        clock.advanceTo(shifted.addMSecs(1800 * 1000 + jitterMs - 1));
        awaitTask(fresh.row("AAPL"));
        EXPECT_EQ(calls().size(), read) << shift;
        clock.advanceTo(shifted.addMSecs(1800 * 1000 + jitterMs + 1));
        awaitTask(fresh.row("AAPL"));
        EXPECT_EQ(calls().size(), read + 1) << shift;

        // Rate-limited: a pause of 60 s and the jitter.
        limited = true;
        clock.advance(1800 + 21);
        EXPECT_EQ(caseOf([&] { awaitTask(fresh.prefetch({"AAPL"})); }), MarketError::busy) << shift;
        const size_t paused = calls().size();
        clock.set(clock.now().addSecs(shift));
        const QDateTime blocked = clock.now();
        clock.advanceTo(blocked.addMSecs(60 * 1000 + jitterMs - 1));
        EXPECT_EQ(caseOf([&] { awaitTask(fresh.prefetch({"AAPL"})); }), MarketError::busy) << shift;
        EXPECT_EQ(calls().size(), paused) << shift;
        limited = false;
        clock.advanceTo(blocked.addMSecs(60 * 1000 + jitterMs + 1));
        awaitTask(fresh.prefetch({"AAPL"}));
        EXPECT_EQ(calls().size(), paused + 1) << shift;
    }
}

TEST_F(GoogleSheetTest, FreshnessFollowsMarketHours) {
    const qint64 jitterMs = qint64(GoogleSheet::jitter() * 1000);
    const struct {
        QDateTime start;
        qint64 limitSeconds;
    } cases[] = {{kTrading, 120}, {kSaturday, 1800}};
    for (const auto& c : cases) {
        clock.set(c.start);
        sheet.reset();
        awaitTask(sheet.row("AAPL"));
        const size_t sent = calls().size();
        clock.advanceTo(c.start.addMSecs(c.limitSeconds * 1000 + jitterMs - 1));
        awaitTask(sheet.row("AAPL"));
        EXPECT_EQ(calls().size(), sent) << c.limitSeconds;
        clock.advanceTo(c.start.addMSecs(c.limitSeconds * 1000 + jitterMs + 1));
        awaitTask(sheet.row("AAPL"));
        EXPECT_EQ(calls().size(), sent + 1) << c.limitSeconds;
    }
}

TEST_F(GoogleSheetTest, UnauthorisedIsRetriedOnceWithAFreshToken) {
    awaitTask(sheet.row("AAPL"));
    const size_t grants = google.tokenRequests().size();
    // The fake now refuses the tokens it gave out, and the wait below makes the row old enough to
    // be read again. The read goes out with at-1, gets 401, and is repeated with at-2 from one new
    // grant.
    google.expireAccessTokens();
    clock.advance(1800 + 21);
    EXPECT_EQ(awaitTask(sheet.row("AAPL")).price, 104.0);
    EXPECT_EQ(google.tokenRequests().size(), grants + 1);
    const auto requests = google.sheets.requests();
    EXPECT_EQ(requests[requests.size() - 2].header("Authorization"), "Bearer ya29.at-1");
    EXPECT_EQ(requests.back().header("Authorization"), "Bearer ya29.at-2");

    google.failSheets([](const httplib::Request&) { return 401; });
    clock.advance(1800 + 21);
    // When the fresh token is refused too, the retry is over and the connection counts as lost.
    EXPECT_EQ(caseOf([&] { awaitTask(sheet.row("AAPL")); }), MarketError::googleLost);
}

TEST_F(GoogleSheetTest, MissingSheetIsForgottenAndMadeAgain) {
    for (const int status : {403, 404}) {
        sheet.reset();
        existingSheet("sheet-gone", {"AAPL", "MSFT"});
        google.seedSheet("sheet-elsewhere", {});
        // Fails just the paths that name the stored sheet, so creating a new one still works.
        google.failSheets([status](const httplib::Request& r) {
            return r.path.find("/sheet-gone/") != std::string::npos ? status : 0;
        });
        google.sheets.clear();

        // A lost sheet is no answer about the listing.
        try {
            awaitTask(sheet.row("AAPL"));
            ADD_FAILURE() << status;
        } catch (const GoogleError& e) {
            EXPECT_EQ(e.status(), status);
        }
        EXPECT_FALSE(Prefs::shared().contains("googleSheetID"));
        EXPECT_EQ(storedRows(), QStringList());

        // The failed call sent one request and forgot the sheet but did not make a new one; this
        // second call adds four: create, headings, row and read. MSFT is not carried over to the
        // new sheet.
        EXPECT_EQ(awaitTask(sheet.row("AAPL")).price, 104.0);
        const auto all = calls();
        ASSERT_EQ(all.size(), 5u);
        EXPECT_EQ(all[1], "POST /v4/spreadsheets");
        EXPECT_EQ(all[3], "PUT /v4/spreadsheets/sheet-" + std::to_string(status == 403 ? 1 : 2) +
                              "/values/Kurse!A2:P2?valueInputOption=USER_ENTERED");
        EXPECT_EQ(storedRows(), QStringList{"AAPL"});
    }
}

TEST_F(GoogleSheetTest, FailuresWithoutAStoredSheet) {
    // 403 while creating: nothing to forget.
    google.failSheets([](const httplib::Request&) { return 403; });
    EXPECT_THROW(awaitTask(sheet.row("AAPL")), GoogleError);
    // A creation answer without identifier stores nothing.
    google.failSheets({});
    google.sheets.reply("POST", "/v4/spreadsheets", 200, R"({"properties": {"title": "Vendane Kurse"}})");
    try {
        awaitTask(sheet.row("AAPL"));
        FAIL();
    } catch (const GoogleError& e) {
        EXPECT_EQ(e.kind(), GoogleError::badServerResponse);
    }
    EXPECT_FALSE(Prefs::shared().contains("googleSheetID"));
    // Not signed in: the token's error before any request.
    Keychain::set(std::nullopt, kAccount);
    // The refresh token is already gone, but an access token from the calls above may still be
    // cached; signing out drops it.
    awaitTask(GoogleAuth::signOut());
    google.sheets.clear();
    EXPECT_EQ(caseOf([&] { awaitTask(sheet.row("AAPL")); }), MarketError::noSource);
    EXPECT_EQ(google.sheets.count(), 0u);
}

// A network that answers every address itself with a page of its own (a
// hotel's login) gives a failed fetch: the last rows stay, nothing new is
// cached, no row turns into "no quote".
TEST_F(GoogleSheetTest, AnHtmlPageInsteadOfTheServiceIsAFailure) {
    const QDateTime fetched = clock.now();
    EXPECT_EQ(awaitTask(sheet.row("AAPL")).price, 104.0);
    // Replaces the reads alone. No error status is set, so the content is the sole sign that
    // something is wrong.
    google.sheets.on("GET", "^/v4/spreadsheets.*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>Please log in</body></html>", "text/html");
    });
    clock.advance(1800 + 21);
    try {
        awaitTask(sheet.row("AAPL"));
        ADD_FAILURE() << "the login page was taken as the sheet";
    } catch (const GoogleError& e) {
        EXPECT_EQ(e.kind(), GoogleError::badServerResponse);
    }
    // The rows read before are still the cache, of their own time.
    clock.advanceTo(fetched.addSecs(1));
    // Back at one second after the first read, the row is fresh again. It is returned without a
    // request, so the failed read did not remove it.
    const size_t sent = calls().size();
    EXPECT_EQ(awaitTask(sheet.row("AAPL")).price, 104.0);
    EXPECT_EQ(calls().size(), sent);
}

TEST_F(GoogleSheetTest, PricesStillLoadingAreReadAgainTwice) {
    google.setLoadingReads(1);
    EXPECT_EQ(awaitTask(sheet.row("AAPL")).price, 104.0);
    EXPECT_EQ(sleeps, (std::vector<std::chrono::milliseconds>{60ms, 1500ms}));

    // Never a price: cached without one, and not asked for again while fresh.
    sleeps.clear();
    google.setLoadingReads(10);
    EXPECT_EQ(caseOf([&] { awaitTask(sheet.row("MSFT")); }), MarketError::unsupported);
    // Three reads at most: after the pauses of 1500 and 3000 ms the fetch gives up on the price.
    EXPECT_EQ(sleeps, (std::vector<std::chrono::milliseconds>{60ms, 1500ms, 3000ms}));
    const size_t sent = calls().size();
    // A row without a price is cached like any other: row() reports unsupported from it, and
    // prefetch() is content, both without a request.
    EXPECT_EQ(caseOf([&] { awaitTask(sheet.row("MSFT")); }), MarketError::unsupported);
    EXPECT_NO_THROW(awaitTask(sheet.prefetch({"MSFT", "AAPL"})));
    EXPECT_EQ(calls().size(), sent);
}

TEST_F(GoogleSheetTest, SymbolsWithoutGoogleTickerNeverReachTheService) {
    EXPECT_EQ(caseOf([&] { awaitTask(sheet.row("EURUSD=X")); }), MarketError::unsupported);
    // prefetch() skips such symbols quietly where row() throws. The check comes before the access
    // token is fetched, so the token endpoint sees nothing either.
    EXPECT_NO_THROW(awaitTask(sheet.prefetch({"BTC-USD", "^NOPE", "GC=F"})));
    EXPECT_EQ(google.sheets.count(), 0u);
    EXPECT_EQ(google.oauth.count(), 0u);
}

TEST_F(GoogleSheetTest, SymbolCellsStayLiteralText) {
    // Typed into a cell, =1+1 would turn into 2 and 1E5 into 100000. The symbol read back from
    // column A would then no longer match the one asked for, so the apostrophe is needed in both
    // symbol columns.
    for (const char* s : {"=1+1", "1E5", "@A", "+1"}) google.listings[s] = listing(7, s, "USD");
    awaitTask(sheet.prefetch({"=1+1", "1E5", "@A", "+1"}));
    for (const char* s : {"=1+1", "1E5", "@A", "+1"}) EXPECT_EQ(awaitTask(sheet.row(s)).price, 7.0) << s;
    const QStringList cells = GoogleSheet::line("=1+1", 9);
    EXPECT_EQ(cells[0], "'=1+1");
    EXPECT_EQ(cells[1], "'=1+1");
    EXPECT_EQ(cells[4], "=GOOGLEFINANCE($B9,\"name\")");
    EXPECT_EQ(cells.size(), 16);
}

TEST_F(GoogleSheetTest, StoredIdentifierIsOneEncodedPathSegment) {
    // Unencoded, the slashes would change the path, the question mark would start a query and the
    // hash sign would cut off the rest.
    existingSheet("a/../b?x#y", {"AAPL"});
    EXPECT_THROW(awaitTask(sheet.row("AAPL")), GoogleError);
    ASSERT_FALSE(google.sheets.requests().empty());
    EXPECT_EQ(google.sheets.requests().front().target.rfind("/v4/spreadsheets/a%2F..%2Fb%3Fx%23y/values/Kurse!A2:P2?", 0),
              0u);
    EXPECT_EQ(sheet.sheetURL()->toEncoded(), "https://docs.google.com/spreadsheets/d/a%2F..%2Fb%3Fx%23y");
}

TEST(GoogleSheetCells, ValuesBecomeRows) {
    FakeClock clock(kSaturday);
    // These are local clock readings with a UTC label; parse() has to apply the venue's zone. So
    // 16:00 in New York becomes 20:00 UTC, and 17:30 in Berlin becomes 16:30.
    const double nyClose = serial(QDateTime(QDate(2026, 3, 27), QTime(16, 0), QTimeZone::utc()));
    const double berlin = serial(QDateTime(QDate(2026, 3, 27), QTime(17, 30), QTimeZone::utc()));
    // Venue wall clock relative to now (12:00 UTC, 08:00 in New York).
    const double soon = serial(QDateTime(QDate(2026, 3, 28), QTime(8, 4), QTimeZone::utc()));
    const double later = serial(QDateTime(QDate(2026, 3, 28), QTime(8, 5), QTimeZone::utc()));
    const QJsonObject answer{
        {"range", "Kurse!A2:P12"},
        {"majorDimension", "ROWS"},
        {"values",
         QJsonArray{
             QJsonArray{"AAPL", "AAPL", 190.5, 188, "Apple Inc", "USD", nyClose, 191, 187, 188.5, 5.1e7, 2.9e12, 29.4,
                        6.4, 220, 160},
             QJsonArray{"VOD.L", "LON:VOD", 72.5},  // trailing empty cells left out
             QJsonArray{"BARC.L", "LON:BARC", "#N/A", "#N/A", "Loading...", "GBX"},
             QJsonArray{"NPN.JO", "JSE:NPN", 310000, 300000, "", "ZAC"},
             QJsonArray{"SAP.DE", "ETR:SAP", 180, 178, "SAP SE", "#N/A", berlin},
             QJsonArray{"SOON", "SOON", 1, 1, "x", "USD", soon},
             QJsonArray{"LATER", "LATER", 1, 1, "x", "USD", later},
             QJsonArray{700, "HKG:0700", 400},  // column A taken for a number
             QJsonArray{},
             QJsonArray{"DUP", "DUP", 1},
             QJsonArray{"DUP", "DUP", 2},
         }},
    };
    const GoogleSheet::Rows rows = GoogleSheet::parse(answer);
    // Eleven rows go in. The one with a number as its symbol and the empty one are dropped, and
    // the two DUP rows share a key, which leaves eight.
    EXPECT_EQ(rows.size(), 8u);

    const auto& aapl = rows.at("AAPL");
    EXPECT_EQ(aapl.price, 190.5);
    EXPECT_EQ(aapl.previousClose, 188.0);
    EXPECT_EQ(aapl.name, QStringLiteral("Apple Inc"));
    EXPECT_EQ(aapl.currency, QStringLiteral("USD"));
    EXPECT_EQ(aapl.time, QDateTime(QDate(2026, 3, 27), QTime(20, 0), QTimeZone::utc()));
    EXPECT_EQ(aapl.high, 191.0);
    EXPECT_EQ(aapl.low, 187.0);
    EXPECT_EQ(aapl.open, 188.5);
    EXPECT_EQ(aapl.volume, 5.1e7);
    EXPECT_EQ(aapl.marketCap, 2.9e12);
    EXPECT_EQ(aapl.pe, 29.4);
    EXPECT_EQ(aapl.eps, 6.4);
    EXPECT_EQ(aapl.high52, 220.0);
    EXPECT_EQ(aapl.low52, 160.0);

    const auto& vod = rows.at("VOD.L");
    EXPECT_EQ(vod.price, 72.5);
    EXPECT_FALSE(vod.previousClose || vod.name || vod.currency || vod.time || vod.low52);

    const auto& barc = rows.at("BARC.L");
    // Error texts and "Loading..." are not values, so these fields stay empty while the currency
    // of the same row is kept. GBX and ZAC, the codes for pence and cents, are turned into GBp and
    // ZAc.
    EXPECT_FALSE(barc.price || barc.previousClose || barc.name);
    EXPECT_EQ(barc.currency, QStringLiteral("GBp"));
    EXPECT_EQ(rows.at("NPN.JO").currency, QStringLiteral("ZAc"));
    EXPECT_FALSE(rows.at("NPN.JO").name);

    const auto& sap = rows.at("SAP.DE");
    EXPECT_FALSE(sap.currency);
    EXPECT_EQ(sap.time, QDateTime(QDate(2026, 3, 27), QTime(16, 30), QTimeZone::utc()));  // Berlin, winter time

    EXPECT_TRUE(rows.at("SOON").time);    // 4 minutes ahead: kept
    EXPECT_FALSE(rows.at("LATER").time);  // 5 minutes ahead: dropped ...
    EXPECT_EQ(rows.at("LATER").price, 1.0);  // ... the rest stays
    EXPECT_EQ(rows.at("DUP").price, 2.0);
    EXPECT_FALSE(rows.count("700"));

    // An answer without values, or with something other than an array there, gives no rows and no
    // error.
    EXPECT_TRUE(GoogleSheet::parse(QJsonObject{{"range", "Kurse!A2:P3"}}).empty());
    EXPECT_TRUE(GoogleSheet::parse(QJsonObject{{"values", "x"}}).empty());
}
