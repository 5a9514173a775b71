#pragma once
// The price line with the market badge, the change line and the converted
// line under the header.
#include <QWidget>

#include "detail/sections.h"

class QLabel;

// The small capsule naming the market state.
class MarketBadge : public QWidget {
    Q_OBJECT

public:
    explicit MarketBadge(QWidget* parent = nullptr);
    void setState(const QString& text, const QColor& dot);
    QString text() const { return text_; }
    QColor dot() const { return dot_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor dot_;
};

class PriceBlock : public QWidget {
    Q_OBJECT

public:
    PriceBlock(const DetailContext& context, QWidget* parent = nullptr);

    QLabel* priceLabel() const { return price_; }
    QLabel* changeLabel() const { return change_; }
    QLabel* whenLabel() const { return when_; }
    QLabel* asOfLabel() const { return asOf_; }
    QLabel* convertedLabel() const { return converted_; }
    MarketBadge* badge() const { return badge_; }

    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    DetailContext context_;
    QLabel* price_;
    MarketBadge* badge_;
    QLabel* change_;
    QLabel* when_;
    QLabel* asOf_;
    QLabel* converted_;
};
