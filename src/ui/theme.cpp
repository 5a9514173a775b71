#include "ui/theme.h"

#include <QApplication>
#include <QPixmapCache>

#include "platform/appearance.h"
#include "platform/gui/portal.h"
#include "ui/theme_style.h"

namespace {
std::optional<uint> desktopScheme;

void applyMode(const QString& mode) {
    QApplication::setPalette(Theme::isDark(mode, desktopScheme) ? Theme::dark() : Theme::light());
}
}  // namespace

bool Theme::isDark(const QString& mode, std::optional<uint> scheme) {
    if (mode == QLatin1String("dark")) return true;
    if (mode == QLatin1String("light")) return false;
    return scheme == 1u;
}

namespace {
// The colours one palette is made of.
struct Tones {
    QColor window, base, alternate, text, button, placeholder, link, mid, dark, light, disabled;
};

QPalette palette(const Tones& t) {
    QPalette p;
    p.setColor(QPalette::Window, t.window);
    p.setColor(QPalette::WindowText, t.text);
    p.setColor(QPalette::Base, t.base);
    p.setColor(QPalette::AlternateBase, t.alternate);
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::Button, t.button);
    p.setColor(QPalette::ButtonText, t.text);
    p.setColor(QPalette::ToolTipBase, t.base);
    p.setColor(QPalette::ToolTipText, t.text);
    p.setColor(QPalette::PlaceholderText, t.placeholder);
    p.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, t.link);
    p.setColor(QPalette::Mid, t.mid);
    p.setColor(QPalette::Dark, t.dark);
    p.setColor(QPalette::Light, t.light);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, t.disabled);
    return p;
}
}  // namespace

QPalette Theme::light() {
    return palette({.window = QColor(0xf5, 0xf5, 0xf7),
                    .base = Qt::white,
                    .alternate = QColor(0xee, 0xee, 0xf0),
                    .text = QColor(0x1d, 0x1d, 0x1f),
                    .button = QColor(0xfb, 0xfb, 0xfd),
                    .placeholder = QColor(0x86, 0x86, 0x8b),
                    .link = QColor(0x0a, 0x84, 0xff),
                    .mid = QColor(0xc7, 0xc7, 0xcc),
                    .dark = QColor(0xa1, 0xa1, 0xa6),
                    .light = Qt::white,
                    .disabled = QColor(0xa1, 0xa1, 0xa6)});
}

QPalette Theme::dark() {
    return palette({.window = QColor(0x1e, 0x1e, 0x20),
                    .base = QColor(0x28, 0x28, 0x2b),
                    .alternate = QColor(0x32, 0x32, 0x36),
                    .text = QColor(0xf2, 0xf2, 0xf7),
                    .button = QColor(0x2c, 0x2c, 0x2e),
                    .placeholder = QColor(0x8e, 0x8e, 0x93),
                    .link = QColor(0x40, 0x9c, 0xff),
                    .mid = QColor(0x48, 0x48, 0x4a),
                    .dark = QColor(0x14, 0x14, 0x16),
                    .light = QColor(0x3a, 0x3a, 0x3c),
                    .disabled = QColor(0x63, 0x63, 0x66)});
}

void Theme::install() {
    QApplication::setStyle(new ThemeStyle);
    // Qt's default of 10 MB is far more than the panel's controls take.
    QPixmapCache::setCacheLimit(pixmapCacheKb);
    desktopScheme = Portal::colorScheme();
    auto* watcher = new PortalColorScheme(QDBusConnection::sessionBus(), QString::fromLatin1(Portal::service), qApp);
    QObject::connect(watcher, &PortalColorScheme::changed, qApp, [](uint scheme) {
        desktopScheme = scheme;
        applyMode(Appearance::mode());
    });
    Appearance::setBackend(applyMode);
}
