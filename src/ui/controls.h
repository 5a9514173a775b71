#pragma once
// Small controls of the settings, data-source and detail pages: a switch, a
// segmented picker, link-style and prominent buttons, a busy indicator, an
// icon with a text, and notes in the secondary colour.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "ui/tones.h"

class QLineEdit;

namespace Page {
// A wrapping text of `px` pixels in a tone (the secondary one unless said).
ToneLabel* note(const QString& text, int px, Tone::Kind tone = Tone::Kind::secondary, QWidget* parent = nullptr);
// A one-line text of `px` pixels in the text colour.
ToneLabel* label(const QString& text, int px, QFont::Weight weight = QFont::Normal, QWidget* parent = nullptr);
// A text field with no frame on a faint rounded background, padded 8 by 4.
QLineEdit* softField(QWidget* parent = nullptr);
}  // namespace Page

// An on/off switch; its accessible name is the row's title.
class Switch : public QAbstractButton {
    Q_OBJECT

public:
    explicit Switch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A row of exclusive segments.
class Segmented : public QWidget {
    Q_OBJECT

public:
    explicit Segmented(const QStringList& titles, QWidget* parent = nullptr);
    int current() const { return group_.checkedId(); }
    // Selects a segment without emitting picked.
    void setCurrent(int index);
    QAbstractButton* segment(int index) const { return group_.button(index); }

Q_SIGNALS:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup group_;
};

// A check box whose text wraps onto more lines when its row is narrow (a
// long language), so the row never grows wider than its page. The box stays
// beside the first line; the whole text is a click target.
class WrapCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit WrapCheckBox(const QString& text, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    // The check box's size around a text of this size (box, spacing, margins).
    QSize around(const QSize& text) const;
    // The text's size when it wraps at this width.
    QSize textSize(int width) const;
};

// A borderless button in the link colour.
class LinkButton : public QPushButton {
    Q_OBJECT

public:
    explicit LinkButton(const QString& text, int px, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The page's main call to action: white on the accent colour.
class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    ProminentButton(const QString& icon, const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
};

// An icon in a faint circle, in the secondary colour (the close button).
class RoundIconButton : public QAbstractButton {
    Q_OBJECT

public:
    // The tooltip is also the accessible name.
    RoundIconButton(const QString& icon, int diameter, int iconSize, const QString& tooltip, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    int diameter_;
    int iconSize_;
};

// A disclosure: a chevron and a title that open and close a part below. The
// title wraps onto more lines where a long language makes it wider than its
// page; the chevron stays beside the first line.
class Disclosure : public QAbstractButton {
    Q_OBJECT

public:
    Disclosure(const QString& title, int px, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ToneLabel* title_;
};

// A small turning arc; it only runs while shown.
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

// An icon and a wrapping text beside it, both in one tone.
class IconLabel : public QWidget {
    Q_OBJECT

public:
    explicit IconLabel(int px, QWidget* parent = nullptr);
    // The icon's name under resources/icons.
    void set(const QString& icon, const QString& text, Tone::Kind tone = Tone::Kind::secondary);
    QString text() const { return text_->text(); }
    QString icon() const { return icon_->icon(); }

private:
    ToneIcon* icon_;
    ToneLabel* text_;
};
