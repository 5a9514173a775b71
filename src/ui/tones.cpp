#include "ui/tones.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include "ui/colors.h"
#include "ui/icons.h"

QColor Tone::primary(const QPalette& p, double opacity) {
    QColor c = p.color(QPalette::WindowText);
    c.setAlphaF(float(opacity));
    return c;
}

QColor Tone::accent(const QPalette& p, double opacity) {
    QColor c = p.color(QPalette::Highlight);
    c.setAlphaF(float(opacity));
    return c;
}

QColor Tone::of(Kind kind, const QPalette& p) {
    switch (kind) {
    case Kind::primary: return p.color(QPalette::WindowText);
    case Kind::secondary: return primary(p, 0.55);
    case Kind::tertiary: return primary(p, 0.32);
    case Kind::accent: return p.color(QPalette::Highlight);
    case Kind::up: return Color::up();
    case Kind::down: return Color::down();
    case Kind::orange: return QColor::fromRgbF(1.0f, 0.58f, 0.0f);
    case Kind::yellow: return QColor::fromRgbF(1.0f, 0.78f, 0.0f);
    case Kind::white: return Qt::white;
    }
    return {};
}

QFont Tone::sized(const QFont& base, int px, QFont::Weight weight) {
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

QFont Tone::font(int px, QFont::Weight weight) { return sized(QApplication::font(), px, weight); }

namespace {
// The palette a widget's own colours are derived from: its parent's, so
// that a colour it set itself never feeds back.
QPalette basePalette(const QWidget* w) {
    return w->parentWidget() ? w->parentWidget()->palette() : QApplication::palette();
}
}  // namespace

ToneLabel::ToneLabel(const QString& text, int px, QFont::Weight weight, Tone::Kind tone, QWidget* parent)
    : QLabel(text, parent), tone_(tone) {
    setFont(Tone::font(px, weight));
    setTextFormat(Qt::PlainText);
    apply();
}

void ToneLabel::setTone(Tone::Kind tone) {
    tone_ = tone;
    apply();
}

void ToneLabel::apply() {
    const QColor c = Tone::of(tone_, basePalette(this));
    if (palette().color(QPalette::WindowText) == c) return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

void ToneLabel::setElided(bool on) {
    elided_ = on;
    setWordWrap(false);
    if (on) setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    updateGeometry();
    update();
}

QSize ToneLabel::minimumSizeHint() const {
    if (!elided_) return QLabel::minimumSizeHint();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
}

void ToneLabel::paintEvent(QPaintEvent* event) {
    if (!elided_) {
        const auto selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
        if (wordWrap() && textFormat() == Qt::PlainText && !(textInteractionFlags() & selectable))
            paintWrapped();
        else
            QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    // Like QLabel, a plain text goes the way its own script does.
    p.setLayoutDirection(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    p.setPen(palette().color(QPalette::WindowText));
    const QRect r = contentsRect();
    p.drawText(r, int(alignment()) | Qt::TextSingleLine, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

void ToneLabel::paintWrapped() {
    // Laid out as QLabel measures it (the same breaks, a leading before each
    // line), but each line placed by the layout itself: Qt's own drawing
    // counts a right-to-left line's trailing space and pushes its far end
    // out of the label ("… يعمل Ctrl+Alt+S" lost its "C").
    // Like QLabel, a plain text goes the way its own script does.
    const QRect r = contentsRect();
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const Qt::Alignment align = QStyle::visualAlignment(direction, alignment());
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(direction);
    // A text layout breaks lines only at a line separator, not at "\n".
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font());
    layout.setTextOption(option);
    const qreal leading = fontMetrics().leading();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(r.width());
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    qreal top = r.top();
    if (align & Qt::AlignVCenter) top += (r.height() - height) / 2;
    else if (align & Qt::AlignBottom) top += r.height() - height;
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    layout.draw(&p, QPointF(r.left(), top));
}

void ToneLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) apply();
}

SymbolButton::SymbolButton(const QString& icon, int px, Tone::Kind tone, const QString& tip, QWidget* parent)
    : HoverButton(parent), icon_(icon), tone_(tone) {
    setIconSize(QSize(px, px));
    setTip(tip);
    apply();
}

void SymbolButton::setSymbol(const QString& icon, Tone::Kind tone) {
    if (icon == icon_ && tone == tone_) return;
    icon_ = icon;
    tone_ = tone;
    apply();
}

void SymbolButton::setTip(const QString& tip) {
    setToolTip(tip);
    setAccessibleName(tip);
}

void SymbolButton::apply() {
    setIcon(Icons::icon(icon_, Tone::of(tone_, palette())));
    update();
}

void SymbolButton::changeEvent(QEvent* event) {
    HoverButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) apply();
}

ToneIcon::ToneIcon(const QString& icon, int px, Tone::Kind tone, int boxWidth, QWidget* parent)
    : QWidget(parent), icon_(icon), px_(px), tone_(tone), box_(boxWidth) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToneIcon::setIcon(const QString& icon, Tone::Kind tone) {
    icon_ = icon;
    tone_ = tone;
    update();
}

QSize ToneIcon::sizeHint() const { return {std::max(box_, px_), px_}; }

void ToneIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPixmap pm = Icons::pixmap(icon_, QSize(px_, px_), Tone::of(tone_, palette()), devicePixelRatioF());
    p.drawPixmap(QPoint((width() - px_) / 2, (height() - px_) / 2), pm);
}

HairLine::HairLine(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void HairLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Tone::primary(palette(), 0.1));
}

ToneTextButton::ToneTextButton(const QString& text, int px, Tone::Kind tone, QWidget* parent)
    : HoverButton(text, parent), tone_(tone) {
    setFont(Tone::font(px));
    apply();
}

void ToneTextButton::apply() {
    const QColor c = Tone::of(tone_, basePalette(this));
    if (palette().color(QPalette::WindowText) == c) return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void ToneTextButton::changeEvent(QEvent* event) {
    HoverButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) apply();
}
