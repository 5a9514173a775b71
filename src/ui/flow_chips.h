#pragma once
// A wrapping row of toggle chips: the settings page's bar tiles, the bar
// search's popular chips and the starter picker.
#include <QAbstractButton>
#include <QLayout>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <functional>

// Lays its items out in rows, left to right and top to bottom, never centred;
// an item wider than the row gets a row of its own. An open width is 400.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    QList<QSizeF> sizes() const;

    QList<QLayoutItem*> items_;
    double spacing_;
};

class FlowChips : public QWidget {
    Q_OBJECT

public:
    using Item = QPair<QString, QString>;  // key (unique), label shown as given

    FlowChips(QList<Item> items, std::function<void(const Item&)> toggle, std::function<bool(const QString& key)> isOn,
              QWidget* parent = nullptr);

    void setItems(const QList<Item>& items);
    QList<Item> items() const { return items_; }
    // The chip of a key, for tests and focus.
    QAbstractButton* chip(const QString& key) const;
    // Whether a chip is on is asked of isOn at every paint; call update()
    // after the state behind it changed.
    bool isOn(const QString& key) const { return isOn_ ? isOn_(key) : false; }

private:
    QList<Item> items_;
    std::function<void(const Item&)> toggle_;
    std::function<bool(const QString&)> isOn_;
    FlowLayout* layout_;
};
