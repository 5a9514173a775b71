#pragma once
// Fonts and the dimmed text colours of the detail page.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace PageStyle {
inline QFont font(int px, QFont::Weight weight = QFont::Normal) {
    QFont f;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}
inline QColor primary(const QWidget* w) { return w->palette().color(QPalette::WindowText); }
inline QColor secondary(const QWidget* w) { return w->palette().color(QPalette::PlaceholderText); }
inline QColor tertiary(const QWidget* w) {
    QColor c = secondary(w);
    c.setAlphaF(0.7f);
    return c;
}
inline QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}
// The text colour of a label.
inline void setTextColor(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}
inline QColor orange() { return QColor(0xff, 0x95, 0x00); }
inline QColor yellow() { return QColor(0xff, 0xcc, 0x00); }
}  // namespace PageStyle
