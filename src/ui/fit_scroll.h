#pragma once
// A frameless vertical scroll area that asks for its content's full height at
// its width and scrolls only when the window has less to give. It shows and
// hides with its content.
#include <QScrollArea>

class FitScroll : public QScrollArea {
    Q_OBJECT

public:
    explicit FitScroll(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentHeight() const;
};
