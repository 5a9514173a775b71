#include "sources/ecb.h"

#include <QFuture>
#include <QPromise>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <algorithm>
#include <exception>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <utility>

#include "platform/clock.h"
#include "platform/locked.h"
#include "sources/endpoints.h"
#include "sources/errors.h"
#include "sources/net.h"
#include "sources/sym.h"
#include "text/decimal.h"
#include "text/minor_units.h"

namespace {
struct Download {
    qint64 receivedMs = 0;  // when it finished, on Clock::monotonicMs()
    QList<ECB::Day> days;
};

Locked<std::optional<Download>>& cache() {
    static Locked<std::optional<Download>> box;
    return box;
}

// The download under way, which every caller meanwhile shares, and, while a
// round is open, the failure of the round's download.
struct Asking {
    std::optional<QFuture<QList<ECB::Day>>> running;
    int rounds = 0;
    std::exception_ptr failed;
};

Locked<Asking>& asking() {
    static auto* box = new Locked<Asking>();  // kept past exit: a download may still run
    return *box;
}

constexpr qint64 kFreshMs = 3600 * 1000;

const QTimeZone& frankfurt() {
    static const QTimeZone tz("Europe/Berlin");
    return tz;
}

// "AAABBB=X" → (AAA, BBB); "BBB=X" → (USD, BBB). The suffix must be written
// exactly so; the letters before it may be in any case.
std::pair<QString, QString> pair(const QString& symbol) {
    if (!symbol.endsWith(QLatin1String("=X"))) throw MarketError(MarketError::unsupported);
    const QString body = symbol.chopped(2).toUpper();
    if (body.size() == 6) return {body.left(3), body.right(3)};
    if (body.size() == 3) return {QStringLiteral("USD"), body};
    throw MarketError(MarketError::unsupported);
}

// Price of one `from` in `to` on a day, when both are published and the
// divisor is positive.
std::optional<double> cross(const ECB::Day& day, const QString& from, const QString& to) {
    const auto f = day.rates.constFind(from);
    const auto t = day.rates.constFind(to);
    if (f == day.rates.constEnd() || t == day.rates.constEnd() || !(*f > 0)) return std::nullopt;
    return *t / *f;
}

// The day list, or nothing when it cannot be had.
QCoro::Task<std::optional<QList<ECB::Day>>> daysOrNothing() {
    try {
        auto loading = ECB::days();
        QList<ECB::Day> list = co_await loading;
        co_return list;
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}
}  // namespace

QList<ECB::Day> ECB::parse(const QString& xml) {
    // Tag by tag: each <Cube …> tag is read as XML on its own, its attributes
    // in any order, so that one broken tag or a cut costs only what it
    // touches, never the rest of the file.
    QList<Day> out;
    std::optional<Day> day;  // the open day block; none after an unreadable date
    const auto close = [&] {
        if (day) out.append(*day);
        day.reset();
    };
    qsizetype at = 0;
    while ((at = xml.indexOf(QLatin1String("<Cube"), at)) >= 0) {
        const qsizetype end = xml.indexOf(QLatin1Char('>'), at);
        const qsizetype next = xml.indexOf(QLatin1Char('<'), at + 1);
        if (end < 0 || (next >= 0 && next < end)) {  // cut short or broken
            at += 5;
            continue;
        }
        QString tag = xml.mid(at, end - at + 1);
        at = end + 1;
        if (!tag.endsWith(QLatin1String("/>"))) tag.insert(tag.size() - 1, QLatin1Char('/'));
        QXmlStreamReader reader(tag);
        if (!reader.readNextStartElement() || reader.hasError()) continue;
        const QXmlStreamAttributes attributes = reader.attributes();

        if (attributes.hasAttribute(QLatin1String("time"))) {
            close();
            const QDate date = QDate::fromString(attributes.value(QLatin1String("time")).toString(),
                                                 QStringLiteral("yyyy-MM-dd"));
            if (date.isValid()) day = Day{QDateTime(date, QTime(0, 0), frankfurt()), {{QStringLiteral("EUR"), 1.0}}};
        } else if (day && attributes.hasAttribute(QLatin1String("currency"))) {
            const QString code = attributes.value(QLatin1String("currency")).toString();
            const auto rate = parseDecimal(attributes.value(QLatin1String("rate")).toString());
            if (code.size() == 3 && rate) day->rates.insert(code, *rate);
        }
    }
    close();
    std::stable_sort(out.begin(), out.end(), [](const Day& a, const Day& b) { return a.date < b.date; });
    return out;
}

bool ECB::complete(const QString& xml) {
    QXmlStreamReader reader(xml);
    bool root = false;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement) root = true;
    return root && !reader.hasError();
}

QCoro::Task<QList<ECB::Day>> ECB::days() {
    const std::optional<Download> cached = cache().get();
    if (cached && Clock::monotonicMs() - cached->receivedMs < kFreshMs) co_return cached->days;

    // One download at a time: a refresh asks for many rates at once.
    auto promise = std::make_shared<QPromise<QList<Day>>>();
    const auto [joined, failed] =
        asking().with([&](Asking& a) -> std::pair<std::optional<QFuture<QList<Day>>>, std::exception_ptr> {
            if (a.rounds > 0 && a.failed) return {std::nullopt, a.failed};
            if (a.running) return {a.running, nullptr};
            a.running = promise->future();
            return {std::nullopt, nullptr};
        });
    if (failed) std::rethrow_exception(failed);
    if (joined) {
        QFuture<QList<Day>> running = *joined;
        co_return co_await running;
    }

    promise->start();
    std::exception_ptr error;
    QList<Day> list;
    try {
        auto downloading = Net::text(Endpoint::base(Endpoint::ecb) + "/stats/eurofxref/eurofxref-hist-90d.xml");
        const QString text = co_await downloading;
        // A cut answer may still read as a few days: only the whole document counts.
        if (!complete(text)) throw ParseError(QStringLiteral("the reference-rate file is cut short"));
        list = parse(text);
        if (list.isEmpty()) throw ParseError(QStringLiteral("no reference rates in the answer"));
        cache().set(Download{Clock::monotonicMs(), list});
    } catch (...) {
        error = std::current_exception();
    }
    asking().with([&](Asking& a) {
        a.running.reset();
        if (error && a.rounds > 0) a.failed = error;
    });
    if (error)
        promise->setException(error);
    else
        promise->addResult(list);
    promise->finish();
    if (error) std::rethrow_exception(error);
    co_return list;
}

std::shared_ptr<void> ECB::round() {
    asking().with([](Asking& a) { ++a.rounds; });
    return std::shared_ptr<void>(nullptr, [](void*) {
        asking().with([](Asking& a) {
            if (--a.rounds == 0) a.failed = nullptr;
        });
    });
}

QCoro::Task<std::optional<double>> ECB::rate(QString code) {
    auto loading = daysOrNothing();
    const auto list = co_await loading;
    if (!list || list->isEmpty()) co_return std::nullopt;
    const auto& rates = list->constLast().rates;
    const auto it = rates.constFind(code.toUpper());
    if (it == rates.constEnd()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<std::optional<double>> ECB::convert(double amount, QString from, QString to) {
    if (const auto within = MinorUnits::withinBase(amount, from, to)) co_return within;
    const MinorUnits::Unit s = MinorUnits::major(from);
    const MinorUnits::Unit t = MinorUnits::major(to);

    auto loading = daysOrNothing();
    const auto list = co_await loading;
    if (!list || list->isEmpty()) co_return std::nullopt;
    const auto& rates = list->constLast().rates;
    const auto rs = rates.constFind(s.base);
    const auto rt = rates.constFind(t.base);
    if (rs == rates.constEnd() || rt == rates.constEnd() || !(*rs > 0)) co_return std::nullopt;
    co_return (s.factor * amount / *rs) * *rt / t.factor;
}

QCoro::Task<QList<PricePoint>> ECB::history(QString symbol) {
    const auto [from, to] = pair(symbol);
    auto loading = days();
    const QList<Day> list = co_await loading;
    QList<PricePoint> points;
    for (const Day& day : list)
        if (const auto close = cross(day, from, to)) points.append(PricePoint{points.size(), day.date, *close});
    co_return points;
}

QCoro::Task<Quote> ECB::quote(QString symbol) {
    const auto [from, to] = pair(symbol);
    auto loading = days();
    const QList<Day> list = co_await loading;
    if (list.isEmpty()) throw MarketError(MarketError::unsupported);
    const auto price = cross(list.constLast(), from, to);
    if (!price) throw MarketError(MarketError::unsupported);
    double previous = *price;
    if (list.size() >= 2) previous = cross(list.at(list.size() - 2), from, to).value_or(*price);

    Quote q;
    q.price = *price;
    q.previousClose = previous;
    q.currency = to;
    q.name = from + QLatin1Char('/') + to;
    q.closes = {previous, *price};
    q.state = Sym::state(symbol, std::nullopt);
    q.type = QStringLiteral("CURRENCY");
    q.time = std::nullopt;
    q.estimated = false;
    q.receivedMs =
        cache().with([](const std::optional<Download>& d) { return d ? std::optional(d->receivedMs) : std::nullopt; });
    co_return q;
}

void ECB::clearCache() {
    cache().set(std::nullopt);
    asking().with([](Asking& a) { a.failed = nullptr; });
}
