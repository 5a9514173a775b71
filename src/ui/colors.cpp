#include "ui/colors.h"

QColor Color::up() {
    static const QColor c = QColor::fromRgbF(0.20f, 0.78f, 0.35f, 1.0f);
    return c;
}

QColor Color::down() {
    static const QColor c = QColor::fromRgbF(0.95f, 0.27f, 0.23f, 1.0f);
    return c;
}
