/*
 * Turns the ten-year price history and the current quote into the figures of the performance
 * tiles. A period's start goes through change together with the price from latest, and figure
 * turns the resulting number into a text and a trend. A missing value travels along as an empty
 * optional and ends as a dash. The functions keep no state, but they rely on the history being
 * sorted from oldest to newest.
 */
#include "detail/core/performance_figures.h"

#include "text/fmt.h"
#include "text/translation.h"

QList<PerformanceFigures::Period> PerformanceFigures::periods(const QDateTime& now, bool expanded) {
    const QDateTime local = now.toLocalTime();
    // An invalid date becomes an empty start, for which change gives no figure, so the tile shows
    // a dash.
    const auto valid = [](const QDateTime& d) { return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt; };
    const QDateTime yearStart = local.date().isValid() ? QDate(local.date().year(), 1, 1).startOfDay() : QDateTime();
    const Period week{t(QStringLiteral("1 week")), valid(local.addDays(-7))};
    const Period month{t(QStringLiteral("1 month")), valid(local.addMonths(-1))};
    const Period halfYear{t(QStringLiteral("6 months")), valid(local.addMonths(-6))};
    const Period ytd{t(QStringLiteral("YTD")), valid(yearStart)};
    const Period year{t(QStringLiteral("1 year")), valid(local.addYears(-1))};
    const Period three{t(QStringLiteral("3 years")), valid(local.addYears(-3))};
    const Period five{t(QStringLiteral("5 years")), valid(local.addYears(-5))};
    const Period ten{t(QStringLiteral("10 years")), valid(local.addYears(-10))};
    if (!expanded) return {month, ytd, year, five};
    return {week, month, halfYear, ytd, year, three, five, ten};
}

std::optional<double> PerformanceFigures::latest(const std::optional<Quote>& quote, const QList<PricePoint>& history) {
    // A price of zero or less is no price: -100 % would be a made-up loss.
    if (quote && quote->price > 0) return quote->price;
    // The last point counts as the newest, which holds only for a history in ascending order.
    if (!history.isEmpty() && history.last().close > 0) return history.last().close;
    return std::nullopt;
}

std::optional<double> PerformanceFigures::change(const QList<PricePoint>& history,
                                                 const std::optional<QDateTime>& start, std::optional<double> last) {
    if (!start || !last || history.isEmpty()) return std::nullopt;
    // A history that begins well after the start cannot cover the period.
    if (history.first().date > start->addSecs(432000)) return std::nullopt;
    // The first point stays the base when the history begins up to five days after the start, for
    // instance after a holiday.
    const PricePoint* base = &history.first();
    // Searching from the newest point backwards makes the first match the latest close on or
    // before the start.
    for (auto it = history.crbegin(); it != history.crend(); ++it) {
        if (it->date <= *start) {
            base = &*it;
            break;
        }
    }
    // Written as a negation so that a NaN close is turned away as well.
    if (!(base->close > 0)) return std::nullopt;
    // With a base close of 80 and a latest price of 100 this gives (100 / 80 - 1) * 100 = 25.
    return (*last / base->close - 1) * 100;
}

PerformanceFigures::Figure PerformanceFigures::figure(std::optional<double> change) {
    if (!change) return {QStringLiteral("–"), Trend::none};
    return {Fmt::percent(*change), *change >= 0 ? Trend::up : Trend::down};
}

QString PerformanceFigures::moreText(bool expanded) {
    return expanded ? t(QStringLiteral("Less")) : t(QStringLiteral("More"));
}

PerformanceFigures::Content PerformanceFigures::content(const DetailState& state) {
    // Loaded history wins over everything else, so an error only shows when there are no points at
    // all.
    if (!state.longHistory.isEmpty()) return Content::tiles;
    return state.extrasDone ? Content::message : Content::loading;
}

QString PerformanceFigures::message(const DetailState& state) {
    return t(state.longError ? state.longError->message() : QStringLiteral("No data available."));
}
