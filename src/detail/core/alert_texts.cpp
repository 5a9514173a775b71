/*
 * Puts a price alert into words for its card and turns typed text into a new alert. The kind
 * steers the wording: a move is a plain number whose percent sign sits in the label, while above
 * and below are price levels.
 */
#include "detail/core/alert_texts.h"

#include "text/fmt.h"
#include "text/number_parse.h"
#include "text/translation.h"

QString AlertTexts::kindLabel(PriceAlert::Kind kind) {
    switch (kind) {
    case PriceAlert::Kind::above: return t(QStringLiteral("Price above"));
    case PriceAlert::Kind::below: return t(QStringLiteral("Price below"));
    case PriceAlert::Kind::move: break;
    }
    // Standing after the switch, this also gives a string for a value outside the enum.
    return t(QStringLiteral("Daily move ±%"));
}

QString AlertTexts::description(const PriceAlert& alert, const QString& currency) {
    const QString value = alert.kind == PriceAlert::Kind::move ? Fmt::number(alert.value, 2)
                                                               : Fmt::price(alert.value, currency, false);
    return kindLabel(alert.kind) + u' ' + value;
}

QString AlertTexts::placeholder(PriceAlert::Kind kind, const std::optional<Quote>& quote) {
    if (kind == PriceAlert::Kind::move) return QStringLiteral("5");
    return quote ? Fmt::number(quote->price, 2) : QString();
}

QString AlertTexts::footer() { return t(QStringLiteral("You'll get a notification once when the alert triggers.")); }

std::optional<PriceAlert> AlertTexts::make(const QString& text, PriceAlert::Kind kind, const QString& symbol,
                                           const QString& name) {
    const std::optional<double> value = parseNumber(text);
    // Leaving before the alert is filled means a caller never gets one without a threshold.
    if (!value) return std::nullopt;
    PriceAlert alert;
    alert.symbol = symbol;
    alert.name = name;
    alert.kind = kind;
    alert.value = *value;
    alert.active = true;
    return alert;
}
