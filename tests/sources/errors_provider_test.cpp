#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include "platform/prefs.h"
#include "sources/data_provider.h"
#include "sources/errors.h"
#include "support/temp_prefs.h"

TEST(MarketError, EveryCaseHasItsOwnMessage) {
    QSet<QString> messages;
    QSet<MarketError::Case> cases;
    for (int i = 0; i < MarketError::caseCount; ++i) {
        const auto c = MarketError::Case(i);
        EXPECT_FALSE(MarketError::message(c).isEmpty());
        messages.insert(MarketError::message(c));
        cases.insert(c);
        cases.insert(c);
    }
    EXPECT_EQ(messages.size(), MarketError::caseCount);
    EXPECT_EQ(cases.size(), MarketError::caseCount);
    const QSet<MarketError> errors{MarketError::limit, MarketError::limit, MarketError::busy};
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(MarketError(MarketError::limit), MarketError(MarketError::limit));
    EXPECT_FALSE(MarketError(MarketError::limit) == MarketError(MarketError::busy));
    EXPECT_EQ(MarketError::message(MarketError::noKey),
              QString::fromUtf8("No API key yet. Add your key in Settings \u2192 Data source."));
}

// The panels show each message through the translation, keyed by its English
// text: a message without its line in the master file is never translated.
TEST(MarketError, EveryMessageIsALineOfTheMasterFile) {
    QFile file(QStringLiteral(":/i18n/en.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (int i = 0; i < MarketError::caseCount; ++i) {
        const QString message = MarketError::message(MarketError::Case(i));
        EXPECT_TRUE(lines.contains(message)) << message.toStdString();
    }
}

TEST(MarketError, CloneKeepsTheCase) {
    const MarketError e(MarketError::googleLost);
    std::unique_ptr<QException> copy(e.clone());
    try {
        copy->raise();
    } catch (const MarketError& caught) {
        EXPECT_EQ(caught.kind(), MarketError::googleLost);
    }
}

TEST(DataProvider, RawValuesMatchExactly) {
    EXPECT_EQ(Provider::fromRawValue("finnhub"), DataProvider::finnhub);
    EXPECT_EQ(Provider::fromRawValue("eodhd"), DataProvider::eodhd);
    for (const char* other : {"Finnhub", "EODHD", "", "x"}) EXPECT_FALSE(Provider::fromRawValue(other)) << other;
    EXPECT_TRUE(Provider::keyURL(DataProvider::finnhub).toString().endsWith("/dashboard"));
    EXPECT_TRUE(Provider::keyURL(DataProvider::eodhd).toString().endsWith("/cp/settings"));
    const QSet<DataProvider> providers{DataProvider::finnhub, DataProvider::eodhd, DataProvider::finnhub};
    EXPECT_EQ(providers.size(), 2);
}

TEST(DataProvider, CurrentIsFinnhubOnlyForExactText) {
    TempPrefs prefs;
    EXPECT_EQ(Provider::current(), DataProvider::eodhd);
    Prefs::shared().setText("dataProvider", "finnhub");
    EXPECT_EQ(Provider::current(), DataProvider::finnhub);
    Prefs::shared().setText("dataProvider", "Finnhub");
    EXPECT_EQ(Provider::current(), DataProvider::eodhd);
}
