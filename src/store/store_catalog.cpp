// The store's fixed tables.
#include "store/store.h"

const QList<CatalogEntry>& StoreView::defaultIndices() {
    static const QList<CatalogEntry> table{
        {"^GSPC", "S&P 500"}, {"^NDX", "Nasdaq 100"}, {"^DJI", "Dow Jones"},   {"^GDAXI", "DAX"},
        {"URTH", "MSCI World"}, {"EURUSD=X", "EUR/USD"}, {"GC=F", "Gold"}, {"BTC-USD", "Bitcoin"},
    };
    return table;
}

QList<Item> Store::defaultBar() {
    QList<Item> bar;
    for (const CatalogEntry& e : defaultIndices()) bar.append(Item{e.symbol, e.name, true, false, {}});
    return bar;
}

const QList<CatalogEntry>& StoreView::catalog() {
    static const QList<CatalogEntry> table{
        {"^GSPC", "S&P 500"},
        {"^NDX", "Nasdaq 100"},
        {"^IXIC", "Nasdaq Composite"},
        {"^DJI", "Dow Jones"},
        {"^RUT", "Russell 2000"},
        {"^VIX", "VIX"},
        {"URTH", "MSCI World"},
        {"^GDAXI", "DAX"},
        {"^MDAXI", "MDAX"},
        {"^TECDAX", "TecDAX"},
        {"^STOXX50E", "Euro Stoxx 50"},
        {"^FTSE", "FTSE 100"},
        {"^FCHI", "CAC 40"},
        {"^SSMI", "SMI"},
        {"^ATX", "ATX"},
        {"^N225", "Nikkei 225"},
        {"^HSI", "Hang Seng"},
        {"000001.SS", "Shanghai"},
        {"EURUSD=X", "EUR/USD"},
        {"GBPUSD=X", "GBP/USD"},
        {"USDJPY=X", "USD/JPY"},
        {"USDCHF=X", "USD/CHF"},
        {"EURCHF=X", "EUR/CHF"},
        {"EURGBP=X", "EUR/GBP"},
        {"BTC-USD", "Bitcoin"},
        {"ETH-USD", "Ethereum"},
        {"SOL-USD", "Solana"},
        {"XRP-USD", "XRP"},
        {"GC=F", "Gold"},
        {"SI=F", "Silver"},
        {"BZ=F", "Brent"},
        {"CL=F", "WTI Oil"},
        {"NG=F", "Natural Gas"},
        {"HG=F", "Copper"},
    };
    return table;
}

const QStringList& StoreView::currencies() {
    static const QStringList table{"USD", "EUR", "CHF", "GBP", "JPY", "CAD", "AUD"};
    return table;
}

const QList<MarketChoice>& StoreView::markets() {
    static const QList<MarketChoice> table{
        {"US", {""}},     {"DE", {".DE", ".F"}}, {"GB", {".L"}},  {"FR", {".PA"}},
        {"NL", {".AS"}},  {"IT", {".MI"}},       {"ES", {".MC"}}, {"CH", {".SW"}},
        {"AT", {".VI"}},  {"CA", {".TO"}},       {"JP", {".T"}},
    };
    return table;
}
