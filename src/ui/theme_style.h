#pragma once
// Qt's Fusion, drawing every control with one palette per set of colours.
// Fusion caches what it draws under the palette's key, and every widget holds
// a palette of its own: a control made again (a detail or Settings page)
// never found its pixmaps, and Qt keeps each key it was ever given (about
// 200 bytes a control, for as long as the process runs).
#include <QMultiHash>
#include <QPalette>
#include <QProxyStyle>

class ThemeStyle : public QProxyStyle {
public:
    // Sets of colours it keeps a palette for; past them it starts over.
    static constexpr int maxPalettes = 64;

    ThemeStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // The palette kept for the colours of `palette`, in its colour group:
    // equal colours give one cache key.
    QPalette shared(const QPalette& palette) const;

private:
    template <class Draw>
    void drawShared(const QStyleOption* option, Draw draw) const;

    mutable QMultiHash<size_t, QPalette> palettes_;
};
