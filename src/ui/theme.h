#pragma once
// The application's look: Qt's Fusion style with our own light and dark
// palettes. "light" and "dark" are fixed; anything else follows the desktop's
// colour scheme as the xdg-desktop-portal reports it, also when it changes.
#include <QPalette>
#include <QString>
#include <optional>

namespace Theme {
// What the style may keep of drawn controls, in KB: the panel's controls
// take a fraction of it.
inline constexpr int pixmapCacheKb = 1024;

// Sets the style, bounds what it caches and becomes the backend of
// Appearance (shell/core).
void install();

// Whether `mode` means dark for a desktop scheme (0 no preference, 1 dark,
// 2 light; absent without a portal): only "dark", or a desktop that asks for dark.
bool isDark(const QString& mode, std::optional<uint> desktopScheme);

QPalette light();
QPalette dark();
}  // namespace Theme
