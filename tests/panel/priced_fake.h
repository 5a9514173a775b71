#pragma once
// The priced world of priced_store.h held in memory: the fake store with the
// dollar and pound rates, dollars shown, the "main" portfolio active.
#include <gtest/gtest.h>

#include "priced_store.h"
#include "support/fake_store.h"

class PricedFakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Languages::setLang("en");
        store.setRate("USD", 1.25);
        store.setRate("GBP", 0.8);
        store.setActivePortfolio("main");
        store.setDisplayCurrency("USD");
    }
    void TearDown() override { Languages::setLang("en"); }

    void add(const Item& item, const std::optional<Quote>& quote) { store.add(item, quote); }

    FakeStore store;
};
