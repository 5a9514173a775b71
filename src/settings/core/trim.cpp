/*
 * Both trims share one pair of loops and differ only in which characters count as blank.
 */
#include "settings/core/trim.h"

namespace {
template <class Pred>
QString trimWhere(const QString& text, Pred blank) {
    // Text of blanks alone ends with from equal to to, which gives an empty string.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.mid(from, to - from);
}
}  // namespace

QString Trim::spacesAndTabs(const QString& text) {
    return trimWhere(text, [](QChar c) { return c == u' ' || c == u'\t'; });
}

QString Trim::spaces(const QString& text) {
    // The tab is named separately because Unicode files it under control characters, not space
    // separators.
    return trimWhere(text, [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}
