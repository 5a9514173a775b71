#include "platform/decimal.h"

#include <QRegularExpression>
#include <cmath>

std::optional<double> parseDecimal(const QString& text) {
    // Anchored as a whole: a plain "$" would also take a final line feed.
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?")));
    if (!decimal.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}
