#include "shell/theme.h"

#include <QApplication>
#include <QStyleFactory>

#include "platform/gui/portal.h"
#include "shell/core/appearance.h"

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

QPalette Theme::light() {
    QPalette p;
    const QColor window(0xf5, 0xf5, 0xf7), base(0xff, 0xff, 0xff), text(0x1d, 0x1d, 0x1f);
    const QColor accent(0x0a, 0x84, 0xff);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xee, 0xee, 0xf0));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xfb, 0xfb, 0xfd));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x86, 0x86, 0x8b));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::Mid, QColor(0xc7, 0xc7, 0xcc));
    p.setColor(QPalette::Dark, QColor(0xa1, 0xa1, 0xa6));
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xa1, 0xa1, 0xa6));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0xa1, 0xa1, 0xa6));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xa1, 0xa1, 0xa6));
    return p;
}

QPalette Theme::dark() {
    QPalette p;
    const QColor window(0x1e, 0x1e, 0x20), base(0x28, 0x28, 0x2b), text(0xf2, 0xf2, 0xf7);
    const QColor accent(0x0a, 0x84, 0xff);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x32, 0x32, 0x36));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x2c, 0x2c, 0x2e));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x40, 0x9c, 0xff));
    p.setColor(QPalette::Mid, QColor(0x48, 0x48, 0x4a));
    p.setColor(QPalette::Dark, QColor(0x14, 0x14, 0x16));
    p.setColor(QPalette::Light, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x63, 0x63, 0x66));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x63, 0x63, 0x66));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x63, 0x63, 0x66));
    return p;
}

void Theme::install() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    desktopScheme = Portal::colorScheme();
    auto* watcher = new PortalColorScheme(QDBusConnection::sessionBus(), QString::fromLatin1(Portal::service), qApp);
    QObject::connect(watcher, &PortalColorScheme::changed, qApp, [](uint scheme) {
        desktopScheme = scheme;
        applyMode(Appearance::mode());
    });
    Appearance::setBackend(applyMode);
}
