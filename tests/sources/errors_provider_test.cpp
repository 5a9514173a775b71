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

// A limit that ends within minutes (a plan counted per minute, a short
// Retry-After) says so; one without a named end, or hours away, says the
// day's requests are spent. The wait never changes the case.
TEST(MarketError, ALimitEndingWithinMinutesIsToldAsBrief) {
    using std::chrono::seconds;
    const QString brief = MarketError::passingLimitMessage();
    const QString daily = MarketError::message(MarketError::limit);
    const struct {
        MarketError error;
        QString message;
    } cases[] = {
        {MarketError(MarketError::limit), daily},
        {MarketError(MarketError::limit, seconds(20)), brief},
        {MarketError(MarketError::limit, seconds(0)), brief},
        {MarketError(MarketError::limit, seconds(59 * 60)), brief},
        {MarketError(MarketError::limit, seconds(3600)), daily},
        {MarketError(MarketError::limit, seconds(9 * 3600)), daily},
        {MarketError(MarketError::busy, seconds(20)), MarketError::message(MarketError::busy)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.message) << c.error.retryAfter().value_or(seconds(-1)).count();
        EXPECT_EQ(c.error, MarketError(c.error.kind()));
    }
    EXPECT_NE(brief, daily);
    QFile file(QStringLiteral(":/i18n/en.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).split(u'\n').contains(brief));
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
