#include <QJsonArray>
#include <algorithm>
#include <exception>

#include "platform/clock.h"
#include "sources/endpoints.h"
#include "sources/errors.h"
#include "sources/gecko.h"
#include "sources/gecko_wire.h"
#include "sources/instrument_type.h"
#include "sources/net.h"
#include "sources/sym.h"
#include "sources/symbol_info.h"

using namespace Qt::StringLiterals;

namespace {
// A price row this young answers a quote without a request.
constexpr qint64 kFreshMs = 55 * 1000;

QByteArray joinedSorted(const QSet<QString>& values) {
    QStringList sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    QByteArrayList encoded;
    for (const QString& v : sorted) encoded << Endpoint::encode(v);
    return encoded.join(',');
}

bool priced(const QJsonObject& row, const QString& vs) { return Net::number(row, vs).has_value(); }

std::optional<Gecko::PriceRow> cachedRow(const QString& coinId) {
    return Gecko::prices().with([&](const auto& table) -> std::optional<Gecko::PriceRow> {
        const auto it = table.constFind(coinId);
        if (it == table.constEnd()) return std::nullopt;
        return *it;
    });
}

Quote quoteFrom(const QString& symbol, const Gecko::PriceRow& answered, const QString& vs) {
    const QJsonObject& row = answered.row;
    const double price = *Net::number(row, vs);
    double previous = price;
    // A change of -100 % or less leaves no usable earlier price.
    if (const auto change = Net::number(row, vs + QStringLiteral("_24h_change"))) {
        const double factor = 1 + *change / 100;
        if (factor > 0) previous = price / factor;
    }
    const auto info = SymbolInfo::get(symbol);
    const bool metal = Gecko::metals().contains(symbol);
    Quote q{
        price,
        previous,
        vs.toUpper(),
        info ? std::optional(info->name) : std::nullopt,
        {},
        MarketState::open,
        metal ? (info ? info->type : Sym::guessType(symbol)) : QString(InstrumentType::cryptocurrency),
        std::nullopt,
        false,
        answered.receivedMs,
    };
    return q;
}

// Coin id and currency of a crypto pair or metal future.
QCoro::Task<std::pair<QString, QString>> coinOf(QString symbol) {
    if (const auto it = Gecko::metals().constFind(symbol); it != Gecko::metals().constEnd())
        co_return std::pair(*it, QStringLiteral("usd"));
    const Gecko::Pair p = Gecko::parts(symbol);
    auto finding = Gecko::id(p.coin);
    const QString coinId = co_await finding;
    co_return std::pair(coinId, p.vs);
}
}  // namespace

QByteArray Gecko::wire::url(const QByteArray& path) {
    return Endpoint::base(Endpoint::coingecko) + "/api/v3" + path;
}

qint64 Gecko::wire::ageMs(qint64 receivedMs) { return Clock::monotonicMs() - receivedMs; }

const QHash<QString, QString>& Gecko::known() {
    static const QHash<QString, QString> table{
        {u"BTC"_s, u"bitcoin"_s},         {u"ETH"_s, u"ethereum"_s},   {u"SOL"_s, u"solana"_s},
        {u"XRP"_s, u"ripple"_s},          {u"ADA"_s, u"cardano"_s},    {u"DOGE"_s, u"dogecoin"_s},
        {u"BNB"_s, u"binancecoin"_s},     {u"DOT"_s, u"polkadot"_s},   {u"AVAX"_s, u"avalanche-2"_s},
        {u"LTC"_s, u"litecoin"_s},        {u"LINK"_s, u"chainlink"_s}, {u"TRX"_s, u"tron"_s},
        {u"MATIC"_s, u"matic-network"_s}, {u"SHIB"_s, u"shiba-inu"_s}, {u"XLM"_s, u"stellar"_s},
        {u"BCH"_s, u"bitcoin-cash"_s},    {u"USDT"_s, u"tether"_s},    {u"USDC"_s, u"usd-coin"_s},
    };
    return table;
}

const QHash<QString, QString>& Gecko::metals() {
    static const QHash<QString, QString> table{{u"GC=F"_s, u"pax-gold"_s}, {u"SI=F"_s, u"kinesis-silver"_s}};
    return table;
}

// Kept alive past exit: a request may still be running.
Locked<QHash<QString, Gecko::PriceRow>>& Gecko::prices() {
    static auto* box = new Locked<QHash<QString, PriceRow>>();
    return *box;
}

Locked<QHash<QString, Gecko::CoinId>>& Gecko::ids() {
    static auto* box = new Locked<QHash<QString, CoinId>>();
    return *box;
}

Locked<QHash<QString, Gecko::Series>>& Gecko::histories() {
    static auto* box = new Locked<QHash<QString, Series>>();
    return *box;
}

void Gecko::clearCaches() {
    prices().set({});
    ids().set({});
    histories().set({});
}

Gecko::Pair Gecko::parts(const QString& symbol) {
    const QStringList pieces = symbol.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return {QString(), QStringLiteral("usd")};
    return {pieces.first(), pieces.last().toLower()};
}

QCoro::Task<QString> Gecko::id(QString coin) {
    if (const auto it = known().constFind(coin); it != known().constEnd()) co_return *it;
    const auto remembered = ids().with([&](const auto& table) -> std::optional<QString> {
        const auto it = table.constFind(coin);
        if (it == table.constEnd()) return std::nullopt;
        return it->id;
    });
    if (remembered) co_return *remembered;

    auto asking = Net::json(wire::url("/search?query=" + Endpoint::encode(coin)));
    const QJsonValue answer = co_await asking;
    const QList<QJsonObject> coins = Net::objects(answer.toObject(), QStringLiteral("coins"));
    if (coins.isEmpty()) throw MarketError(MarketError::unsupported);
    qsizetype chosen = 0;
    for (qsizetype i = 0; i < coins.size(); ++i) {
        if (coins[i].value(QStringLiteral("symbol")).toString().toUpper() == coin) {
            chosen = i;
            break;
        }
    }
    const QJsonValue id = coins[chosen].value(QStringLiteral("id"));
    if (!id.isString()) throw MarketError(MarketError::unsupported);
    const CoinId found{id.toString(), int(chosen)};
    ids().with([&](auto& table) { table.insert(coin, found); });
    co_return found.id;
}

QCoro::Task<> Gecko::fetch(QSet<QString> coinIds, QSet<QString> currencies) {
    const QByteArray path = "/simple/price?ids=" + joinedSorted(coinIds) +
                            "&vs_currencies=" + joinedSorted(currencies) + "&include_24hr_change=true";
    QJsonValue answer;
    std::optional<MarketError> failure;
    try {
        auto asking = Net::json(wire::url(path));
        answer = co_await asking;
    } catch (const MarketError& e) {
        failure = e;
    }
    if (failure) {
        if (failure->kind() == MarketError::limit) throw MarketError(MarketError::sourceBusy);
        throw *failure;
    }
    const QJsonObject rows = answer.toObject();
    const qint64 now = Clock::monotonicMs();
    prices().with([&](auto& table) {
        for (auto it = rows.constBegin(); it != rows.constEnd(); ++it)
            if (it->isObject()) table.insert(it.key(), PriceRow{now, it->toObject()});
    });
}

QCoro::Task<> Gecko::prefetch(QStringList symbols) {
    QList<std::pair<QString, QString>> wanted;
    for (const QString& symbol : symbols) {
        if (!Sym::isCrypto(symbol) && !metals().contains(symbol)) continue;
        try {
            auto finding = coinOf(symbol);
            std::pair<QString, QString> coin = co_await finding;
            wanted << coin;
        } catch (const std::exception&) {
            // an unresolvable coin is simply not warmed up
        }
    }
    const auto table = prices().get();
    QSet<QString> coinIds, currencies;
    for (const auto& [coinId, vs] : wanted) {
        const auto it = table.constFind(coinId);
        if (it != table.constEnd() && wire::ageMs(it->receivedMs) <= kFreshMs) continue;
        coinIds.insert(coinId);
        currencies.insert(vs);
    }
    if (coinIds.isEmpty()) co_return;
    try {
        auto fetching = fetch(coinIds, currencies);
        co_await fetching;
    } catch (const std::exception&) {
        // the quotes that follow ask for themselves
    }
}

QCoro::Task<Quote> Gecko::quote(QString symbol) {
    auto finding = coinOf(symbol);
    const std::pair<QString, QString> coin = co_await finding;
    const QString coinId = coin.first;
    const QString vs = coin.second;
    const auto before = prices().with([&coinId](const auto& table) -> std::optional<PriceRow> {
        const auto it = table.constFind(coinId);
        if (it == table.constEnd()) return std::nullopt;
        return *it;
    });
    if (before && wire::ageMs(before->receivedMs) <= kFreshMs && priced(before->row, vs))
        co_return quoteFrom(symbol, *before, vs);

    std::optional<MarketError> failure;
    try {
        auto fetching = fetch({coinId}, {vs});
        co_await fetching;
    } catch (const MarketError& e) {
        failure = e;
    }
    if (failure) {
        if (failure->kind() != MarketError::sourceBusy || !before || !priced(before->row, vs)) throw *failure;
        // Rate-limited: an older price of any age stands in.
        const auto row = cachedRow(coinId);
        if (!row || !priced(row->row, vs)) throw MarketError(MarketError::unsupported);
        co_return quoteFrom(symbol, *row, vs);
    }
    const auto row = cachedRow(coinId);
    if (!row || !priced(row->row, vs)) throw MarketError(MarketError::unsupported);
    co_return quoteFrom(symbol, *row, vs);
}
