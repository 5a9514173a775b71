#pragma once
// Our own one-colour SVG icons (resources/icons/<name>.svg), tinted with a
// colour at paint time so one file serves light and dark.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace Icons {
// Whether resources/icons/<name>.svg is built in.
bool has(const QString& name);
// The icon drawn in `color` at `size` logical pixels, sharp at the given
// device pixel ratio; an empty pixmap for an unknown name.
QPixmap pixmap(const QString& name, QSize size, const QColor& color, qreal dpr = 1.0);
// An icon for buttons: the same drawing at the screen's ratio, dimmed when
// disabled.
QIcon icon(const QString& name, const QColor& color);
}  // namespace Icons
