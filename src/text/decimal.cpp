#include "text/decimal.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// Sign, digits with at most one point (at least one digit), then an optional
// exponent. Nothing else: strtod alone would also take "inf", "nan" and hex.
bool decimalNotation(const QString& s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') ++i;
        return i - start;
    };
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
    qsizetype mantissa = digits();
    if (i < n && s[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
        if (digits() == 0) return false;
    }
    return i == n;
}

// The C locale, whatever LC_NUMERIC the application runs under.
locale_t posixLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

}  // namespace

std::optional<double> parseDecimal(const QString& text) {
    if (!decimalNotation(text)) return std::nullopt;
    const QByteArray ascii = text.toLatin1();
    char* end = nullptr;
    const double value = strtod_l(ascii.constData(), &end, posixLocale());
    if (end != ascii.constData() + ascii.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}
