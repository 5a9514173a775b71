/*
 * Drives the store's symbol search against a scripted market. Each test installs an answer with
 * market.search, calls store->search and spins the event loop until searching() turns false, and
 * only then reads results() or searchFailed(). Clearing the query is the exception: its effect is
 * checked right after the call, with no spin. The queries recorded in market.searches() show what
 * reached the source, as opposed to what was typed.
 */
#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>

#include "platform/prefs.h"
#include "store_fixture.h"

namespace {
using StoreSearch = StoreWithoutBar;

SearchResult hit(const QString& symbol, const QString& exchange = {}) {
    return SearchResult{symbol, symbol, "EQUITY", exchange};
}

QStringList symbols(const QList<SearchResult>& list) {
    QStringList out;
    for (const SearchResult& r : list) out << r.symbol;
    return out;
}
}  // namespace

TEST_F(StoreSearch, ABlankQueryClearsAtOnce) {
    market.search([](const QString&) { return QList<SearchResult>{hit("ABC")}; });
    store->search("abc");
    ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
    ASSERT_EQ(store->results().size(), 1);
    // Blank means empty after trimming: a space, a tab and a space count as no query.
    store->search(" \t ");
    EXPECT_TRUE(store->results().isEmpty());
    EXPECT_FALSE(store->searching());
    // Gives a wrongly scheduled search time to reach the market; checked at once, the list would
    // look right even if one were still pending.
    drain(400);
    EXPECT_EQ(market.searches(), QStringList{"abc"});
}

TEST_F(StoreSearch, OnlyTheLastKeystrokeIsSearched) {
    market.search([](const QString& q) { return QList<SearchResult>{hit(q.toUpper())}; });
    store->search("a");
    // Each pause must stay shorter than the store's typing delay, or "a" or "ap" would be sent by
    // itself and appear in searches().
    drain(100);
    store->search("ap");
    drain(100);
    store->search("  app\t");
    // searching() is already true during the typing delay, so the spin below cannot end before the
    // request is made.
    EXPECT_TRUE(store->searching());
    ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
    EXPECT_EQ(market.searches(), QStringList{"app"});
    EXPECT_EQ(symbols(store->results()), QStringList{"APP"});
}

TEST_F(StoreSearch, ASearchOvertakenWhileTheSourceAnswersPublishesNothing) {
    market.search([](const QString& q) {
        if (q == "slow") QThread::msleep(400);
        return QList<SearchResult>{hit(q.toUpper())};
    });
    store->search("slow");
    // "slow" must have reached the market first; otherwise "fast" would merely replace it within
    // the typing delay and no running search would be overtaken.
    ASSERT_TRUE(spinUntil([&] { return market.searches().size() == 1; }));
    store->search("fast");
    ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
    EXPECT_EQ(symbols(store->results()), QStringList{"FAST"});
    drain(500);  // the slow answer arrives and is dropped
    EXPECT_EQ(symbols(store->results()), QStringList{"FAST"});
}

TEST_F(StoreSearch, AFailingSearchShowsNoResults) {
    market.search([](const QString&) -> QList<SearchResult> { throw MarketError(MarketError::limit); });
    store->search("x");
    // The throw must also end the search, or this wait would run out.
    ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
    EXPECT_TRUE(store->results().isEmpty());
}

// What the market layer throws when no source answered is published as a
// failure beside the empty list, never as "nothing found".
TEST_F(StoreSearch, ASearchNoSourceAnsweredIsPublishedAsFailed) {
    const std::function<void()> failures[] = {
        [] { throw TransportError(TransportError::connection, "Connection refused"); },
        [] { throw TransportError(TransportError::server, "HTTP 500"); },
        [] { throw TransportError(TransportError::server, "HTTP 502"); },
        [] { throw ParseError("the service answered with an error"); },
        [] { throw MarketError(MarketError::limit); },
    };
    for (const auto& fail : failures) {
        // The handler captures its own copy of fail; the return after it only satisfies the
        // lambda's result type.
        market.search([fail](const QString&) -> QList<SearchResult> {
            fail();
            return {};
        });
        store->search("amazon");
        ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
        EXPECT_TRUE(store->results().isEmpty());
        EXPECT_TRUE(store->searchFailed());
        // An answer, empty or not, is no failure.
        market.search(
            [](const QString& q) { return q == "amazon" ? QList<SearchResult>{hit("AMZN")} : QList<SearchResult>(); });
        // The trailing space is trimmed, so the handler sees "amazon" and matches; after the
        // failure the same query has to be asked again.
        store->search("amazon ");
        ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
        EXPECT_EQ(symbols(store->results()), QStringList{"AMZN"});
        EXPECT_FALSE(store->searchFailed());
        store->search("zzzz");
        ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
        EXPECT_TRUE(store->results().isEmpty());
        EXPECT_FALSE(store->searchFailed());
    }
    // Clearing the field forgets the failure.
    market.search([](const QString&) -> QList<SearchResult> { throw MarketError(MarketError::limit); });
    store->search("amazon");
    ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
    // Without a failure standing here, the check after clearing would prove nothing.
    ASSERT_TRUE(store->searchFailed());
    store->search("");
    EXPECT_FALSE(store->searchFailed());
}

TEST_F(StoreSearch, ThePreferredMarketComesFirst) {
    market.search([](const QString&) { return QList<SearchResult>{hit("ABC"), hit("ABC.DE"), hit("ABC.F")}; });
    store->setMarket("DE");
    store->search("abc");
    ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
    // The source gave ABC first, yet with DE chosen both ABC.DE and ABC.F move ahead of it,
    // keeping their order. The extra parentheses stop the macro from splitting the list at its
    // commas.
    EXPECT_EQ(symbols(store->results()), (QStringList{"ABC.DE", "ABC.F", "ABC"}));
}

// The suffix decides first, case-sensitively: SAP.de is not in DE. Without a suffix the exchange
// can still exclude a result: XYZ is in US on NASDAQ but not on OTC Markets.
TEST_F(StoreSearch, InMarket) {
    struct Case {
        const char* market;
        SearchResult result;
        bool in;
    };
    const Case cases[] = {
        {"US", hit("XYZ", "NASDAQ"), true},  {"US", hit("XYZ.DE", "XETRA"), false},
        {"US", hit("XYZ", "OTC Markets"), false}, {"JP", hit("7203.T"), true},
        {"JP", hit("RY.TO"), false},         {"GB", hit("VOD.L"), true},
        {"ZZ", hit("XYZ"), true},            {"ZZ", hit("XYZ.L"), false},
        {"DE", hit("SAP.de"), false},
    };
    for (const Case& c : cases) {
        store->setMarket(c.market);
        EXPECT_EQ(store->inMarket(c.result), c.in) << c.market << " " << c.result.symbol.toStdString();
    }
}
