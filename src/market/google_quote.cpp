#include "market/google_quote.h"

#include <QJsonObject>
#include <mutex>

#include "platform/clock.h"
#include "platform/dates.h"
#include "sources/ecb.h"
#include "sources/errors.h"
#include "sources/figi.h"
#include "sources/google_sheet.h"
#include "sources/settings.h"
#include "sources/sym.h"
#include "sources/symbol_info.h"

namespace {
constexpr qint64 kRemembered = 7 * 24 * 3600;

struct Remembered {
    QString alt;  // empty: no alternate was found
    std::optional<QDateTime> date;
};

// The stored map; anything but an object of objects counts as empty.
QJsonObject stored() {
    const auto value = Settings::googleAlternates.stored();
    if (!value || !value->isObject()) return {};
    const QJsonObject map = value->toObject();
    for (const QJsonValue& entry : map)
        if (!entry.isObject()) return {};
    return map;
}

std::optional<Remembered> remembered(const QString& symbol) {
    const QJsonValue entry = stored().value(symbol);
    if (!entry.isObject()) return std::nullopt;
    const QJsonObject o = entry.toObject();
    Remembered r{o.value(QStringLiteral("alt")).toString(), std::nullopt};
    if (const QJsonValue date = o.value(QStringLiteral("date")); date.isDouble())
        r.date = Dates::fromReference(date.toDouble());
    return r;
}

bool fresh(const Remembered& r) { return r.date && r.date->secsTo(Clock::now()) < kRemembered; }

// Read, change one entry, write back: one at a time, so that concurrent
// resolutions of different symbols keep each other's entries.
void remember(const QString& symbol, const QString& alt) {
    static std::mutex writing;
    std::lock_guard lock(writing);
    QJsonObject map = stored();
    map.insert(symbol, QJsonObject{{QStringLiteral("alt"), alt},
                                   {QStringLiteral("date"), Dates::toReference(Clock::now())}});
    Settings::googleAlternates.set(map);
}
}  // namespace

QCoro::Task<Quote> Market::googleDirect(QString symbol) {
    auto reading = GoogleSheet::shared().row(symbol);
    const GoogleSheet::Row row = co_await reading;
    const auto cached = SymbolInfo::get(symbol);
    QString currency;
    if (row.currency) {
        currency = *row.currency;
        if (!cached || cached->currency != currency) {
            SymbolInfo::remember(symbol, cached ? SymbolInfo::Entry{currency, cached->name, cached->type, cached->exchange}
                                                : SymbolInfo::Entry{currency, row.name.value_or(symbol),
                                                                    Sym::guessType(symbol), QString()});
        }
    } else {
        currency = cached && !cached->currency.isEmpty() ? cached->currency : Sym::guessCurrency(symbol);
    }
    Quote q;
    q.price = row.price.value_or(0);  // the spreadsheet source hands out priced rows only
    q.previousClose = row.previousClose.value_or(q.price);
    q.currency = currency;
    if (row.name)
        q.name = row.name;
    else if (cached)
        q.name = cached->name;
    q.state = Sym::state(symbol, row.time);
    q.type = cached ? cached->type : Sym::guessType(symbol);
    q.time = row.time;
    q.estimated = false;
    q.receivedMs = row.receivedMs;
    q.overdue = row.overdue;
    co_return q;
}

QCoro::Task<Quote> Market::googleQuote(QString symbol) {
    // Decided after the handler: GCC 12 mishandles a rethrow or co_return
    // inside one in a coroutine.
    std::optional<MarketError> failure;
    try {
        auto direct = googleDirect(symbol);
        Quote own = co_await direct;
        co_return own;
    } catch (const MarketError& e) {
        failure = e;
    }
    if (failure->kind() != MarketError::unsupported) throw *failure;
    auto resolving = Alt::resolve(symbol, [](const QString& s) { return Market::googleDirect(s); });
    const auto alt = co_await resolving;
    if (!alt) {
        // Only a search that found no other listing says the sheet cannot
        // price the symbol; one that could not be made says nothing about it.
        const auto r = remembered(symbol);
        if (r && fresh(*r)) throw MarketError(MarketError::unsupported);
        throw TransportError(TransportError::other, QStringLiteral("other listings could not be looked up"));
    }
    auto other = googleDirect(*alt);
    Quote q = co_await other;

    const auto cached = SymbolInfo::get(symbol);
    const bool known = cached && !cached->currency.isEmpty();
    const QString target = known                  ? cached->currency
                           : Sym::isISIN(symbol) ? q.currency
                                                  : Sym::guessCurrency(symbol);
    auto convertingPrice = ECB::convert(q.price, q.currency, target);
    const auto price = co_await convertingPrice;
    auto convertingPrevious = ECB::convert(q.previousClose, q.currency, target);
    const auto previous = co_await convertingPrevious;
    if (!price || !previous) {
        // Rates that could not be downloaded say nothing about the listing:
        // their failure is thrown, not "unsupported".
        auto loading = ECB::days();
        co_await loading;
        throw MarketError(MarketError::unsupported);
    }
    if (cached && !known) SymbolInfo::remember(symbol, {target, cached->name, cached->type, cached->exchange});

    q.price = *price;
    q.previousClose = *previous;
    q.currency = target;
    if (cached) q.name = cached->name;
    co_return q;
}

QCoro::Task<std::optional<QString>> Alt::resolve(QString symbol, std::function<QCoro::Task<Quote>(const QString&)> probe) {
    if (const auto r = remembered(symbol); r && fresh(*r)) {
        if (r->alt.isEmpty()) co_return std::nullopt;
        co_return r->alt;
    }
    // OpenFIGI not answering says nothing about other listings: nothing is
    // remembered, the next quote asks again.
    QStringList candidates;
    bool failed = false;
    try {
        auto finding = FIGI::alternates(symbol);
        candidates = co_await finding;
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed) co_return std::nullopt;
    for (const QString& candidate : candidates) {
        enum { works, unknown, troubled } outcome = works;
        try {
            auto probing = probe(candidate);
            co_await probing;
        } catch (const MarketError& e) {
            outcome = e.kind() == MarketError::unsupported ? unknown : troubled;
        } catch (const std::exception&) {
            outcome = troubled;
        }
        if (outcome == unknown) continue;
        // A passing problem must not be remembered as "none".
        if (outcome == troubled) co_return std::nullopt;
        remember(symbol, candidate);
        if (candidate.isEmpty()) co_return std::nullopt;
        co_return candidate;
    }
    remember(symbol, QString());
    co_return std::nullopt;
}

std::optional<QString> Alt::known(const QString& symbol) {
    const auto r = remembered(symbol);
    if (!r || r->alt.isEmpty()) return std::nullopt;
    return r->alt;
}
