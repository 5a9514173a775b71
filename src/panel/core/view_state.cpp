/*
 * Holds the panel's state and funnels changes through setters that signal when a value really
 * changes; a few signal on each call. Four preferences are read once in the constructor and
 * written back by their setters. Side panel changes end in setSideState(), and setSide() adds the
 * rules of the two size modes and the window resize. The last detail lives in a PanelMemory below
 * the store, so a later ViewState over the same store finds it again.
 */
#include "panel/core/view_state.h"

#include <cmath>

#include "sources/settings.h"
#include "platform/prefs.h"
#include "store/store_edits.h"

namespace {
// The panel's own choices, kept in the preferences file beside the lists.
namespace Keys {
const Setting<bool> showIndices{"showIndices", true};
const Setting<double> rowMetric{"rowMetric", 0.0};  // which figure the rows show
}  // namespace Keys

// Tells whether the field changed, so a setter can skip the write and the signal for an equal
// value. That also stops two parts that set each other's state from looping.
template <class T>
bool assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace

QString Tabs::toString(Tab tab) {
    return tab == Tab::portfolio ? QStringLiteral("Portfolio") : QStringLiteral("Favorites");
}

QString SidePanel::identity() const {
    if (kind == Kind::settings) return QStringLiteral("settings");
    // The suffix makes the plain detail and the one opened for editing differ, so going from one
    // to the other counts as a change of identity.
    return edit ? ref.symbol + QStringLiteral("#e") : ref.symbol;
}

QSize PanelSize::big(const std::optional<QRectF>& visible) {
    // Without a screen this gives 1400 × 830. A frame of 800 × 600 would give 760 × 570 and is
    // raised to the minimum.
    const QRectF frame = visible.value_or(noScreen);
    const int w = int(std::round(frame.width() - 40));
    const int h = int(std::round(frame.height() - 30));
    return {std::max(w, 860), std::max(h, 620)};
}

bool refreshOnAppear(const std::optional<QDateTime>& lastUpdate, const QDateTime& now) {
    if (!lastUpdate) return true;
    // Exactly 10 s does not refresh yet, and neither does a last update that lies after now, since
    // the difference is then negative.
    return lastUpdate->msecsTo(now) > 10'000;
}

ViewState::ViewState(StoreEdits& store, QObject* parent) : QObject(parent), store_(store) {
    // The fields are filled directly, so loading neither writes the preferences back nor emits
    // signals.
    const Prefs& prefs = store_.defaults();
    showIndices_ = Keys::showIndices.get(prefs);
    rowMetric_ = int(Keys::rowMetric.get(prefs));
    starterDone_ = Settings::starterDone.get(prefs);
    introDone_ = Settings::introDone.get(prefs);
}

void ViewState::savePref(const QString& key, bool ok) const {
    // A failed write is shown by the panel's banner, never dropped.
    if (!ok) Q_EMIT store_.saveFailed(key);
}

void ViewState::setShowIndices(bool on) {
    if (!assign(showIndices_, on)) return;
    savePref(Keys::showIndices.key(), Keys::showIndices.set(on, store_.defaults()));
    Q_EMIT showIndicesChanged();
}

void ViewState::setRowMetric(int metric) {
    if (!assign(rowMetric_, metric)) return;
    savePref(Keys::rowMetric.key(), Keys::rowMetric.set(metric, store_.defaults()));
    Q_EMIT rowMetricChanged();
}

void ViewState::setStarterDone(bool done) {
    if (!assign(starterDone_, done)) return;
    savePref(Settings::starterDone.key(), Settings::starterDone.set(done, store_.defaults()));
    Q_EMIT starterDoneChanged();
}

void ViewState::setIntroDone(bool done) {
    if (!assign(introDone_, done)) return;
    savePref(Settings::introDone.key(), Settings::introDone.set(done, store_.defaults()));
    Q_EMIT introDoneChanged();
}

void ViewState::setManualEdit(std::optional<QString> symbol) {
    // Signals even for an equal value, so asking again for the same listing reaches the list once
    // more.
    manualEdit_ = std::move(symbol);
    Q_EMIT manualEditChanged();
}

PanelMemory& PanelMemory::of(QObject& store) {
    // Looks at direct children alone; the first call finds none and creates the memory, which the
    // store then owns as its parent.
    if (auto* found = store.findChild<PanelMemory*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
    return *new PanelMemory(&store);
}

std::optional<DetailRef> ViewState::lastDetail() const { return PanelMemory::of(store_).lastDetail; }

void ViewState::setLastDetail(std::optional<DetailRef> ref) {
    PanelMemory::of(store_).lastDetail = std::move(ref);
    Q_EMIT lastDetailChanged();
}

void ViewState::setRenaming(bool on) {
    if (assign(renaming_, on)) Q_EMIT renamingChanged();
}

void ViewState::setNewName(const QString& name) {
    if (assign(newName_, name)) Q_EMIT newNameChanged();
}

void ViewState::setQuery(const QString& query) {
    if (!assign(query_, query)) return;
    // The search gets the text before the signal goes out, so listeners run after the store has
    // been told.
    store_.search(query_);
    Q_EMIT queryChanged();
}

void ViewState::setTab(Tab tab) {
    if (assign(tab_, tab)) Q_EMIT tabChanged();
}

void ViewState::setTarget(SearchTarget target) {
    if (assign(target_, target)) Q_EMIT targetChanged();
}

void ViewState::setListDrag(std::optional<DragState> drag) {
    if (assign(listDrag_, drag)) Q_EMIT listDragChanged();
}

void ViewState::setTileDrag(std::optional<DragState> drag) {
    if (assign(tileDrag_, drag)) Q_EMIT tileDragChanged();
}

void ViewState::setHovered(std::optional<QString> key) {
    if (assign(hovered_, key)) Q_EMIT hoveredChanged();
}

void ViewState::leave(const QString& key) {
    // The leave of one element can arrive after the enter of the next; the newer key must then
    // survive.
    if (hovered_ == key) setHovered(std::nullopt);
}

void ViewState::setBarFilter(std::optional<BarKind> kind) {
    if (assign(barFilter_, kind)) Q_EMIT barFilterChanged();
}

void ViewState::setConfirmDelete(bool on) {
    if (assign(confirmDelete_, on)) Q_EMIT confirmDeleteChanged();
}

void ViewState::setSearchFocused(bool on) {
    // Always told, so that the field takes the focus again after a click elsewhere.
    searchFocused_ = on;
    Q_EMIT searchFocusedChanged();
}

QList<Item> ViewState::shownItems() const {
    return tab_ == Tab::portfolio ? store_.holdings() : store_.favorites();
}

std::optional<QString> ViewState::openSymbol() const {
    // side_ may hold content while the panel is closed, so sideOpen_ is checked as well.
    if (!sideOpen_ || !side_ || !side_->isDetail()) return std::nullopt;
    return side_->ref.symbol;
}

QSize ViewState::bigSize() const { return PanelSize::big(screenFrame_ ? screenFrame_() : std::nullopt); }

QSize ViewState::windowSize() const {
    if (fullWindow_) return bigSize();
    return sideOpen_ ? PanelSize::withSide : PanelSize::compact;
}

void ViewState::resizeTo(QSize size) const {
    if (resize_) resize_(size);
}

void ViewState::setSideState(std::optional<SidePanel> side, bool open) {
    // Compared before the move below empties the argument.
    const bool changed = side != side_ || open != sideOpen_;
    side_ = std::move(side);
    sideOpen_ = open;
    if (changed) Q_EMIT sideChanged();
}

void ViewState::setSide(std::optional<SidePanel> panel, bool open) {
    // No panel given means keep the present content, which lets callers open or close without
    // naming it.
    std::optional<SidePanel> side = panel ? panel : side_;
    // In full window the side area stays, so closing clears its content and leaves sideOpen_ and
    // the window size alone. In the compact mode closing keeps the content for the next opening.
    if (fullWindow_) {
        setSideState(open ? side : std::nullopt, sideOpen_);
        return;
    }
    // With no content there is nothing to open, and the panel stays closed.
    const bool nowOpen = open && side.has_value();
    setSideState(side, nowOpen);
    resizeTo(windowSize());
}

void ViewState::open(const QString& symbol, const QString& name, bool edit) {
    if (openSymbol() == symbol && !edit && !fullWindow_) {
        setSide(std::nullopt, false);
        return;
    }
    const DetailRef ref{symbol, name};
    setLastDetail(ref);
    setSide(SidePanel::detail(ref, edit), true);
}

std::optional<DetailRef> ViewState::fallbackDetail() const {
    // Reads the shared memory first, so it can return a detail opened in an earlier panel.
    if (const auto last = lastDetail()) return last;
    const QList<Item> shown = shownItems();
    if (shown.isEmpty()) return std::nullopt;
    return DetailRef{shown.first().symbol, shown.first().name};
}

void ViewState::toggleSidebar() {
    if (sideOpen_) {
        setSide(std::nullopt, false);
        return;
    }
    // setSide() below opens nothing while side_ is empty, so content is put in first, still with
    // the old open flag.
    if (!side_)
        if (const auto ref = fallbackDetail()) setSideState(SidePanel::detail(*ref, false), sideOpen_);
    setSide(std::nullopt, true);
}

void ViewState::toggleFullWindow() {
    // Entering marks the side as open, so leaving again returns to the size with the side panel.
    // setSideState() is used instead of setSide() to avoid a resize to that size on the way in.
    if (!fullWindow_) {
        std::optional<SidePanel> side = side_;
        if (!side)
            if (const auto ref = fallbackDetail()) side = SidePanel::detail(*ref, false);
        setSideState(side, true);
    }
    fullWindow_ = !fullWindow_;
    Q_EMIT fullWindowChanged();
    // Must follow the flip of fullWindow_, which windowSize() reads.
    resizeTo(windowSize());
}

void ViewState::toggleSettings() {
    if (sideOpen_ && side_ && side_->isSettings())
        setSide(std::nullopt, false);
    else
        setSide(SidePanel::settings(), true);
}

void ViewState::startSearch(SearchTarget target) {
    // A target other than favorites turns on searchMode() even before a letter is typed.
    setTarget(target);
    setSearchFocused(true);
}

void ViewState::cancelSearch() {
    // Query and target are both reset, since either one alone would keep searchMode() true.
    setQuery(QString());
    setTarget(SearchTarget::favorites);
    setSearchFocused(false);
}

ViewState::Escape ViewState::escape() {
    // Both flags fall together, so one press closes whichever editor is open and leaves the search
    // and the side for later presses.
    if (renaming_ || confirmDelete_) {
        setRenaming(false);
        setConfirmDelete(false);
        return Escape::closedEditor;
    }
    if (searchMode()) {
        cancelSearch();
        return Escape::cancelledSearch;
    }
    // In full window sideOpen_ stays true after a close, so there the content decides whether
    // something is left to close.
    const bool sideShown = fullWindow_ ? side_.has_value() : sideOpen_;
    if (sideShown) {
        setSide(std::nullopt, false);
        return Escape::closedSide;
    }
    return Escape::closeWindow;
}
