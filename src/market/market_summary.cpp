#include "market/eod.h"
#include "market/finn.h"
#include "market/market.h"
#include "market/routing.h"
#include "sources/sym.h"
#include "sources/symbol_info.h"

namespace {
Market::Summary rowSummary(const GoogleSheet::Row& row) {
    Market::Summary out{
        {QStringLiteral("summaryDetail"), Market::pack({
                                              {QStringLiteral("open"), row.open},
                                              {QStringLiteral("dayHigh"), row.high},
                                              {QStringLiteral("dayLow"), row.low},
                                              {QStringLiteral("volume"), row.volume},
                                              {QStringLiteral("previousClose"), row.previousClose},
                                              {QStringLiteral("fiftyTwoWeekHigh"), row.high52},
                                              {QStringLiteral("fiftyTwoWeekLow"), row.low52},
                                              {QStringLiteral("marketCap"), row.marketCap},
                                              {QStringLiteral("trailingPE"), row.pe},
                                          })},
        {QStringLiteral("defaultKeyStatistics"), Market::pack({{QStringLiteral("trailingEps"), row.eps}})},
    };
    if (row.name) out.insert(QStringLiteral("price"), QJsonObject{{QStringLiteral("longName"), *row.name}});
    return out;
}

// The alternate listing's row in the asked listing's currency and name.
GoogleSheet::Row converted(const Market::Setup& setup, const QString& symbol, const QString& alternate,
                           GoogleSheet::Row row) {
    QString source;
    if (row.currency) {
        source = *row.currency;
    } else if (const auto info = SymbolInfo::get(alternate); info && !info->currency.isEmpty()) {
        source = info->currency;
    } else {
        source = Sym::guessCurrency(alternate);
    }
    const auto own = SymbolInfo::get(symbol);
    const QString target = own ? own->currency : source;
    if (source != target) {
        const auto factor = setup.sources.convert(1.0, source, target);
        if (!factor) throw MarketError(MarketError::unsupported);
        for (std::optional<double>* v : {&row.price, &row.previousClose, &row.open, &row.high, &row.low, &row.high52,
                                         &row.low52, &row.eps, &row.marketCap})
            if (*v) **v *= *factor;
    }
    if (own) row.name = own->name;
    return row;
}
}  // namespace

Market::Summary Market::summary(const QString& symbol) {
    const Setup setup = Setup::read();
    if (setup.key) {
        try {
            return setup.finnhub() ? Finn::summary(symbol, *setup.key) : EOD::summary(symbol, *setup.key);
        } catch (const std::exception&) {
            // The spreadsheet may still know the listing.
        }
    }
    if (!setup.google()) throw MarketError(MarketError::noSource);

    try {
        return rowSummary(setup.sources.sheetRow(symbol));
    } catch (const MarketError& e) {
        if (e.kind() != MarketError::unsupported) throw;
    }
    const auto alternate = setup.sources.alternate(symbol);
    if (!alternate) throw MarketError(MarketError::unsupported);
    return rowSummary(converted(setup, symbol, *alternate, setup.sources.sheetRow(*alternate)));
}
