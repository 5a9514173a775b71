/*
 * Picks a listing's name, currency, kind and info line from whichever of quote, history, summary
 * and reference has them, and describes the header buttons by icon, label and tint. The functions
 * keep no state; those with several sources try them in a fixed order. summaryValue is the common
 * reader for summary fields and also serves KeyStats::num.
 */
#include "detail/core/listing_facts.h"

#include <QStringList>

#include "text/translation.h"
#include "store/store_view.h"

QString ListingFacts::currency(const std::optional<Quote>& quote, const std::optional<History>& history) {
    // A quote settles the currency alone; the history's metadata is read only when there is no
    // quote.
    if (quote) return quote->currency;
    if (history) {
        const QVariant c = history->meta.value(QStringLiteral("currency"));
        // The type is tested first because QVariant would also convert a number to text.
        if (c.typeId() == QMetaType::QString) return c.toString();
    }
    return {};
}

bool ListingFacts::isTradable(const std::optional<Quote>& quote) {
    // Without a quote the listing counts as tradable; only a quote that says index or currency
    // rules it out.
    return !quote || (quote->type != u"INDEX" && quote->type != u"CURRENCY");
}

std::optional<QJsonValue> ListingFacts::summaryValue(const QJsonObject& summary, const QString& module,
                                                     const QString& field) {
    const QJsonValue section = summary.value(module);
    if (!section.isObject()) return std::nullopt;
    const QJsonObject fields = section.toObject();
    // Tells an absent field from one that holds JSON null: the null is returned as a value, so
    // callers have to check the type.
    if (!fields.contains(field)) return std::nullopt;
    const QJsonValue entry = fields.value(field);
    if (entry.isObject()) {
        const QJsonObject wrapped = entry.toObject();
        // Both 12.5 and {"raw": 12.5} give 12.5, while an object without raw, such as {}, gives
        // none.
        if (!wrapped.contains(QStringLiteral("raw"))) return std::nullopt;
        return wrapped.value(QStringLiteral("raw"));
    }
    return entry;
}

QString ListingFacts::displayName(const QJsonObject& summary, const std::optional<Quote>& quote, const DetailRef& ref) {
    if (const auto longName = summaryValue(summary, QStringLiteral("price"), QStringLiteral("longName"));
        longName && longName->isString())
        return longName->toString();
    if (quote && quote->name) return *quote->name;
    // The reference is handed in with the page, so this name is there before a load has finished.
    return ref.name;
}

std::optional<QString> ListingFacts::instrumentType(const std::optional<Quote>& quote,
                                                    const std::optional<History>& history) {
    QString type;
    if (quote) {
        // When there is a quote its type decides alone: an unlisted type ends in none and the
        // history is not tried.
        type = quote->type;
    } else if (history) {
        const QVariant v = history->meta.value(QStringLiteral("instrumentType"));
        if (v.typeId() != QMetaType::QString) return std::nullopt;
        type = v.toString();
    } else {
        return std::nullopt;
    }
    if (type == u"EQUITY") return t(QStringLiteral("Stock"));
    if (type == u"ETF") return QStringLiteral("ETF");
    if (type == u"INDEX") return QStringLiteral("Index");
    if (type == u"MUTUALFUND") return t(QStringLiteral("Fund"));
    if (type == u"CRYPTOCURRENCY") return t(QStringLiteral("Crypto"));
    if (type == u"CURRENCY") return t(QStringLiteral("Currency"));
    if (type == u"FUTURE") return t(QStringLiteral("Commodity"));
    // An unlisted type gives none instead of the raw code, and metaLine leaves out a kind that is
    // none.
    return std::nullopt;
}

QString ListingFacts::metaLine(const DetailRef& ref, const std::optional<History>& history, const QString& currency,
                               const std::optional<QString>& kind) {
    QStringList parts{ref.symbol};
    if (history) {
        const QVariant exchange = history->meta.value(QStringLiteral("fullExchangeName"));
        if (exchange.typeId() == QMetaType::QString) parts.append(exchange.toString());
    }
    parts.append(currency);
    if (kind) parts.append(*kind);
    // Empty parts go before the join, so no separator is doubled: "ABC", "" and "Stock" become
    // "ABC · Stock".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<Quote> ListingFacts::quoteOf(const StoreView& store, const QString& symbol) {
    const auto it = store.quotes().constFind(symbol);
    if (it == store.quotes().constEnd()) return std::nullopt;
    // Returns a copy, which stays valid when the store's quotes change later.
    return *it;
}

HeaderButtons::Look HeaderButtons::star(bool favorite) {
    // The icon and tint show the present state, while the label names what a click would do. pin
    // follows the same scheme.
    if (favorite) return {QStringLiteral("star-fill"), t(QStringLiteral("Remove from favorites")), Tint::yellow};
    return {QStringLiteral("star-outline"), t(QStringLiteral("Add to favorites")), Tint::secondary};
}

HeaderButtons::Look HeaderButtons::pin(bool pinned) {
    if (pinned) return {QStringLiteral("pin"), t(QStringLiteral("Unpin")), Tint::orange};
    return {QStringLiteral("pin-line"), t(QStringLiteral("Pin")), Tint::secondary};
}

HeaderButtons::Look HeaderButtons::broker(const QString& brokerName) {
    // The broker's name is joined on after translation, so only the verb is looked up.
    return {QStringLiteral("bank"), t(QStringLiteral("Open")) + QLatin1Char(' ') + brokerName,
            Tint::normal};
}

HeaderButtons::Look HeaderButtons::close() {
    // The key hint is added outside the translated text and reads the same in every language.
    return {QStringLiteral("xmark"), t(QStringLiteral("Close")) + QStringLiteral(" (Esc)"), Tint::normal};
}
