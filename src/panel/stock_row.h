#pragma once
// Paints one listing row of the favorites or portfolio list and says where
// its clickable parts lie. The list calls it for the rows in view only; no
// widget exists per row.
#include <QFont>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QRectF>

#include "panel/core/listing_row.h"

class QPainter;

namespace StockRow {
struct Fonts {
    QFont name, subtitle, value, badge, small;
    static Fonts make(const QFont& base);
};

// Where the parts of one row lie, in the row's content rectangle.
struct Geometry {
    QRectF left;      // name line and subtitle
    QRectF name;
    QRectF subtitle;
    QRectF middle;    // sparkline or hover buttons
    QList<QRectF> buttons;
    QRectF value;
    QRectF badge;
    QRectF noQuote;   // "No quote"
    QRectF link;      // "Enter price"
    QRectF spinner;
};

Geometry layout(const QRectF& content, const Row::Listing& row, int buttons, const Fonts& fonts);

struct Look {
    QPalette palette;
    int hoveredButton = -1;
    qreal spinnerTurn = 0;  // 0..1, the loading indicator's angle
};

void paint(QPainter& p, const QRectF& content, const Row::Listing& row, const QList<Row::Button>& buttons,
           const Fonts& fonts, const Look& look);

// The colours the rows are painted with.
QColor secondary(const QPalette& palette);
QColor tint(Row::Tint t, const QPalette& palette);
// A tinted icon, drawn once per name, size, colour and ratio.
QPixmap icon(const QString& name, int size, const QColor& color, qreal dpr);
}  // namespace StockRow
