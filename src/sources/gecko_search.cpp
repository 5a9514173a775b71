#include "sources/endpoints.h"
#include "sources/gecko.h"
#include "sources/gecko_wire.h"
#include "sources/instrument_type.h"
#include "sources/net.h"

namespace {
// CoinGecko lists the best matches first; only the top few are offered.
constexpr qsizetype kMaxHits = 3;
}  // namespace

QCoro::Task<QList<SearchResult>> Gecko::search(QString query) {
    // A failed request is thrown: it says nothing about the query.
    auto asking = Net::json(wire::url("/search?query=" + Endpoint::encode(query)));
    const QJsonValue answer = co_await asking;
    const QList<QJsonObject> coins = Net::objects(answer.toObject(), QStringLiteral("coins"));

    QList<SearchResult> hits;
    QSet<QString> seen;
    for (qsizetype rank = 0; rank < std::min(coins.size(), kMaxHits); ++rank) {
        const QJsonObject& coin = coins[rank];
        const QJsonValue symbol = coin.value(QStringLiteral("symbol"));
        const QJsonValue id = coin.value(QStringLiteral("id"));
        if (!symbol.isString() || !id.isString()) continue;
        const QString upper = symbol.toString().toUpper();
        // The first hit of a symbol wins; a later one of the same symbol is
        // neither listed nor remembered.
        if (seen.contains(upper)) continue;
        seen.insert(upper);

        ids().with([&](auto& table) {
            const auto it = table.constFind(upper);
            if (it == table.constEnd() || it->rank >= rank) table.insert(upper, CoinId{id.toString(), int(rank)});
        });
        const QJsonValue name = coin.value(QStringLiteral("name"));
        hits << SearchResult{upper + QStringLiteral("-USD"), name.isString() ? name.toString() : upper,
                             QString(InstrumentType::cryptocurrency), QStringLiteral("CoinGecko")};
    }
    co_return hits;
}
