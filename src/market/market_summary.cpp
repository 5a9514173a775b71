#include <exception>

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
QCoro::Task<GoogleSheet::Row> converted(Market::Setup setup, QString symbol, QString alternate,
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
        auto converting = setup.sources.convert(1.0, source, target);
        const auto factor = co_await converting;
        if (!factor) throw MarketError(MarketError::unsupported);
        for (std::optional<double>* v : {&row.price, &row.previousClose, &row.open, &row.high, &row.low, &row.high52,
                                         &row.low52, &row.eps, &row.marketCap})
            if (*v) **v *= *factor;
    }
    if (own) row.name = own->name;
    co_return row;
}
}  // namespace

QCoro::Task<Market::Summary> Market::summary(QString symbol) {
    auto reading = Setup::read();
    const Setup setup = co_await reading;
    // The spreadsheet has no dividends: standing in for a provider that did
    // not answer, it leaves them unknown. A provider that does not know the
    // listing, or whose plan does not include it, has none to give.
    std::exception_ptr providerFailure;
    if (setup.key) {
        try {
            auto asking = setup.withKey(&Finn::summary, &EOD::summary, symbol);
            Summary keyed = co_await asking;
            co_return keyed;
        } catch (const MarketError& e) {
            if (!e.notOffered()) providerFailure = std::current_exception();
        } catch (const std::exception&) {
            providerFailure = std::current_exception();
        }
    }
    // Without a spreadsheet a provider that did not answer is the failure:
    // "no source" would say that none could ever give the figures.
    if (!setup.google()) {
        if (providerFailure) std::rethrow_exception(providerFailure);
        throw MarketError(MarketError::noSource);
    }
    const bool providerFailed = bool(providerFailure);
    const auto fromRow = [providerFailed](const GoogleSheet::Row& row) {
        Summary out = rowSummary(row);
        if (providerFailed) Market::markDividendsUnanswered(out);
        return out;
    };

    std::optional<MarketError> failure;
    try {
        auto rowReading = setup.sources.sheetRow(symbol);
        const GoogleSheet::Row row = co_await rowReading;
        co_return fromRow(row);
    } catch (const MarketError& e) {
        failure = e;
    }
    if (failure->kind() != MarketError::unsupported) throw *failure;
    const auto alternate = setup.sources.alternate(symbol);
    if (!alternate) throw MarketError(MarketError::unsupported);
    auto readingAlternate = setup.sources.sheetRow(*alternate);
    const GoogleSheet::Row row = co_await readingAlternate;
    auto converting = converted(setup, symbol, *alternate, row);
    const GoogleSheet::Row own = co_await converting;
    co_return fromRow(own);
}
