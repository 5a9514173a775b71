// The store's fixed tables.
#include "store/store.h"

using namespace Qt::StringLiterals;

// Built on the first call and then shared, so callers get a reference to one unchanging list. Each
// symbol here also stands in catalog() under the same name; a renamed entry has to change in both
// tables.
const QList<CatalogEntry>& StoreView::defaultIndices() {
    static const QList<CatalogEntry> table{
        {u"^GSPC"_s, u"S&P 500"_s}, {u"^NDX"_s, u"Nasdaq 100"_s}, {u"^DJI"_s, u"Dow Jones"_s},
        {u"^GDAXI"_s, u"DAX"_s},    {u"URTH"_s, u"MSCI World"_s}, {u"EURUSD=X"_s, u"EUR/USD"_s},
        {u"GC=F"_s, u"Gold"_s},     {u"BTC-USD"_s, u"Bitcoin"_s},
    };
    return table;
}

// Makes a fresh list on each call, which resetIndices() hands over as the whole bar. The flags
// match those addToBar() gives a tile, so default and added tiles are alike.
QList<Item> Store::defaultBar() {
    QList<Item> bar;
    for (const CatalogEntry& e : defaultIndices()) bar.append(Item{e.symbol, e.name, true, false, {}});
    return bar;
}

// A wider table than defaultIndices(), in a fixed order: indices, currency pairs, crypto, then
// commodities.
const QList<CatalogEntry>& StoreView::catalog() {
    static const QList<CatalogEntry> table{
        {u"^GSPC"_s, u"S&P 500"_s},
        {u"^NDX"_s, u"Nasdaq 100"_s},
        {u"^IXIC"_s, u"Nasdaq Composite"_s},
        {u"^DJI"_s, u"Dow Jones"_s},
        {u"^RUT"_s, u"Russell 2000"_s},
        {u"^VIX"_s, u"VIX"_s},
        {u"URTH"_s, u"MSCI World"_s},
        {u"^GDAXI"_s, u"DAX"_s},
        {u"^MDAXI"_s, u"MDAX"_s},
        {u"^TECDAX"_s, u"TecDAX"_s},
        {u"^STOXX50E"_s, u"Euro Stoxx 50"_s},
        {u"^FTSE"_s, u"FTSE 100"_s},
        {u"^FCHI"_s, u"CAC 40"_s},
        {u"^SSMI"_s, u"SMI"_s},
        {u"^ATX"_s, u"ATX"_s},
        {u"^N225"_s, u"Nikkei 225"_s},
        {u"^HSI"_s, u"Hang Seng"_s},
        {u"000001.SS"_s, u"Shanghai"_s},
        {u"EURUSD=X"_s, u"EUR/USD"_s},
        {u"GBPUSD=X"_s, u"GBP/USD"_s},
        {u"USDJPY=X"_s, u"USD/JPY"_s},
        {u"USDCHF=X"_s, u"USD/CHF"_s},
        {u"EURCHF=X"_s, u"EUR/CHF"_s},
        {u"EURGBP=X"_s, u"EUR/GBP"_s},
        {u"BTC-USD"_s, u"Bitcoin"_s},
        {u"ETH-USD"_s, u"Ethereum"_s},
        {u"SOL-USD"_s, u"Solana"_s},
        {u"XRP-USD"_s, u"XRP"_s},
        {u"GC=F"_s, u"Gold"_s},
        {u"SI=F"_s, u"Silver"_s},
        {u"BZ=F"_s, u"Brent"_s},
        {u"CL=F"_s, u"WTI Oil"_s},
        {u"NG=F"_s, u"Natural Gas"_s},
        {u"HG=F"_s, u"Copper"_s},
    };
    return table;
}

// Three-letter codes in a fixed order, built once like the other tables.
const QStringList& StoreView::currencies() {
    static const QStringList table{u"USD"_s, u"EUR"_s, u"CHF"_s, u"GBP"_s, u"JPY"_s, u"CAD"_s, u"AUD"_s};
    return table;
}

// Pairs a market code with the symbol suffixes of its exchanges; DE has two, .DE and .F.
// StoreImportHost::marketSuffixes() takes the first entry whose code matches, so a code must
// appear once.
const QList<MarketChoice>& StoreView::markets() {
    static const QList<MarketChoice> table{
        {u"US"_s, {u""_s}},    {u"DE"_s, {u".DE"_s, u".F"_s}}, {u"GB"_s, {u".L"_s}},  {u"FR"_s, {u".PA"_s}},
        {u"NL"_s, {u".AS"_s}}, {u"IT"_s, {u".MI"_s}},          {u"ES"_s, {u".MC"_s}}, {u"CH"_s, {u".SW"_s}},
        {u"AT"_s, {u".VI"_s}}, {u"CA"_s, {u".TO"_s}},          {u"JP"_s, {u".T"_s}},
    };
    return table;
}
