#include <QSignalSpy>
#include <gtest/gtest.h>

#include "failing_search.h"
#include "panel/core/manual_price_form.h"
#include "panel/core/view_state.h"
#include "text/number_parse.h"
#include "priced_store.h"

namespace {
class ManualPriceFormTest : public PricedStoreTest {
protected:
    void SetUp() override {
        PricedStoreTest::SetUp();
        add(fav("PRIV", "Private Holding"), std::nullopt);
        view = std::make_unique<ViewState>(*store);
        view->setManualEdit(QStringLiteral("PRIV"));
    }
    void TearDown() override {
        view.reset();
        PricedStoreTest::TearDown();
    }
    const Item& item() const { return store->items()[0]; }

    size_t searches() const { return env.eodhd.searches(); }

    std::unique_ptr<ViewState> view;
};
}  // namespace

TEST_F(ManualPriceFormTest, OpensOnTheSuggestedReferenceOrNone) {
    ManualPriceForm plain(*store, *view, item());
    EXPECT_EQ(plain.ref(), std::nullopt);
    EXPECT_EQ(plain.priceText(), "");
    EXPECT_EQ(plain.choiceIndex(), 0);
    EXPECT_EQ(plain.choices().size(), 8);
    EXPECT_EQ(plain.choices().last().label, QString::fromUtf8("Other value…"));
    EXPECT_TRUE(plain.choices().last().separatorBefore);
    EXPECT_FALSE(plain.removable());
    EXPECT_EQ(plain.currency(), "USD");

    ManualPriceForm gold(*store, *view, fav("XAU.BAR", "Physical GOLD bar"));
    EXPECT_EQ(gold.ref(), "GC=F");
    EXPECT_EQ(gold.choices()[gold.choiceIndex()].label, "Gold");
}

TEST_F(ManualPriceFormTest, SaveNeedsAPriceAboveZeroAndAChosenReference) {
    ManualPriceForm form(*store, *view, item());
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case c : {Case{"", false}, Case{"0", false}, Case{"-3", false}, Case{"abc", false}, Case{"12,5", true},
                         Case{" 12.5 ", true}}) {
        form.setPriceText(c.text);
        EXPECT_EQ(form.canSave(), c.ok) << c.text;
    }
    form.setRef(ManualPriceForm::searchMarker);
    EXPECT_TRUE(form.searchingRef());
    EXPECT_FALSE(form.canSave());
    form.save();
    EXPECT_TRUE(store->manualQuotes().isEmpty());
}

TEST_F(ManualPriceFormTest, AFixedPriceIsStoredAndCloses) {
    ManualPriceForm form(*store, *view, item());
    QSignalSpy closed(&form, &ManualPriceForm::closed);
    form.setPriceText("12,5");
    form.save();
    ASSERT_TRUE(spinUntil([&] { return closed.size() == 1; }));
    EXPECT_EQ(store->manualQuotes().value("PRIV").price, 12.5);
    EXPECT_EQ(store->manualQuotes().value("PRIV").ref, std::nullopt);
    EXPECT_EQ(view->manualEdit(), std::nullopt);
    EXPECT_TRUE(store->quotes().value("PRIV").estimated);
}

TEST_F(ManualPriceFormTest, APresetReferenceWithAQuote) {
    store->setQuote("^GDAXI", priced(18000, 17900, "USD"));
    ManualPriceForm form(*store, *view, item());
    form.setRef(QStringLiteral("^GDAXI"));
    form.setPriceText("40");
    form.save();
    ASSERT_TRUE(spinUntil([&] { return !form.saving(); }));
    const ManualQuote stored = store->manualQuotes().value("PRIV");
    EXPECT_EQ(stored.ref, "^GDAXI");
    EXPECT_EQ(stored.refPrice, 18000);
    EXPECT_EQ(stored.refName, std::nullopt);
}

TEST_F(ManualPriceFormTest, AReferenceWithoutAQuoteStoresNothingAndSaysSo) {
    ManualPriceForm form(*store, *view, item());
    form.setRef(QStringLiteral("URTH"));  // the fake EODHD has no quote for it
    form.setPriceText("40");
    form.save();
    ASSERT_TRUE(spinUntil([&] { return !form.saving(); }));
    EXPECT_TRUE(form.failed());
    EXPECT_TRUE(store->manualQuotes().isEmpty());
    EXPECT_EQ(view->manualEdit(), "PRIV");

    // Editing the price keeps the line; another reference clears it.
    form.setPriceText("41");
    EXPECT_TRUE(form.failed());
    form.setRef(std::nullopt);
    EXPECT_FALSE(form.failed());
}

TEST_F(ManualPriceFormTest, ASearchedReferenceAfterOneDebouncedSearch) {
    env.eodhd.search("SAP", {{"PRIV", "Private Holding", "EQUITY", "US"}, {"SAP.DE", "SAP SE", "EQUITY", "XETRA"}});
    env.eodhd.quote("SAP.DE", 180, 178);
    ManualPriceForm form(*store, *view, item());
    form.setRef(ManualPriceForm::searchMarker);
    for (const char* typed : {" ", " S ", "SA", "SAP"}) form.setSearchText(typed);
    drain(ManualPriceForm::searchDelayMs / 2);
    EXPECT_EQ(searches(), 0);
    ASSERT_TRUE(spinUntil([&] { return !form.results().isEmpty(); }));
    drain(ManualPriceForm::searchDelayMs + 100);
    EXPECT_EQ(searches(), 1);
    ASSERT_EQ(form.results().size(), 1);  // never the listing itself
    EXPECT_EQ(form.results()[0].symbol, "SAP.DE");

    form.choose(form.results()[0]);
    EXPECT_EQ(form.ref(), "SAP.DE");
    EXPECT_EQ(form.refName(), "SAP SE");
    EXPECT_EQ(form.choices()[form.choiceIndex()].label, "SAP SE");
    EXPECT_TRUE(form.searchText().isEmpty());

    // One character searches nothing.
    form.setRef(ManualPriceForm::searchMarker);
    form.setSearchText("S");
    drain(ManualPriceForm::searchDelayMs + 100);
    EXPECT_EQ(searches(), 1);
    EXPECT_TRUE(form.results().isEmpty());
    form.setRef(QStringLiteral("SAP.DE"));

    form.setPriceText("7");
    form.save();
    ASSERT_TRUE(spinUntil([&] { return !form.saving(); }));
    ASSERT_FALSE(form.failed());
    EXPECT_EQ(store->manualQuotes().value("PRIV").refName, "SAP SE");

    // Opened again: the searched reference is an extra row until a preset is chosen.
    ManualPriceForm again(*store, *view, item());
    EXPECT_EQ(again.choices().size(), 9);
    EXPECT_EQ(again.choices()[7].label, "SAP SE");
    EXPECT_TRUE(again.removable());
    again.setRef(QStringLiteral("GC=F"));
    EXPECT_EQ(again.refName(), std::nullopt);
    EXPECT_EQ(again.choices().size(), 8);
}

TEST_F(ManualPriceFormTest, RemoveAndCancel) {
    awaitTask(store->setManual("PRIV", 5, std::nullopt, std::nullopt));
    {
        ManualPriceForm form(*store, *view, item());
        form.setPriceText("6");
        form.cancel();
        EXPECT_EQ(store->manualQuotes().value("PRIV").price, 5);
        EXPECT_EQ(view->manualEdit(), std::nullopt);
    }
    view->setManualEdit(QStringLiteral("PRIV"));
    ManualPriceForm form(*store, *view, item());
    form.remove();
    EXPECT_TRUE(store->manualQuotes().isEmpty());
    EXPECT_FALSE(store->quotes().contains("PRIV"));
    EXPECT_EQ(view->manualEdit(), std::nullopt);
}

// The reference search says when a source could not answer it and no other
// found anything; one that was answered shows its results, or nothing when
// it found none.
TEST_F(ManualPriceFormTest, AReferenceSearchNoSourceAnsweredSaysSo) {
    env.eodhd.search("SAP", {{"SAP.DE", "SAP SE", "EQUITY", "XETRA"}});
    ManualPriceForm form(*store, *view, item());
    form.setRef(ManualPriceForm::searchMarker);
    const auto search = [&](const char* text) {
        QSignalSpy changes(&form, &ManualPriceForm::changed);
        form.setSearchText(QString::fromLatin1(text));
        // The keystroke's change, then the answer's.
        ASSERT_TRUE(spinUntil([&] { return changes.count() >= 2; }));
    };
    for (const SearchFailure& way : kSearchFailures) {
        SCOPED_TRACE(way.name);
        env.eodhd.failAll(way.status, way.body, way.type);
        search("amazon");
        EXPECT_EQ(form.searchNotice(), kSearchFailed);
        EXPECT_TRUE(form.results().isEmpty());
    }
    // A new text forgets the failure; so does leaving the search.
    form.setSearchText("a");
    EXPECT_EQ(form.searchNotice(), "");
    search("amazon");
    form.setRef(QStringLiteral("GC=F"));
    EXPECT_EQ(form.searchNotice(), "");
    form.setRef(ManualPriceForm::searchMarker);

    env.eodhd.failAll(0, "");
    search("amazon");
    EXPECT_EQ(form.searchNotice(), "");
    EXPECT_TRUE(form.results().isEmpty());
    search("SAP");
    EXPECT_EQ(form.searchNotice(), "");
    EXPECT_EQ(form.results().size(), 1);

    forgetTheKey();
    search("amazon");
    EXPECT_EQ(form.searchNotice(), kSearchFailed);
    Languages::setLang("fr");
    EXPECT_EQ(form.searchNotice(), t(QString::fromLatin1(kSearchFailed)));
    EXPECT_NE(form.searchNotice(), kSearchFailed);
    Languages::setLang("en");

    // The share sources failing beside CoinGecko's empty answer.
    KeylessSources keyless;
    for (const SharesDown& down : kSharesDown) {
        SCOPED_TRACE(down.name);
        keyless.fail(down);
        search("amazon");
        EXPECT_EQ(form.searchNotice(), kSearchFailed);
        EXPECT_TRUE(form.results().isEmpty());
    }
    keyless.fail(kSharesDown[3], true);
    search("amazon");
    EXPECT_EQ(form.searchNotice(), "");
    ASSERT_EQ(form.results().size(), 1);
    EXPECT_EQ(form.results()[0].symbol, "AMZT-USD");
    keyless.answer(false);
    search("amazon");
    EXPECT_EQ(form.searchNotice(), "");
    EXPECT_TRUE(form.results().isEmpty());
}

TEST_F(ManualPriceFormTest, APrefilledPriceReadsBackUnchangedInEveryLanguage) {
    for (double price : {0.0045, 1234.5, 1.0 / 3}) {
        awaitTask(store->setManual("PRIV", price, std::nullopt, std::nullopt));
        for (const char* lang : {"en", "de", "fr", "ar"}) {
            Languages::setLang(lang);
            ManualPriceForm form(*store, *view, item());
            const QString text = form.priceText();
            for (QChar c : text) EXPECT_TRUE((c.isDigit() && c.unicode() < 128) || c == u'.' || c == u',') << lang;
            EXPECT_EQ(parseNumber(text), price) << lang << " " << text.toStdString();
            EXPECT_TRUE(form.canSave()) << lang;
        }
        Languages::setLang("en");
    }
    EXPECT_EQ(ManualPriceForm::fieldNumber(1234.5), "1234.50");
    Languages::setLang("de");
    EXPECT_EQ(ManualPriceForm::fieldNumber(1234.5), "1234,50");
    EXPECT_EQ(ManualPriceForm::fieldNumber(0.0045), "0,0045");

    // Without a quote in the table the stored price is shown.
    store->removeManual("PRIV");
    QMap<QString, ManualQuote> manual;
    manual.insert("PRIV", ManualQuote{7.25, "USD", QDateTime::currentDateTimeUtc(), {}, {}, {}});
    store->setManualQuotes(manual);
    EXPECT_EQ(ManualPriceForm(*store, *view, item()).priceText(), "7,25");
}
