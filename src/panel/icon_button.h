#pragma once
// The small square symbol button of the list rows' hover actions: the symbol
// at 12 px in `tint`, 24 × 24 on a faint rounded square. Its tooltip is its
// accessible name.
#include <QAbstractButton>
#include <functional>

#include "ui/tones.h"

class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    IconButton(const QString& system, Tone::Kind tint, const QString& help, std::function<void()> action,
               QWidget* parent = nullptr);
    QString system() const { return system_; }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString system_;
    Tone::Kind tint_;
};
