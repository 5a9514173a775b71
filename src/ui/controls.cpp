#include "ui/controls.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "ui/icons.h"

ToneLabel* Page::note(const QString& text, int px, Tone::Kind tone, QWidget* parent) {
    auto* l = new ToneLabel(text, px, QFont::Normal, tone, parent);
    l->setWordWrap(true);
    return l;
}

ToneLabel* Page::label(const QString& text, int px, QFont::Weight weight, QWidget* parent) {
    return new ToneLabel(text, px, weight, Tone::Kind::primary, parent);
}

namespace {
class SoftField : public QLineEdit {
public:
    explicit SoftField(QWidget* parent) : QLineEdit(parent) {
        setFrame(false);
        setTextMargins(6, 4, 6, 4);
        QPalette p = palette();
        p.setColor(QPalette::Base, Qt::transparent);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QColor fill = palette().color(QPalette::WindowText);
            fill.setAlphaF(hasFocus() ? 0.10f : 0.06f);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(path, fill);
        }
        QLineEdit::paintEvent(event);
    }
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        update();
    }
};
}  // namespace

QLineEdit* Page::softField(QWidget* parent) { return new SoftField(parent); }

// ---- Switch --------------------------------------------------------------------------

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.4);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.18f);
    if (isChecked()) fill = palette().color(QPalette::Highlight);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = track.height() - 4;
    // On is toward the trailing end: right, or left in a right-to-left page.
    const bool atRight = isChecked() != isRightToLeft();
    const double x = atRight ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.5f);
        p.setPen(QPen(ring, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), height() / 2.0, height() / 2.0);
    }
}

// ---- Segmented -----------------------------------------------------------------------

namespace {
class Segment : public QAbstractButton {
public:
    Segment(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setFont(Tone::font(12));
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 20, 22}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setLayoutDirection(layoutDirection());  // also when drawn into an image
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
            p.setPen(Qt::NoPen);
            QColor shade = palette().color(QPalette::WindowText);
            shade.setAlphaF(0.12f);
            p.setBrush(shade);
            p.drawRoundedRect(r.translated(0, 0.5), 5, 5);
            p.setBrush(palette().color(QPalette::Button));
            p.drawRoundedRect(r, 5, 5);
        }
        if (hasFocus()) {
            QColor ring = palette().color(QPalette::Highlight);
            ring.setAlphaF(0.6f);
            p.setPen(QPen(ring, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
        }
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};
}  // namespace

Segmented::Segmented(const QStringList& titles, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* s = new Segment(titles[i], this);
        group_.addButton(s, i);
        row->addWidget(s, 1);
    }
    group_.setExclusive(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&group_, &QButtonGroup::idClicked, this, &Segmented::picked);
}

void Segmented::setCurrent(int index) {
    if (QAbstractButton* b = group_.button(index)) b->setChecked(true);
}

void Segmented::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.08f);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(QRectF(rect()), 7, 7);
}

// ---- WrapCheckBox --------------------------------------------------------------------

namespace {
constexpr int wrapFlags = Qt::TextWordWrap | Qt::TextShowMnemonic;
}

WrapCheckBox::WrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize WrapCheckBox::around(const QSize& text) const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    return style()->sizeFromContents(QStyle::CT_CheckBox, &opt, text, this);
}

QSize WrapCheckBox::textSize(int width) const {
    return fontMetrics().boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), wrapFlags, text()).size();
}

QSize WrapCheckBox::minimumSizeHint() const {
    // As narrow as its longest word.
    const QSize narrowest = around(textSize(1));
    return {narrowest.width(), sizeHint().height()};
}

int WrapCheckBox::heightForWidth(int width) const {
    const int chrome = around(QSize(0, 0)).width();
    return std::max(sizeHint().height(), around(textSize(width - chrome)).height());
}

void WrapCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString label = opt.text;
    // The box and its text as one block, centred in a row that may be taller.
    const int block = std::min(height(), heightForWidth(width()));
    opt.rect = QRect(0, (height() - block) / 2, width(), block);
    const QRect text = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
    // The box beside the first line, where a one-line check box has it.
    opt.text.clear();
    opt.rect.setHeight(std::min(block, sizeHint().height()));
    p.drawControl(QStyle::CE_CheckBox, opt);
    const int align = int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter));
    style()->drawItemText(&p, text, align | wrapFlags, palette(), isEnabled(), label, QPalette::WindowText);
}

// ---- LinkButton ----------------------------------------------------------------------

LinkButton::LinkButton(const QString& text, int px, QWidget* parent) : QPushButton(text, parent) {
    setFont(Tone::font(px));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 4, fontMetrics().height() + 2};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());  // also when drawn into an image
    QColor c = palette().color(QPalette::Link);
    if (!isEnabled()) c.setAlphaF(0.4f);
    if (isDown()) c = c.darker(130);
    QFont f = font();
    f.setUnderline(underMouse() || hasFocus());
    p.setFont(f);
    p.setPen(c);
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- ProminentButton -----------------------------------------------------------------

ProminentButton::ProminentButton(const QString& icon, const QString& text, QWidget* parent)
    : QPushButton(text, parent), icon_(icon) {
    setFont(Tone::font(12, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ProminentButton::sizeHint() const {
    return {10 + 14 + 5 + fontMetrics().horizontalAdvance(text()) + 10, 24};
}

void ProminentButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());  // also when drawn into an image
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Highlight);
    QColor fg = Qt::white;
    if (!isEnabled()) {
        fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.10f);
        fg = palette().color(QPalette::Disabled, QPalette::WindowText);
    } else if (isDown()) {
        fill = fill.darker(115);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
    }
    // The icon leads, on the right in a right-to-left page.
    const QRect iconRect = QStyle::visualRect(layoutDirection(), rect(), QRect(10, (height() - 14) / 2, 14, 14));
    p.drawPixmap(iconRect, Icons::pixmap(icon_, iconRect.size(), fg, devicePixelRatioF()));
    p.setPen(fg);
    p.drawText(QStyle::visualRect(layoutDirection(), rect(), rect().adjusted(10 + 14 + 5, 0, -10, 0)),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- RoundIconButton -----------------------------------------------------------------

RoundIconButton::RoundIconButton(const QString& icon, int diameter, int iconSize, const QString& tooltip,
                                 QWidget* parent)
    : QAbstractButton(parent), icon_(icon), diameter_(diameter), iconSize_(iconSize) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(diameter, diameter);
}

void RoundIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(isDown() ? 0.18f : 0.10f);
    p.setPen(hasFocus() ? QPen(palette().color(QPalette::Highlight), 1.5) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    const QRect r((width() - iconSize_) / 2, (height() - iconSize_) / 2, iconSize_, iconSize_);
    p.drawPixmap(r, Icons::pixmap(icon_, r.size(), Tone::of(Tone::Kind::secondary, palette()), devicePixelRatioF()));
}

// ---- Disclosure ----------------------------------------------------------------------

Disclosure::Disclosure(const QString& title, int px, QWidget* parent)
    : QAbstractButton(parent), title_(new ToneLabel(title, px, QFont::Medium, Tone::Kind::primary, this)) {
    setText(title);
    setCheckable(true);
    setFont(Tone::font(px, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The title is a wrapping label (its sizes, its drawing in either
    // direction); the clicks on it are the button's.
    title_->setWordWrap(true);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The chevron's column leads: on the right in a right-to-left page.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(0);
    row->addSpacing(16);
    row->addWidget(title_);
}

void Disclosure::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    QFont f = title_->font();
    f.setUnderline(true);
    title_->setFont(f);
}

void Disclosure::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    QFont f = title_->font();
    f.setUnderline(false);
    title_->setFont(f);
}

void Disclosure::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());  // also when drawn into an image
    // The chevron leads, beside the first line, and, closed, points along
    // the reading direction.
    const int line = title_->fontMetrics().height();
    const QRect chevron =
        QStyle::visualRect(layoutDirection(), rect(), QRect(0, title_->y() + (line - 10) / 2, 10, 10));
    const QColor dim = Tone::of(Tone::Kind::secondary, palette());
    QPixmap mark = Icons::pixmap(isChecked() ? QStringLiteral("chevron-down") : QStringLiteral("chevron-right"),
                                 chevron.size(), dim, devicePixelRatioF());
    if (!isChecked() && isRightToLeft()) {
        QImage flipped = mark.toImage().mirrored(true, false);
        flipped.setDevicePixelRatio(mark.devicePixelRatio());
        mark = QPixmap::fromImage(flipped);
    }
    p.drawPixmap(chevron, mark);
}

// ---- Spinner -------------------------------------------------------------------------

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent*) { timer_.start(); }
void Spinner::hideEvent(QHideEvent*) { timer_.stop(); }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.15f);
    p.setPen(QPen(track, 2));
    p.drawEllipse(r);
    QColor arc = palette().color(QPalette::WindowText);
    arc.setAlphaF(0.6f);
    p.setPen(QPen(arc, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, -angle_ * 16, 90 * 16);
}

// ---- IconLabel -----------------------------------------------------------------------

IconLabel::IconLabel(int px, QWidget* parent)
    : QWidget(parent), icon_(new ToneIcon(QString(), px + 2, Tone::Kind::secondary, 0, this)),
      text_(new ToneLabel(QString(), px, QFont::Normal, Tone::Kind::secondary, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(text_, 1, Qt::AlignTop);
}

void IconLabel::set(const QString& icon, const QString& text, Tone::Kind tone) {
    icon_->setIcon(icon, tone);
    text_->setText(text);
    text_->setTone(tone);
}
