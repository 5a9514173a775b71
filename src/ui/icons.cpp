#include "ui/icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace {
QString path(const QString& name) { return QStringLiteral(":/icons/%1.svg").arg(name); }

// Draws the SVG on demand so the icon stays sharp at whatever size and ratio
// a button asks for.
class TintEngine : public QIconEngine {
public:
    TintEngine(QString name, QColor color) : name_(std::move(name)), color_(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor c = color_;
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.4);
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, Icons::pixmap(name_, rect.size(), c, dpr));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new TintEngine(name_, color_); }

private:
    QString name_;
    QColor color_;
};
}  // namespace

bool Icons::has(const QString& name) { return QFile::exists(path(name)); }

QPixmap Icons::pixmap(const QString& name, QSize size, const QColor& color, qreal dpr) {
    QSvgRenderer svg(path(name));
    if (!svg.isValid() || size.isEmpty()) return {};
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Keep the drawing's own aspect, centred in the square.
    QSizeF drawn = QSizeF(svg.defaultSize()).scaled(QSizeF(size), Qt::KeepAspectRatio);
    QRectF target(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn);
    svg.render(&p, target);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(), QSizeF(size)), color);
    return pm;
}

QIcon Icons::icon(const QString& name, const QColor& color) { return QIcon(new TintEngine(name, color)); }
