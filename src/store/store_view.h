#pragma once
// What the views read: the lists, the quotes and rates, the portfolio
// figures and the amounts in the display currency, with one signal naming
// what changed. Store implements it; tests hand the view logic an in-memory
// one.
#include <QFlags>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "records/catalog.h"
#include "records/detail_ref.h"
#include "records/dividend.h"
#include "records/item.h"
#include "records/manual_quote.h"
#include "records/portfolio.h"
#include "records/price_alert.h"
#include "records/quote.h"
#include "sources/data_provider.h"
#include "sources/errors.h"

class StoreView : public QObject {
    Q_OBJECT
public:
    enum class Change {
        items = 0x1,
        indices = 0x2,
        portfolios = 0x4,  // the list or the active one
        hidden = 0x8,
        alerts = 0x10,
        manualQuotes = 0x20,
        quotes = 0x40,
        noQuote = 0x80,
        dividends = 0x100,
        rates = 0x200,
        displayCurrency = 0x400,
        menuBar = 0x800,
        dataSource = 0x1000,  // provider, Google connection, data issue
        loading = 0x2000,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    using QObject::QObject;

    // ---- fixed tables --------------------------------------------------------
    static const QList<CatalogEntry>& defaultIndices();
    static const QList<CatalogEntry>& catalog();
    static const QStringList& currencies();
    static const QList<MarketChoice>& markets();
    // The reference a manual price of a listing of this name follows by default.
    static std::optional<QString> suggestedRef(const QString& name);

    // ---- what the store holds --------------------------------------------------
    virtual const QList<Item>& items() const = 0;
    // The tile bar.
    virtual const QList<Item>& indices() const = 0;
    virtual const QList<Portfolio>& portfolios() const = 0;
    virtual const QList<PriceAlert>& alerts() const = 0;
    virtual const QMap<QString, ManualQuote>& manualQuotes() const = 0;
    // A portfolio id, or "all".
    virtual QString activePortfolio() const = 0;
    // Symbols left out of the portfolio figures.
    virtual const QSet<QString>& hidden() const = 0;
    virtual QString displayCurrency() const = 0;
    virtual const QStringList& menuBarSymbols() const = 0;
    virtual DataProvider dataProvider() const = 0;
    virtual bool googleConnected() const = 0;
    virtual const QHash<QString, Quote>& quotes() const = 0;
    // Symbols the sources do not support and that hold no quote.
    virtual const QSet<QString>& noQuote() const = 0;
    virtual const QHash<QString, Dividend>& dividends() const = 0;
    // Units per euro.
    virtual const QHash<QString, double>& fx() const = 0;
    virtual bool loading() const = 0;
    virtual std::optional<MarketError> dataIssue() const = 0;

    // ---- derived from it ---------------------------------------------------------
    // Units of the currency per euro, minor units as hundredths.
    std::optional<double> rate(const QString& currency) const;
    // An amount in the display currency; nothing while a rate is missing. An
    // amount of the display currency's own base currency needs no rate.
    std::optional<double> toDisplay(double amount, const QString& currency) const;

    QList<Item> favorites() const;
    // Pinned entries first, the order kept otherwise.
    static QList<Item> ordered(const QList<Item>& list);
    // The stored item, else a bare one for the reference.
    Item item(const DetailRef& ref) const;
    // That item with its position in the portfolio set, or removed when empty.
    Item withPosition(const DetailRef& ref, const QString& portfolio, const std::optional<Position>& position) const;

    // In the given portfolio, or the active one; "all" sums every portfolio.
    std::optional<Position> position(const Item& item, const std::optional<QString>& portfolio = std::nullopt) const;
    QList<Item> holdings() const;
    QList<Item> visibleHoldings() const;
    QString activePortfolioName() const;
    // The visible holdings in the display currency.
    double depotValue() const;
    double depotCost() const;
    double depotDayChange() const;
    std::optional<double> depotTotalGain() const;
    std::optional<double> depotDividends() const;
    // What the figures leave out: the currencies (major codes, sorted) whose
    // unknown rate keeps a visible holding with a quote out of every figure,
    // and whether any holding counts at all.
    struct Uncounted {
        QStringList currencies;
        bool anyCounted = false;
        friend bool operator==(const Uncounted&, const Uncounted&) = default;
    };
    Uncounted uncounted() const;
    // A counted holding's dividends are not answered yet: the expected
    // dividends lack its share.
    bool dividendsPending() const;

Q_SIGNALS:
    void changed(StoreView::Changes what);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(StoreView::Changes)

// An amount in a currency of `from` units per euro, in one of `to` units per
// euro; nothing while a rate is missing or not positive.
std::optional<double> convertAt(double amount, std::optional<double> from, std::optional<double> to);
