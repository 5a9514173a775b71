#include "ui/theme_style.h"

#include <QStyleFactory>
#include <QStyleOption>
#include <utility>

namespace {
size_t coloursOf(const QPalette& p) {
    size_t seed = 0;
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            if (role == QPalette::NoRole) continue;  // what QPalette's == leaves out
            const QBrush& brush = p.brush(QPalette::ColorGroup(group), QPalette::ColorRole(role));
            seed = qHashMulti(seed, quint64(brush.color().rgba64()), int(brush.style()));
        }
    return seed;
}
}  // namespace

ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QPalette ThemeStyle::shared(const QPalette& palette) const {
    const size_t colours = coloursOf(palette);
    QPalette found;
    bool kept = false;
    for (auto it = palettes_.constFind(colours); it != palettes_.cend() && it.key() == colours; ++it)
        if (*it == palette) {
            found = *it;
            kept = true;
            break;
        }
    if (!kept) {
        if (palettes_.size() >= maxPalettes) palettes_.clear();
        found = palette;
        palettes_.insert(colours, found);
    }
    found.setCurrentColorGroup(palette.currentColorGroup());  // keeps the key
    return found;
}

// Qt hands the style options that are its callers' own locals: the palette is
// swapped for the draw and put back.
template <class Draw>
void ThemeStyle::drawShared(const QStyleOption* option, Draw draw) const {
    if (!option) return draw();
    auto* own = const_cast<QStyleOption*>(option);
    QPalette before = std::exchange(own->palette, shared(option->palette));
    draw();
    own->palette = std::move(before);
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    drawShared(option, [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); });
}

void ThemeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    drawShared(option, [&] { QProxyStyle::drawControl(element, option, painter, widget); });
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
    drawShared(option, [&] { QProxyStyle::drawComplexControl(control, option, painter, widget); });
}
