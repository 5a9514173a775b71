#include "text/fmt.h"

#include <QLocale>

#include <unicode/dcfmtsym.h>
#include <unicode/numberformatter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "platform/locked.h"
#include "text/translation.h"

namespace Fmt {
namespace {

using icu::number::LocalizedNumberFormatter;
using icu::number::NumberFormatter;
using icu::number::Precision;

// Settings of one formatter; currency empty for a plain number.
using Key = std::tuple<QString, QString, int, bool>;

// Building an ICU formatter costs far more than using one, and rows format
// the same few combinations on every repaint. Formatters are immutable and
// may be shared across threads.
std::shared_ptr<const LocalizedNumberFormatter> formatter(const Key& key) {
    static Locked<std::map<Key, std::shared_ptr<const LocalizedNumberFormatter>>> cache;
    if (auto found = cache.with([&](auto& c) {
            auto it = c.find(key);
            return it == c.end() ? nullptr : it->second;
        }))
        return found;

    const auto& [localeId, currency, digits, grouping] = key;
    auto settings = NumberFormatter::withLocale(icu::Locale(localeId.toUtf8().constData()))
                        .precision(Precision::fixedFraction(digits))
                        .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
    if (!currency.isEmpty()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::CurrencyUnit unit(reinterpret_cast<const char16_t*>(currency.utf16()), status);
        if (U_FAILURE(status)) return nullptr;
        settings = settings.unit(unit);
    }
    auto made = std::make_shared<const LocalizedNumberFormatter>(std::move(settings));
    cache.with([&](auto& c) {
        if (c.size() > 512) c.clear();  // codes come from data; keep it bounded
        c.emplace(key, made);
    });
    return made;
}

QString format(const LocalizedNumberFormatter& f, double value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = f.formatDouble(value, status);
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) return QString::number(value);
    QString out(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    // In a right-to-left text a symbol like "US$" ends in a neutral sign that
    // takes the text's direction and moves to the front ("$US"): a
    // left-to-right mark behind it keeps the symbol as it is written.
    icu::ConstrainedFieldPosition symbol;
    symbol.constrainField(UFIELD_CATEGORY_NUMBER, UNUM_CURRENCY_FIELD);
    if (Languages::rightToLeft(Languages::lang()) && formatted.nextPosition(symbol, status) && U_SUCCESS(status)) {
        const QStringView written = QStringView(out).mid(symbol.getStart(), symbol.getLimit() - symbol.getStart());
        const bool latin = std::any_of(written.begin(), written.end(), [](QChar c) { return c.direction() == QChar::DirL; });
        if (latin && !written.isEmpty() && written.back().direction() != QChar::DirL)
            out.insert(symbol.getLimit(), QChar(0x200E));
    }
    return out;
}

// What a figure that is not finite shows: a broken file or source must
// not reach the screen as "∞" or "NaN".
const QString kNoValue = QStringLiteral("\u2013");

// A negative zero is still zero: without this a signed figure would read
// "+-0.00".
double unsignedZero(double value) { return value == 0 ? 0.0 : value; }

QString plain(double value, int digits, bool grouping) {
    value = unsignedZero(value);
    const auto f = formatter(Key{Languages::numberLocale(), QString(), digits, grouping});
    return f ? format(*f, value) : QString::number(value, 'f', digits);
}

}  // namespace

QString price(double value, const QString& currency, bool withSign) {
    if (!std::isfinite(value)) return kNoValue;
    value = unsignedZero(value);
    const QString sign = withSign && value >= 0 ? QStringLiteral("+") : QString();
    const int digits = value != 0 && std::fabs(value) < 10 ? 3 : 2;
    if (currency.size() == 3 && currency != u"GBp") {
        if (const auto f = formatter(Key{Languages::numberLocale(), currency, digits, true}))
            return sign + format(*f, value);
    }
    QString text = sign + plain(value, digits, true);
    if (!currency.isEmpty()) text += u' ' + currency;
    return text;
}

QString big(double value) {
    struct Step {
        double divisor;
        const char* suffix;
        const char* german;
    };
    static constexpr Step steps[] = {
        {1e12, "T", " Bio."},
        {1e9, "B", " Mrd."},
        {1e6, "M", " Mio."},
        {1e3, "K", " Tsd."},
    };
    if (!std::isfinite(value)) return kNoValue;
    const bool german = Languages::lang() == u"de";
    for (const Step& step : steps) {
        if (std::fabs(value) >= step.divisor)
            return plain(value / step.divisor, 2, true) +
                   QString::fromLatin1(german ? step.german : step.suffix);
    }
    return plain(value, 0, true);
}

QString number(double value, int fractionDigits, bool grouping) {
    if (!std::isfinite(value)) return kNoValue;
    return plain(value, fractionDigits, grouping);
}

namespace {
// A "." number with the language's decimal mark when it is ","; any other
// mark would not be read back.
QString withDecimalMark(QString text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icu::Locale(Languages::numberLocale().toUtf8().constData()), status);
    if (U_SUCCESS(status) &&
        symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol) == icu::UnicodeString(u","))
        text.replace(u'.', u',');
    return text;
}

// The digits of a number written out, from its first one that is not zero.
int significantDigits(const QString& text) {
    int n = 0;
    for (QChar c : text) {
        if (!c.isDigit()) continue;
        if (n > 0 || c != u'0') ++n;
    }
    return n;
}
}  // namespace

QString field(double value, int minFractionDigits) {
    if (!std::isfinite(value)) return {};
    // The shortest fixed form that converts back to the same double.
    QString text = QString::number(unsignedZero(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(u'.');
    const qsizetype digits = point < 0 ? 0 : text.size() - point - 1;
    if (digits < minFractionDigits) {
        if (point < 0) text += u'.';
        text += QString(minFractionDigits - digits, u'0');
    }
    return withDecimalMark(text);
}

QString typed(double value, int fractionDigits) {
    if (!std::isfinite(value)) return {};
    value = unsignedZero(value);
    QString text = QString::number(value, 'f', fractionDigits);
    if (text.toDouble() == value || significantDigits(text) >= 3) return withDecimalMark(text);
    // So few fraction digits would cut a small value down to one or two
    // digits, or to zero: it keeps six significant ones, without the zeros
    // after its last.
    const int exponent = int(std::floor(std::log10(std::abs(value))));
    const int digits = std::clamp(5 - exponent, fractionDigits, 15);
    text = QString::number(value, 'f', digits);
    qsizetype end = text.size();
    const qsizetype keep = text.indexOf(u'.') + 1 + fractionDigits;
    while (end > keep && text[end - 1] == u'0') --end;
    if (text[end - 1] == u'.') --end;
    text.truncate(end);
    return withDecimalMark(text);
}

QString percent(double value) {
    if (!std::isfinite(value)) return kNoValue;
    value = unsignedZero(value);
    const QString sign = value >= 0 ? QStringLiteral("+") : QString();
    const QString mark = Languages::lang() == u"de" ? QStringLiteral(" %") : QStringLiteral("%");
    return sign + plain(value, 2, true) + mark;
}

}  // namespace Fmt
