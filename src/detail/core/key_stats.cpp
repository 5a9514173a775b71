/*
 * Turns the summary's JSON into labelled, formatted rows and a short company text. num and text
 * each read one field and give none when it is missing or of another type; such a field gets no
 * row, so a sparse summary makes the lists shorter instead of leaving blanks. The order of the
 * calls in stats is the order of the rows.
 */
#include "detail/core/key_stats.h"

#include <QStringList>
#include <functional>

#include "detail/core/listing_facts.h"
#include "text/fmt.h"
#include "text/translation.h"

namespace {
const QString kDetail = QStringLiteral("summaryDetail");
const QString kKeyStats = QStringLiteral("defaultKeyStatistics");
const QString kFund = QStringLiteral("fundProfile");
const QString kProfile = QStringLiteral("assetProfile");

QString twoDecimals(double v) { return Fmt::number(v, 2); }
// Takes a fraction: 0.0123 is shown as 1.23 percent. German sets a space before the sign.
QString percent(double v) {
    return Fmt::number(v * 100, 2) + (Languages::lang() == u"de" ? QStringLiteral(" %") : QStringLiteral("%"));
}

// A text field of a module that is a map; none for anything else.
std::optional<QString> text(const QJsonObject& summary, const QString& module, const QString& field) {
    // Read directly and not through summaryValue, so a text wrapped in an object gives none,
    // unlike a wrapped number.
    const QJsonValue section = summary.value(module);
    if (!section.isObject()) return std::nullopt;
    const QJsonValue v = section.toObject().value(field);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}
}  // namespace

std::optional<double> KeyStats::num(const QJsonObject& summary, const QString& module, const QString& field) {
    const std::optional<QJsonValue> v = ListingFacts::summaryValue(summary, module, field);
    // A number sent as a string is not converted and counts as missing.
    if (!v || !v->isDouble()) return std::nullopt;
    return v->toDouble();
}

KeyStats::Lists KeyStats::stats(const QJsonObject& summary, const std::optional<Quote>& quote,
                                const QString& currency) {
    const auto price = [&](double v) { return Fmt::price(v, currency, false); };
    // Only the market cap uses this form with the currency; fund size and the volumes go through
    // big and stay bare numbers.
    const auto bigMoney = [&](double v) { return Fmt::big(v) + u' ' + currency; };
    const auto big = [](double v) { return Fmt::big(v); };
    // Tries the sources in the order written and stops at the first number. A 0 counts as found,
    // because the test is on the optional and not on its value.
    const auto first = [&](std::initializer_list<std::pair<QString, QString>> sources) -> std::optional<double> {
        for (const auto& [module, field] : sources)
            if (const auto v = num(summary, module, field)) return v;
        return std::nullopt;
    };

    Lists lists;
    const auto add = [](QList<Stat>& list, const char* label, std::optional<double> v,
                        const std::function<QString(double)>& format) {
        // Here too a value of 0 gets its row; only a missing one is left out. The label passed in
        // is the English text, looked up for translation at this point.
        if (v) list.append({t(QString::fromUtf8(label)), format(*v)});
    };
    // The summary's figure comes first. The quote is consulted only if that field is absent or not
    // a number.
    std::optional<double> previous = num(summary, kDetail, QStringLiteral("previousClose"));
    if (!previous && quote) previous = quote->previousClose;

    add(lists.main, "Opening price", num(summary, kDetail, QStringLiteral("open")), price);
    add(lists.main, "Prev. close", previous, price);
    add(lists.main, "Day high", num(summary, kDetail, QStringLiteral("dayHigh")), price);
    add(lists.main, "Day low", num(summary, kDetail, QStringLiteral("dayLow")), price);
    add(lists.main, "52W high", num(summary, kDetail, QStringLiteral("fiftyTwoWeekHigh")), price);
    add(lists.main, "52W low", num(summary, kDetail, QStringLiteral("fiftyTwoWeekLow")), price);
    add(lists.main, "Market cap", num(summary, kDetail, QStringLiteral("marketCap")), bigMoney);
    add(lists.main, "P/E", num(summary, kDetail, QStringLiteral("trailingPE")), twoDecimals);
    // dividendYield is preferred, and yield is read only when the former holds no number. Both are
    // fractions, as percent expects.
    add(lists.main, "Div. yield",
        first({{kDetail, QStringLiteral("dividendYield")}, {kDetail, QStringLiteral("yield")}}), percent);
    // Only the wrapped form counts here.
    const QJsonValue ter = summary.value(kFund)[QStringLiteral("feesExpensesInvestment")]
                               [QStringLiteral("annualReportExpenseRatio")][QStringLiteral("raw")];
    // Indexing through a missing or non-object level gives an undefined value instead of failing,
    // so the chain needs no checks on the way and isDouble alone decides whether the row appears.
    // A plain number in place of the wrapped one leaves it out.
    add(lists.main, "TER", ter.isDouble() ? std::optional<double>(ter.toDouble()) : std::nullopt, percent);
    add(lists.main, "Fund size", num(summary, kDetail, QStringLiteral("totalAssets")), big);

    add(lists.extra, "Volume", num(summary, kDetail, QStringLiteral("volume")), big);
    add(lists.extra, "Avg. volume", num(summary, kDetail, QStringLiteral("averageVolume")), big);
    add(lists.extra, "Forward P/E", num(summary, kDetail, QStringLiteral("forwardPE")), twoDecimals);
    add(lists.extra, "EPS", num(summary, kKeyStats, QStringLiteral("trailingEps")), price);
    add(lists.extra, "P/B", num(summary, kKeyStats, QStringLiteral("priceToBook")), twoDecimals);
    add(lists.extra, "Beta", first({{kDetail, QStringLiteral("beta")}, {kKeyStats, QStringLiteral("beta3Year")}}),
        twoDecimals);
    // The text rows are appended by hand because add accepts only numbers.
    if (const auto issuer = text(summary, kFund, QStringLiteral("family")))
        lists.extra.append({t(QStringLiteral("Issuer")), *issuer});
    if (const auto category = text(summary, kFund, QStringLiteral("categoryName")))
        lists.extra.append({t(QStringLiteral("Category")), *category});
    return lists;
}

std::optional<KeyStats::About> KeyStats::about(const QJsonObject& summary) {
    const std::optional<QString> description = text(summary, kProfile, QStringLiteral("longBusinessSummary"));
    if (!description || description->isEmpty()) return std::nullopt;
    QStringList parts;
    // This order is the order in the line. With no industry, sector and country are joined by a
    // single separator, since only fields that exist enter the list.
    for (const char* field : {"sector", "industry", "country"})
        if (const auto v = text(summary, kProfile, QString::fromLatin1(field))) parts.append(*v);
    About about;
    about.description = *description;
    // Left unset without parts, so a caller can tell a missing line from an empty one.
    if (!parts.isEmpty()) about.line = parts.join(QStringLiteral(" · "));
    return about;
}
