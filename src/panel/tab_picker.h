#pragma once
// The segmented picker of the tab row: one segment per tab, the chosen one
// raised on a soft track.
#include <QList>
#include <QString>
#include <QWidget>

class TabPicker : public QWidget {
    Q_OBJECT

public:
    explicit TabPicker(QWidget* parent = nullptr);
    void setLabels(const QStringList& labels);
    const QStringList& labels() const { return labels_; }
    int current() const { return current_; }
    void setCurrent(int index);
    // The segment's rectangle, for clicks in tests.
    QRect segment(int index) const;
    QSize sizeHint() const override { return {220, 24}; }

Q_SIGNALS:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList labels_;
    int current_ = 0;
};
