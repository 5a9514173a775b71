#pragma once
// The strip at the bottom of the main column: a header with the show/hide
// chevron and, while shown, the kind filter chips and a row of tiles (name,
// price, day change) ending in the add tile. Tiles open their detail on a
// click or Return, reorder by dragging and offer a context menu.
#include <QAbstractButton>
#include <QList>
#include <QModelIndex>
#include <QWidget>

#include "records/bar_kind.h"
#include "records/item.h"

class ContentView;
class QHBoxLayout;
class QScrollArea;
class InsertLine;
class TileListModel;
class TileView;

// A filter chip: a capsule in the accent colour when selected.
class KindChip : public QAbstractButton {
    Q_OBJECT

public:
    KindChip(const QString& title, QWidget* parent = nullptr);
    void setSelected(bool on);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

class TileBar : public QWidget {
    Q_OBJECT

public:
    explicit TileBar(ContentView& view, QWidget* parent = nullptr);

    QAbstractButton* chevron() const { return chevron_; }
    QWidget* bar() const { return bar_; }
    // "All" first, then one per present kind; empty while hidden.
    QList<KindChip*> chips() const;
    TileView* tileView() const { return tiles_; }
    TileListModel* tileModel() const { return model_; }
    // The tile of a symbol, invalid when it is not shown.
    QModelIndex tile(const QString& symbol) const;
    QAbstractButton* addTile() const { return addTile_; }
    InsertLine* marker() const { return marker_; }
    // The tiles as drawn.
    const QList<Item>& shown() const;
    // A tile's context menu entries, in order ("" for the divider).
    QStringList menuEntries() const;
    void runMenuEntry(const QString& symbol, int n);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void rebuildChips();
    void placeMarker();
    void updateHeader();
    void showMenu(const QModelIndex& index, const QPoint& globalPos);

    ContentView& view_;
    QAbstractButton* chevron_;
    QWidget* bar_;
    QWidget* chipRow_;
    QHBoxLayout* chipLayout_;
    QScrollArea* scroll_;
    QWidget* tileRow_;
    TileListModel* model_;
    TileView* tiles_;
    QAbstractButton* addTile_;
    InsertLine* marker_;
};
