#pragma once
// A settings test's world: fresh preferences and config home, English, the
// light palette, a hot key that registers, and a store over a quiet market
// (no quotes; the data problem a test chooses). Fake EODHD and Finnhub
// services answer a key test by the key they get.
#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/locked.h"
#include "store/market_access.h"
#include "store/store.h"
#include "support/fake_service.h"
#include "support/keyring_lock.h"
#include "support/spin.h"
#include "support/temp_prefs.h"
#include "support/web_pages.h"

// The store's market: answers nothing and reports the problem it is given.
class QuietMarket {
public:
    void setIssue(std::optional<MarketError> e) { issue_->set(e); }
    MarketAccess access() const;

private:
    std::shared_ptr<Locked<std::optional<MarketError>>> issue_ =
        std::make_shared<Locked<std::optional<MarketError>>>();
};

// EODHD and Finnhub answering the AAPL probe by key: "good" works, "bad" is
// refused (401), "plan" is outside the plan (403), "spent" has used up its
// requests (429); the key of a web page gets that page in their place.
// The key that the fake providers answer with `page`.
inline QString pageKey(const WebPage& page) { return QStringLiteral("page %1").arg(page.status); }

class FakeProviders {
public:
    FakeProviders();
    ~FakeProviders();
    FakeService eod;
    FakeService finn;
};

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest();
    ~SettingsTest() override;

    // A store over the quiet market, its first refresh finished.
    std::unique_ptr<Store> makeStore();
    QString configHome() const { return home_.path(); }

    QuietMarket market;

private:
    TempPrefs prefs_;
    QTemporaryDir home_;
    QByteArray previousHome_;
};

// Lays a widget out at `width` as the side panel would, and shows it.
void present(QWidget& w, int width);
// Makes a widget as tall as its content wants at its width.
void fit(QWidget& w);
// Saves a picture of the widget under the build tree for people to look at.
void snapshot(QWidget& w, const QString& name);
// Switches the application between our light and dark palettes.
void useDark(bool dark);
