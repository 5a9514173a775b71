#pragma once
// The marker where a dragged list row (horizontal) or bar tile (vertical)
// would be dropped: a 7 px ring and a 2 px bar in the accent colour. It takes
// no part in hit testing, so clicks and drags reach what lies beneath.
#include <QWidget>

class InsertLine : public QWidget {
    Q_OBJECT

public:
    explicit InsertLine(bool horizontal, QWidget* parent = nullptr);
    bool horizontal() const { return horizontal_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool horizontal_;
};
