/*
 * Formats dates with ICU: a skeleton names the wanted fields and the locale decides their order
 * and punctuation. point and quoteTime choose skeleton and locale, then format does the work with
 * a formatter from a cache shared by all callers. An invalid date, or a formatter that cannot be
 * built, gives an empty string.
 */
#include "detail/core/date_text.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <QLocale>
#include <map>
#include <memory>
#include <utility>

#include "platform/locked.h"
#include "text/translation.h"

namespace {
// Both string types hold UTF-16, so the units are taken over without conversion.
icu::UnicodeString u(const QString& s) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), int32_t(s.size()));
}

// Building a formatter costs far more than using one, and the price block
// formats on every pointer move.
std::shared_ptr<const icu::SimpleDateFormat> formatter(const QString& skeleton, const QString& localeId) {
    using Key = std::pair<QString, QString>;
    static Locked<std::map<Key, std::shared_ptr<const icu::SimpleDateFormat>>> cache;
    const Key key{skeleton, localeId};
    if (auto found = cache.with([&](auto& c) {
            auto it = c.find(key);
            return it == c.end() ? nullptr : it->second;
        }))
        return found;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeId.toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // Failures return before the insert below, so a null formatter is never cached and the next
    // call tries again.
    if (U_FAILURE(status)) return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(u(skeleton), status);
    if (U_FAILURE(status)) return nullptr;
    auto made = std::make_shared<const icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    // Building happens between two separate visits to the cache. If another caller stored the same
    // key meanwhile, emplace keeps that entry and this caller uses its own.
    cache.with([&](auto& c) {
        // Bounds the cache at 65 entries. Formatters still in use survive the clear through their
        // shared pointers.
        if (c.size() > 64) c.clear();
        c.emplace(key, made);
    });
    return made;
}
}  // namespace

QString DateText::skeleton(ChartRange range) {
    switch (range) {
    case ChartRange::day: return QStringLiteral("jj:mm");
    case ChartRange::week: return QStringLiteral("EEE d MMM jj:mm");
    case ChartRange::month:
    case ChartRange::year: return QStringLiteral("d MMM yyyy");
    case ChartRange::max: return QStringLiteral("MMM yyyy");
    }
    return QStringLiteral("d MMM yyyy");
}

QString DateText::format(const QDateTime& date, const QString& skeleton, const QString& locale) {
    if (!date.isValid()) return {};
    const auto f = formatter(skeleton, locale);
    if (!f) return {};
    icu::UnicodeString out;
    // UDate also counts milliseconds since the epoch, so no scaling is needed.
    f->format(UDate(date.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString DateText::point(const QDateTime& date, ChartRange range) {
    return format(date, skeleton(range), Languages::numberLocale());
}

QString DateText::quoteTime(const QDateTime& time, const QDateTime& now) {
    const QString system = QLocale::system().name();
    // Both moments go to local time first, since the calendar day depends on the zone.
    const bool today = time.toLocalTime().date() == now.toLocalTime().date();
    return format(time, today ? QStringLiteral("jmm") : QStringLiteral("dMMMjmm"), system);
}
