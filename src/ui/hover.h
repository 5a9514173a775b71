#pragma once
// The soft highlight of the panels' small buttons and tappable rows: no
// border, a rounded rectangle in the text colour at 10 % under the pointer and
// 18 % while pressed, fading in and out with an ease-out over 0.12 s.
#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

namespace Hover {
inline constexpr double radius = 6;
inline constexpr double hovered = 0.10;
inline constexpr double pressed = 0.18;
inline constexpr double disabled = 0.4;  // opacity of a whole disabled button
inline constexpr int fadeMs = 120;

// The highlight's opacity: pressed wins at once, the hover level fades.
inline double level(double hoverLevel, bool down) { return down ? pressed : hoverLevel; }

// The animated hover level of one widget: 0 → 0.1 when the pointer enters.
class Fade : public QObject {
public:
    explicit Fade(QWidget* owner);
    void set(bool on);
    bool on() const { return on_; }
    double value() const { return value_; }

private:
    QWidget* owner_;
    QVariantAnimation animation_;
    bool on_ = false;
    double value_ = 0;
};
}  // namespace Hover

// A small borderless button with the hover highlight: padding 7 left and
// right and 4 top and bottom around its text or icon; drawn at 40 % opacity
// when disabled, highlight included.
class HoverButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HoverButton(QWidget* parent = nullptr);
    explicit HoverButton(const QString& text, QWidget* parent = nullptr);

    bool hovered() const { return fade_.on(); }
    // The highlight's opacity as it is drawn now.
    double highlight() const { return Hover::level(fade_.value(), isDown()); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Hover::Fade fade_;
};

// The same highlight behind any content that is not a button (a row, a
// tile): padding 4 left and right and 2 top and bottom; no pressed state and
// no dimming.
class HoverBackground : public QWidget {
    Q_OBJECT

public:
    explicit HoverBackground(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    bool hovered() const { return fade_.on(); }
    double highlight() const { return fade_.value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QWidget* content_;
    Hover::Fade fade_;
};
