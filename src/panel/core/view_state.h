#pragma once
// What the main panel remembers while it is open: the list shown, the search,
// the side panel and its size mode, drags, the hover key, the bar filter, the
// portfolio card's rename and delete flags, and four view preferences kept in
// the preferences file. No widgets: the panel's widgets read it, call its
// operations and redraw on its signals.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

#include "records/bar_kind.h"
#include "records/detail_ref.h"
#include "records/item.h"

class StoreEdits;

// The list below the tab row; the raw value is also its label.
enum class Tab { favorites, portfolio };
namespace Tabs {
inline constexpr Tab allCases[] = {Tab::favorites, Tab::portfolio};
QString toString(Tab tab);
}  // namespace Tabs

// What a search adds to.
enum class SearchTarget { favorites, portfolio, indexBar };

// The side panel's content: a listing's detail (with its position editor
// open at once, or not) or the settings page.
struct SidePanel {
    enum class Kind { detail, settings };
    Kind kind = Kind::settings;
    DetailRef ref;      // detail only
    bool edit = false;  // detail only

    static SidePanel detail(DetailRef ref, bool edit) { return {Kind::detail, std::move(ref), edit}; }
    static SidePanel settings() { return {}; }
    bool isDetail() const { return kind == Kind::detail; }
    bool isSettings() const { return kind == Kind::settings; }
    // A detail view is rebuilt afresh whenever this changes.
    QString identity() const;

    friend bool operator==(const SidePanel& a, const SidePanel& b) {
        if (a.kind != b.kind) return false;
        return a.kind == Kind::settings || (a.ref == b.ref && a.edit == b.edit);
    }
};

// One drag-reordering gesture of a list row or a bar tile.
struct DragState {
    QString symbol;
    int start = 0;        // index of the dragged element when the drag began
    double offset = 0;    // translation along the list's axis, in points
    int insertion = 0;    // insert-before index, 0 ... count

    friend bool operator==(const DragState&, const DragState&) = default;
};

namespace PanelSize {
inline constexpr int mainWidth = 380;
inline constexpr int sideWidth = 460;
inline constexpr int height = 620;
inline constexpr QSize compact{mainWidth, height};
inline constexpr QSize withSide{sideWidth + 1 + mainWidth, height};
// The frame used when no screen can be found.
inline constexpr QRectF noScreen{0, 0, 1440, 860};

// The full-window content size for the visible frame of the panel's screen
// (none: no screen at all): 40 narrower and 30 lower, rounded half away from
// zero, but at least 860 × 620.
QSize big(const std::optional<QRectF>& visible);
}  // namespace PanelSize

// Whether showing the panel starts a refresh: before the first one has
// finished, and when the last one ended more than 10 s ago.
bool refreshOnAppear(const std::optional<QDateTime>& lastUpdate, const QDateTime& now);

class ViewState : public QObject {
    Q_OBJECT

public:
    // Gives the panel window a new content size (its top-right corner stays).
    using Resizer = std::function<void(QSize)>;
    // The visible frame of the screen that holds the panel, if any.
    using ScreenFrame = std::function<std::optional<QRectF>()>;

    explicit ViewState(StoreEdits& store, QObject* parent = nullptr);

    StoreEdits& store() const { return store_; }
    void setResizer(Resizer resize) { resize_ = std::move(resize); }
    void setScreenFrame(ScreenFrame frame) { screenFrame_ = std::move(frame); }

    // ---- fields ------------------------------------------------------------
    bool fullWindow() const { return fullWindow_; }
    bool showIndices() const { return showIndices_; }
    void setShowIndices(bool on);
    // 0 today in percent, 1 today as an amount, 2 since purchase in percent,
    // 3 since purchase as an amount.
    int rowMetric() const { return rowMetric_; }
    void setRowMetric(int metric);
    bool starterDone() const { return starterDone_; }
    void setStarterDone(bool done);
    bool introDone() const { return introDone_; }
    void setIntroDone(bool done);
    bool renaming() const { return renaming_; }
    void setRenaming(bool on);
    QString newName() const { return newName_; }
    void setNewName(const QString& name);
    // Every change hands the text to the store's search.
    QString query() const { return query_; }
    void setQuery(const QString& query);
    Tab tab() const { return tab_; }
    void setTab(Tab tab);
    SearchTarget target() const { return target_; }
    std::optional<SidePanel> side() const { return side_; }
    bool sideOpen() const { return sideOpen_; }
    std::optional<DragState> listDrag() const { return listDrag_; }
    void setListDrag(std::optional<DragState> drag);
    std::optional<DragState> tileDrag() const { return tileDrag_; }
    void setTileDrag(std::optional<DragState> drag);
    std::optional<QString> hovered() const { return hovered_; }
    // The listing whose manual-price editor is open.
    std::optional<QString> manualEdit() const { return manualEdit_; }
    void setManualEdit(std::optional<QString> symbol);
    // The detail opened last, for the sidebar button.
    std::optional<DetailRef> lastDetail() const;
    void setLastDetail(std::optional<DetailRef> ref);
    void setHovered(std::optional<QString> key);
    // Clears the hover key only while it is still `key`.
    void leave(const QString& key);
    std::optional<BarKind> barFilter() const { return barFilter_; }
    void setBarFilter(std::optional<BarKind> kind);
    bool confirmDelete() const { return confirmDelete_; }
    void setConfirmDelete(bool on);
    bool searchFocused() const { return searchFocused_; }
    void setSearchFocused(bool on);

    // ---- derived -----------------------------------------------------------
    // Holdings on the Portfolio tab, favorites otherwise.
    QList<Item> shownItems() const;
    // The symbol whose detail the open side panel shows.
    std::optional<QString> openSymbol() const;
    // The search area replaces the tab content.
    bool searchMode() const { return !query_.isEmpty() || target_ != SearchTarget::favorites; }
    // The side panel is on screen.
    bool sideVisible() const { return fullWindow_ || sideOpen_; }
    QSize bigSize() const;
    // The window content size for the current mode.
    QSize windowSize() const;

    // ---- operations ----------------------------------------------------------
    // The one place that opens and closes the side panel.
    void setSide(std::optional<SidePanel> panel, bool open);
    // A listing's detail in the side panel; a second click on the one shown
    // (compact, not editing) closes it.
    void open(const QString& symbol, const QString& name, bool edit);
    void toggleSidebar();
    void toggleFullWindow();
    void startSearch(SearchTarget target);
    void cancelSearch();
    // The toolbar's gear: closes the settings page where it is shown, else
    // shows it.
    void toggleSettings();
    // Ctrl+F: focus the search field, target unchanged.
    void focusSearch() { setSearchFocused(true); }

    // What Escape did, innermost first.
    enum class Escape { closedEditor, cancelledSearch, closedSide, closeWindow };
    // The editors of the portfolio card, then the search, then the side
    // panel; closeWindow when nothing was open (the caller closes the window).
    Escape escape();

Q_SIGNALS:
    void fullWindowChanged();
    void showIndicesChanged();
    void rowMetricChanged();
    void starterDoneChanged();
    void introDoneChanged();
    void renamingChanged();
    void newNameChanged();
    void queryChanged();
    void tabChanged();
    void targetChanged();
    // side or sideOpen.
    void sideChanged();
    void listDragChanged();
    void tileDragChanged();
    void hoveredChanged();
    void barFilterChanged();
    void confirmDeleteChanged();
    void searchFocusedChanged();
    void manualEditChanged();
    void lastDetailChanged();

private:
    void setTarget(SearchTarget target);
    void setSideState(std::optional<SidePanel> side, bool open);
    void resizeTo(QSize size) const;
    // The last detail, else the first shown item.
    std::optional<DetailRef> fallbackDetail() const;
    void savePref(const QString& key, bool ok) const;

    StoreEdits& store_;
    Resizer resize_;
    ScreenFrame screenFrame_;

    bool fullWindow_ = false;
    bool showIndices_ = true;
    int rowMetric_ = 0;
    bool starterDone_ = false;
    bool introDone_ = false;
    bool renaming_ = false;
    QString newName_;
    QString query_;
    Tab tab_ = Tab::favorites;
    SearchTarget target_ = SearchTarget::favorites;
    std::optional<SidePanel> side_;
    bool sideOpen_ = false;
    std::optional<DragState> listDrag_;
    std::optional<DragState> tileDrag_;
    std::optional<QString> hovered_;
    std::optional<BarKind> barFilter_;
    bool confirmDelete_ = false;
    bool searchFocused_ = false;
    std::optional<QString> manualEdit_;
};

// What a panel leaves to the next one built over the same store: it lives
// as the store's child and goes with it.
class PanelMemory : public QObject {
    Q_OBJECT
public:
    static PanelMemory& of(QObject& store);
    std::optional<DetailRef> lastDetail;

private:
    explicit PanelMemory(QObject* parent) : QObject(parent) {}
};
