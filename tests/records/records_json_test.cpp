/*
 * Checks how the record types are read from JSON and written back, mostly by sending tables of
 * JSON texts through parse(), the type's fromJson() and toJson(), and compact(). Both directions
 * return an optional: reading gives an empty one for a missing required key or a wrong type,
 * writing gives one for a number that is not finite. The list and map helpers pass the failure of
 * one element on to the whole container, so a caller can tell unreadable data from an empty list.
 * The last two tests leave JSON aside and check the bar kinds and DetailRef.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "platform/dates.h"
#include "records/bar_kind.h"
#include "records/detail_ref.h"
#include "records/item.h"
#include "records/manual_quote.h"
#include "records/portfolio.h"
#include "records/price_alert.h"
#include "records/record_lists.h"

namespace {
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Any JSON value from its text (wrapped, so that plain values parse too).
QJsonValue parse(const char* text) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    // A slip in a test's JSON text gives a null document, and at(0) on its empty array gives an
    // undefined value, which a rejection test could take for the refusal it expects. This check
    // reports the text itself. It is an EXPECT because ASSERT only works in functions that return
    // void.
    EXPECT_FALSE(doc.isNull()) << text;
    return doc.array().at(0);
}

// QJsonObject keeps its keys sorted and the compact format has no whitespace, so a whole record
// can be compared with one literal, whatever order toJson() inserted the keys in.
QString compact(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

Item item(const QString& symbol, QMap<QString, Position> positions = {}) {
    return Item{symbol, symbol + " Inc", true, false, std::move(positions)};
}
}  // namespace

// A missing or null flag falls back to its default: favorite is true, pinned is false. Top-level
// shares count only when positions is missing, null or empty, and they become a "main" position
// only when above zero.
TEST(ItemJson, ReadsCurrentAndLegacyForms) {
    struct Case {
        const char* json;
        bool favorite;
        bool pinned;
        QMap<QString, Position> positions;
    };
    // Shares of 10 with buyPrice 95.5 give {"main", {10, 95.5}}, while 0 and -3 give no position.
    // With 0 shares even the text "ignored" as buyPrice is accepted; next to 10 shares a text
    // there rejects the item, as the next test shows.
    const Case cases[] = {
        {R"({"symbol":"AAPL","name":"Apple"})", true, false, {}},
        {R"({"symbol":"AAPL","name":"Apple","favorite":null,"pinned":null,"positions":null})", true, false, {}},
        {R"({"symbol":"AAPL","name":"Apple","favorite":false,"pinned":true,
             "positions":{"main":{"shares":2,"buyPrice":1.5e2},"B":{"shares":0.25}}})",
         false, true, {{"main", {2, 150}}, {"B", {0.25, std::nullopt}}}},
        // Before portfolios: one top-level holding, now under "main".
        {R"({"symbol":"AAPL","name":"Apple","shares":10,"buyPrice":95.5})", true, false, {{"main", {10, 95.5}}}},
        {R"({"symbol":"AAPL","name":"Apple","shares":5})", true, false, {{"main", {5, std::nullopt}}}},
        {R"({"symbol":"AAPL","name":"Apple","shares":0,"buyPrice":"ignored"})", true, false, {}},
        {R"({"symbol":"AAPL","name":"Apple","shares":-3,"buyPrice":9})", true, false, {}},
        {R"({"symbol":"AAPL","name":"Apple","positions":{},"shares":3})", true, false, {{"main", {3, std::nullopt}}}},
        {R"({"symbol":"AAPL","name":"Apple","positions":null,"shares":3})", true, false, {{"main", {3, std::nullopt}}}},
        // A current form wins over stray legacy keys, whatever they hold.
        {R"({"symbol":"AAPL","name":"Apple","positions":{"x":{"shares":1}},"shares":"7","buyPrice":[]})", true, false,
         {{"x", {1, std::nullopt}}}},
        {R"({"symbol":"AAPL","name":"Apple","unknown":{"a":1}})", true, false, {}},
    };
    for (const Case& c : cases) {
        const std::optional<Item> got = Item::fromJson(parse(c.json));
        ASSERT_TRUE(got) << c.json;
        EXPECT_EQ(got->symbol, "AAPL");
        EXPECT_EQ(got->name, "Apple");
        EXPECT_EQ(got->favorite, c.favorite) << c.json;
        EXPECT_EQ(got->pinned, c.pinned) << c.json;
        EXPECT_EQ(got->positions, c.positions) << c.json;
    }
}

// A wrong type rejects the whole item instead of being replaced by a default. Null is accepted for
// favorite, pinned and positions as a whole, but not for a single position, and a position needs
// its shares: a buyPrice of 3 alone is refused.
TEST(ItemJson, RejectsMissingKeysAndWrongTypes) {
    for (const char* json : {
             R"("AAPL")",
             R"(null)",
             R"({"name":"Apple"})",
             R"({"symbol":"AAPL"})",
             R"({"symbol":"AAPL","name":7})",
             R"({"symbol":"AAPL","name":"Apple","favorite":"yes"})",
             R"({"symbol":"AAPL","name":"Apple","pinned":1})",
             R"({"symbol":"AAPL","name":"Apple","positions":[]})",
             R"({"symbol":"AAPL","name":"Apple","positions":{"main":{"buyPrice":3}}})",
             R"({"symbol":"AAPL","name":"Apple","positions":{"main":{"shares":"3"}}})",
             R"({"symbol":"AAPL","name":"Apple","positions":{"main":{"shares":3,"buyPrice":"1"}}})",
             R"({"symbol":"AAPL","name":"Apple","positions":{"main":null}})",
             R"({"symbol":"AAPL","name":"Apple","shares":"10"})",
             R"({"symbol":"AAPL","name":"Apple","shares":10,"buyPrice":"95"})",
         })
        EXPECT_FALSE(Item::fromJson(parse(json))) << json;
}

// Writing moves a legacy holding under positions, drops unknown keys and spells out the defaults,
// so an item read without flags is written with favorite true and pinned false. A missing buyPrice
// is left out, not written as null.
TEST(ItemJson, WritesTheCurrentFormOnly) {
    struct Case {
        const char* read;
        const char* written;
    };
    const Case cases[] = {
        {R"({"symbol":"SAP.DE","name":"SAP","shares":10,"buyPrice":95.5})",
         R"({"favorite":true,"name":"SAP","pinned":false,"positions":{"main":{"buyPrice":95.5,"shares":10}},"symbol":"SAP.DE"})"},
        {R"({"symbol":"^GDAXI","name":"DAX","favorite":true})",
         R"({"favorite":true,"name":"DAX","pinned":false,"positions":{},"symbol":"^GDAXI"})"},
        {R"({"symbol":"X","name":"Y","pinned":true,"positions":{"p":{"shares":4}},"unknown":1})",
         R"({"favorite":true,"name":"Y","pinned":true,"positions":{"p":{"shares":4}},"symbol":"X"})"},
    };
    for (const Case& c : cases) {
        const std::optional<Item> read = Item::fromJson(parse(c.read));
        ASSERT_TRUE(read) << c.read;
        const std::optional<QJsonObject> written = read->toJson();
        ASSERT_TRUE(written) << c.read;
        EXPECT_EQ(compact(*written), c.written);
        EXPECT_EQ(Item::fromJson(*written), read);
    }
}

TEST(ItemJson, NumbersReadBackToTheSameDouble) {
    // Hard cases for number formatting: 0.1 + 0.2 is 0.30000000000000004 and needs 17 digits,
    // 5e-324 is the smallest positive double, 1.7976931348623157e308 the largest finite one.
    // 9007199254740993 is 2^53 + 1, which no double can hold, so the literal is already rounded to
    // 9007199254740992 before the test begins.
    for (const double v : {0.1 + 0.2, 95.5, 1e-300, 5e-324, 1.7976931348623157e308, -42.125, 1e21, 123456789.123456789,
                           1.0 / 3.0, 9007199254740993.0}) {
        const Item written = item("A", {{"main", {v, -v}}});
        // Goes through the bytes, because handing over the QJsonObject itself would pass the
        // doubles on without ever formatting them.
        const QByteArray text = QJsonDocument(*written.toJson()).toJson();
        const std::optional<Item> back = Item::fromJson(QJsonDocument::fromJson(text).object());
        ASSERT_TRUE(back) << text.constData();
        EXPECT_EQ(back->positions, written.positions) << text.constData();
    }
}

// One position above zero is enough, as with 0 in one portfolio and 3 in another. NaN counts as
// not held, since NaN > 0 is false.
TEST(ItemJson, HeldNeedsMoreThanZeroShares) {
    struct Case {
        QMap<QString, Position> positions;
        bool held;
    };
    const Case cases[] = {
        {{}, false},
        {{{"main", {0, 10}}}, false},
        {{{"main", {-1, std::nullopt}}}, false},
        {{{"main", {notANumber, std::nullopt}}}, false},
        {{{"main", {0.001, std::nullopt}}}, true},
        {{{"main", {0, std::nullopt}}, {"other", {3, std::nullopt}}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(item("A", c.positions).held(), c.held) << c.positions.size();
}

TEST(ItemJson, EqualityAndHashCoverEveryField) {
    const Item a = item("A", {{"main", {1, 2}}});
    Item pinned = a;
    pinned.pinned = true;
    Item noBuyPrice = a;
    noBuyPrice.positions["main"].buyPrice.reset();
    Item zeroBuyPrice = a;
    zeroBuyPrice.positions["main"].buyPrice = 0;
    EXPECT_NE(a, pinned);
    EXPECT_NE(a, noBuyPrice);
    EXPECT_NE(noBuyPrice, zeroBuyPrice);
    EXPECT_EQ(a.id(), "A");
    // Five values go in, a twice, and four stay. QSet drops the second a only if equal items also
    // have equal hashes; the other three stay because they compare unequal.
    const QSet<Item> set{a, a, pinned, noBuyPrice, zeroBuyPrice};
    EXPECT_EQ(set.size(), 4);
}

TEST(PriceAlertJson, ReadsAndWritesTheStoredForm) {
    const QJsonValue stored = parse(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","symbol":"BTC-USD","name":"Bitcoin",
                                        "kind":"move","value":5,"active":false})");
    const std::optional<PriceAlert> a = PriceAlert::fromJson(stored);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    EXPECT_EQ(a->kind, PriceAlert::Kind::move);
    EXPECT_EQ(a->value, 5);
    EXPECT_FALSE(a->active);
    EXPECT_EQ(compact(*a->toJson()),
              R"({"active":false,"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","kind":"move","name":"Bitcoin",)"
              R"("symbol":"BTC-USD","value":5})");

    // A fresh alert gets its own id, written upper case.
    const PriceAlert fresh{.symbol = "AAPL", .name = "Apple", .kind = PriceAlert::Kind::below, .value = 180.25};
    EXPECT_NE(fresh.id, PriceAlert{}.id);
    const QString id = fresh.toJson()->value("id").toString();
    // 32 hex digits and 4 hyphens make 36 characters, so the braces that QUuid::toString() adds by
    // default would show up as 38.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(PriceAlert::fromJson(*fresh.toJson()), fresh);
}

TEST(PriceAlertJson, RejectsBadIdsKindsAndTypes) {
    const QString good = R"({"id":"%1","symbol":"S","name":"N","kind":"%2","value":%3,"active":true})";
    struct Case {
        QString id, kind, value;
        bool readable;
    };
    // Ids are read in either letter case but only in the form with hyphens: braces, missing
    // hyphens, a missing digit, the letter G and a plus sign each reject the alert. Kinds must
    // match exactly, so "Above" fails where "above" is read.
    const Case cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", "above", "1", true},
        {"00000000-0000-0000-0000-000000000000", "below", "-2.5e3", true},
        {"{0F8FAD5B-D9CB-469F-A165-70867728950E}", "above", "1", false},
        {"0F8FAD5BD9CB469FA16570867728950E", "above", "1", false},
        {"0F8FAD5B-D9CB-469F-A165-70867728950", "above", "1", false},
        {"0F8FAD5B-D9CB-469F-A165-70867728950G", "above", "1", false},
        {"0F8FAD5B+D9CB-469F-A165-70867728950E", "above", "1", false},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", "Above", "1", false},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", "rise", "1", false},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", "", "1", false},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", "move", "\"1\"", false},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", "move", "null", false},
    };
    for (const Case& c : cases) {
        const QByteArray json = good.arg(c.id, c.kind, c.value).toUtf8();
        EXPECT_EQ(PriceAlert::fromJson(parse(json)).has_value(), c.readable) << json.constData();
    }
    // Here active is missing. Reading an alert has no default for it, unlike the flags of an item.
    EXPECT_FALSE(PriceAlert::fromJson(parse(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","symbol":"S","name":"N",
                                                 "kind":"above","value":1})")));
}

// The same texts appear as kind in the stored JSON, so renaming one would make alerts saved under
// the old text unreadable.
TEST(PriceAlertJson, KindsKeepTheirOrder) {
    QStringList raw;
    for (PriceAlert::Kind k : PriceAlert::allKinds) raw << PriceAlert::toString(k);
    EXPECT_EQ(raw, QStringList({"above", "below", "move"}));
    EXPECT_EQ(PriceAlert::kindFromString("below"), PriceAlert::Kind::below);
}

TEST(PortfolioJson, ReadsAndWrites) {
    const std::optional<Portfolio> p = Portfolio::fromJson(parse(R"({"id":"main","name":"Main","extra":true})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (Portfolio{"main", "Main"}));
    EXPECT_EQ(compact(*p->toJson()), R"({"id":"main","name":"Main"})");
    for (const char* bad : {R"({"id":"main"})", R"({"name":"Main"})", R"({"id":1,"name":"Main"})", R"([])"})
        EXPECT_FALSE(Portfolio::fromJson(parse(bad))) << bad;
}

// Dates are stored as seconds counted from the start of 2001 in UTC, so 0 is that midnight.
// Optional keys without a value are left out of the written object.
TEST(ManualQuoteJson, ReadsAndWritesDatesAndOptionalKeys) {
    const std::optional<ManualQuote> plain = ManualQuote::fromJson(parse(R"({"price":12.5,"currency":"EUR","date":0})"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->date, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(plain->ref || plain->refPrice || plain->refName);
    EXPECT_EQ(compact(*plain->toJson()), R"({"currency":"EUR","date":0,"price":12.5})");

    const std::optional<ManualQuote> full = ManualQuote::fromJson(parse(
        R"({"price":3,"currency":"GBp","date":757382400.25,"ref":"^FTSE","refPrice":7.5e3,"refName":"FTSE 100","x":0})"));
    ASSERT_TRUE(full);
    // From 2001 to 2025 there are 24 years with 6 leap days, 8766 days of 86400 seconds, which
    // gives 757382400; the .25 is kept as 250 milliseconds.
    EXPECT_EQ(full->date, QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 250), Qt::UTC));
    EXPECT_EQ(full->ref, "^FTSE");
    EXPECT_EQ(full->refPrice, 7500);
    EXPECT_EQ(full->refName, "FTSE 100");
    EXPECT_EQ(compact(*full->toJson()),
              R"({"currency":"GBp","date":757382400.25,"price":3,"ref":"^FTSE","refName":"FTSE 100","refPrice":7500})");

    // Null in ref or refPrice reads like a missing key, and -86400 shows that earlier dates count
    // backwards: one day before the start point is 31 December 2000.
    const std::optional<ManualQuote> nulls =
        ManualQuote::fromJson(parse(R"({"price":1,"currency":"USD","date":-86400,"ref":null,"refPrice":null})"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->date, QDateTime(QDate(2000, 12, 31), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(nulls->ref || nulls->refPrice);

    // The date must be a number within a limited range: 1e13 seconds, about 317,000 years, is
    // refused though it is finite. An optional key may be missing, but a wrong type in it rejects
    // the quote.
    for (const char* bad : {
             R"({"currency":"EUR","date":0})",
             R"({"price":1,"date":0})",
             R"({"price":1,"currency":"EUR"})",
             R"({"price":1,"currency":"EUR","date":"2024-01-01"})",
             R"({"price":1,"currency":"EUR","date":1e300})",
             R"({"price":1,"currency":"EUR","date":1e13})",
             R"({"price":1,"currency":"EUR","date":0,"ref":5})",
             R"({"price":1,"currency":"EUR","date":0,"refPrice":"5"})",
             R"({"price":1,"currency":"EUR","date":0,"refName":false})",
         })
        EXPECT_FALSE(ManualQuote::fromJson(parse(bad))) << bad;
}

// Qt writes a number that is not finite as null. An infinite refPrice would then read back as a
// missing one without a word, so toJson() has to refuse the record before any text is made.
TEST(RecordJson, NonFiniteNumbersAreNeverWritten) {
    const QDateTime now = QDateTime(QDate(2024, 5, 6), QTime(7, 8), Qt::UTC);
    for (const double bad : {infinity, -infinity, notANumber}) {
        EXPECT_FALSE((Position{bad, std::nullopt}.toJson()));
        EXPECT_FALSE((Position{1, bad}.toJson()));
        EXPECT_FALSE(item("A", {{"main", {1, 2}}, {"b", {bad, 2}}}).toJson());
        EXPECT_FALSE((PriceAlert{.symbol = "A", .value = bad}.toJson()));
        EXPECT_FALSE((ManualQuote{bad, "EUR", now, {}, {}, {}}.toJson()));
        EXPECT_FALSE((ManualQuote{1, "EUR", now, "^GDAXI", bad, {}}.toJson()));
        // One such record fails the whole list.
        EXPECT_FALSE(listToJson(QList<Item>{item("A"), item("B", {{"main", {bad, {}}}}), item("C")}));
        EXPECT_FALSE(listToJson(QList<PriceAlert>{PriceAlert{.value = 1}, PriceAlert{.value = bad}}));
        EXPECT_FALSE(mapToJson(QMap<QString, ManualQuote>{{"A", {1, "EUR", now, {}, {}, {}}},
                                                         {"B", {bad, "EUR", now, {}, {}, {}}}}));
    }
    EXPECT_FALSE((ManualQuote{1, "EUR", QDateTime(), {}, {}, {}}.toJson()));
    // A value built in memory cannot smuggle one in on reading either.
    QJsonObject built{{"shares", infinity}};
    EXPECT_FALSE(Position::fromJson(built));
}

TEST(RecordLists, OneBadElementRejectsTheWholeList) {
    const char* goodAlert = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","symbol":"S","name":"N","kind":"above",)"
                            R"("value":1,"active":true})";
    const QByteArray alerts = QByteArray("[") + goodAlert + "," + QByteArray(goodAlert).replace("above", "sideways") + "]";
    EXPECT_FALSE(listFromJson<PriceAlert>(parse(alerts)));
    EXPECT_EQ(listFromJson<PriceAlert>(parse((QByteArray("[") + goodAlert + "]")))->size(), 1);

    EXPECT_FALSE(listFromJson<Item>(parse(R"([{"symbol":"A","name":"A"},{"symbol":"B"}])")));
    EXPECT_FALSE(listFromJson<Item>(parse(R"({"symbol":"A","name":"A"})")));
    EXPECT_FALSE(listFromJson<Item>(parse(R"(null)")));
    // An empty array is a valid list and differs from the empty optional that null or an object
    // gives.
    EXPECT_EQ(listFromJson<Item>(parse(R"([])")), QList<Item>());
    EXPECT_FALSE(listFromJson<Portfolio>(parse(R"([{"id":"main","name":"Main"},null])")));

    // Maps follow the same rule: "B" lacks currency and date, so "A" is lost with it.
    EXPECT_FALSE(mapFromJson<ManualQuote>(parse(R"({"A":{"price":1,"currency":"EUR","date":0},"B":{"price":1}})")));
    EXPECT_FALSE(mapFromJson<ManualQuote>(parse(R"([])")));
    const auto quotes = mapFromJson<ManualQuote>(parse(R"({"A":{"price":1,"currency":"EUR","date":0}})"));
    ASSERT_TRUE(quotes);
    EXPECT_EQ(quotes->keys(), QStringList{"A"});
}

TEST(RecordLists, ListsKeepTheirOrderThroughAWrite) {
    const QList<Item> items{item("Z"), item("A", {{"main", {1, {}}}}), item("M")};
    const std::optional<QJsonArray> written = listToJson(items);
    ASSERT_TRUE(written);
    EXPECT_EQ(listFromJson<Item>(*written), items);
    EXPECT_EQ(listToJson(QList<Portfolio>{}), QJsonArray());
}

TEST(BarKind, IteratesInOrderWithItsTitles) {
    QStringList titles;
    for (BarKind k : BarKinds::allCases) {
        titles << BarKinds::toString(k);
        // The text that fromString() reads doubles as the title, so rewording a title alone breaks
        // this check.
        EXPECT_EQ(BarKinds::title(k), BarKinds::toString(k));
        EXPECT_EQ(BarKinds::fromString(BarKinds::toString(k)), k);
    }
    EXPECT_EQ(titles, QStringList({"Indices", "Currencies", "Crypto", "Commodities"}));
    EXPECT_FALSE(BarKinds::fromString("indices"));
}

TEST(DetailRef, EqualityCoversBothFields) {
    EXPECT_EQ((DetailRef{"A", "B"}), (DetailRef{"A", "B"}));
    EXPECT_NE((DetailRef{"A", "B"}), (DetailRef{"A", "C"}));
    // Three values with one repeated leave two, which needs equal references to have equal hashes.
    EXPECT_EQ((QSet<DetailRef>{{"A", "B"}, {"A", "B"}, {"A", "C"}}).size(), 2);
}
