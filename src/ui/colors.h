#pragma once
// The rise and fall colours of every change, gain and loss (and a few error
// texts); the same in light and dark appearance.
#include <QColor>

namespace Color {
QColor up();    // sRGB 0.20, 0.78, 0.35
QColor down();  // sRGB 0.95, 0.27, 0.23
}  // namespace Color
