// Favorites, the tile bar and the order of both lists.
#include <algorithm>

#include "store/store.h"

namespace {
// Gives the first match, or -1 when the symbol is absent; callers test for that before indexing.
qsizetype indexOf(const QList<Item>& list, const QString& symbol) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].symbol == symbol) return i;
    return -1;
}

// The shown list with one entry moved before the entry at `insertion` (at
// the end for the list's length); nothing when the entry would stay put.
struct Moved {
    QList<Item> list;
    // The entry's index after the move, not the insertion point that was asked for.
    qsizetype to = 0;
};
// In A B C D, moving B (index 1) to insertion 3 gives A C B D with to = 2, because taking B out
// shifts the later entries down by one. Insertions 1 and 2 both leave B where it is.
std::optional<Moved> moveWithin(const QList<Item>& list, const QString& symbol, int insertion) {
    const qsizetype from = indexOf(list, symbol);
    if (from < 0 || insertion < 0 || insertion > list.size()) return std::nullopt;
    if (insertion == from || insertion == from + 1) return std::nullopt;
    Moved moved{list, from < insertion ? insertion - 1 : insertion};
    moved.list.move(from, moved.to);
    return moved;
}
}  // namespace

bool Store::isFavorite(const QString& symbol) const {
    const qsizetype i = indexOf(items_, symbol);
    return i >= 0 && items_[i].favorite;
}

// An item stays only while it is a favorite or held; a pin alone does not keep it. The same call
// therefore adds, replaces or removes.
void Store::update(const Item& item) {
    const bool keep = item.favorite || item.held();
    QList<Item> list = items_;
    const qsizetype i = indexOf(list, item.symbol);
    if (i >= 0) {
        if (keep)
            list[i] = item;
        else
            list.removeAt(i);
        setItems(std::move(list));
        return;
    }
    if (!keep) return;
    list.append(item);
    setItems(std::move(list));
    // Only a symbol new to the list gets here; replacing an entry fetches nothing.
    fetchQuote(item.symbol);
}

// A stored entry wins over the given name and keeps its position and pin.
void Store::toggleFavorite(const QString& symbol, const QString& name) {
    const qsizetype i = indexOf(items_, symbol);
    Item item = i >= 0 ? items_[i] : Item{symbol, name, false, false, {}};
    item.favorite = !item.favorite;
    update(item);
    // Covers an entry that was already held but has no quote, for which update() fetches nothing.
    if (item.favorite && !quotes_.contains(symbol)) startRefresh();
}

void Store::togglePin(const Item& given) {
    const qsizetype i = indexOf(items_, given.symbol);
    Item item = i >= 0 ? items_[i] : given;
    // Without this, update() would drop the freshly pinned item, as it is neither a favorite nor
    // held.
    if (!item.favorite && !item.pinned && !item.held()) item.favorite = true;
    item.pinned = !item.pinned;
    update(item);
}

// Takes the whole entry, position included, unlike switching off the favorite.
void Store::remove(const Item& item) {
    QList<Item> list = items_;
    list.removeIf([&](const Item& i) { return i.symbol == item.symbol; });
    setItems(std::move(list));
}

void Store::toggleHidden(const Item& item) {
    QSet<QString> hidden = hidden_;
    // The removal reports whether the symbol was there, so a failed one means it has to be added.
    if (!hidden.remove(item.symbol)) hidden.insert(item.symbol);
    setHidden(std::move(hidden));
}

void Store::moveItem(const QString& symbol, int toInsertion, const QList<Item>& list) {
    std::optional<Moved> moved = moveWithin(list, symbol, toInsertion);
    if (!moved) return;
    // The pinned block stands above the rest: dropping inside it pins, below
    // it unpins, right at its edge keeps the pin as it was.
    const qsizetype pinnedAbove = std::count_if(list.begin(), list.end(), [&](const Item& i) {
        return i.pinned && i.symbol != symbol;
    });
    // With P1 P2 A B and the first two pinned, A dropped at insertion 1 lands at 1, below 2, and
    // is pinned. P1 dropped at the end lands at 3, above the one other pin, and is unpinned.
    Item& entry = moved->list[moved->to];
    if (moved->to < pinnedAbove) entry.pinned = true;
    if (moved->to > pinnedAbove) entry.pinned = false;

    QList<Item> rebuilt;
    QSet<QString> shown;
    for (const Item& e : moved->list) {
        shown.insert(e.symbol);
        const qsizetype i = indexOf(items_, e.symbol);
        // Only order and pin come from the shown list; the other fields come from the store, so an
        // outdated copy cannot overwrite a position.
        Item stored = i >= 0 ? items_[i] : e;
        stored.pinned = e.pinned;
        rebuilt.append(std::move(stored));
    }
    // Entries not shown are kept, moved behind the shown ones in their old order.
    for (const Item& i : items_)
        if (!shown.contains(i.symbol)) rebuilt.append(i);
    setItems(std::move(rebuilt));
}

bool Store::inBar(const QString& symbol) const {
    return indexOf(indices_, symbol) >= 0;
}

void Store::addToBar(const QString& symbol, const QString& name) {
    if (inBar(symbol)) return;
    QList<Item> bar = indices_;
    bar.append(Item{symbol, name, true, false, {}});
    setIndices(std::move(bar));
    fetchQuote(symbol);
}

void Store::removeIndex(const QString& symbol) {
    QList<Item> bar = indices_;
    bar.removeIf([&](const Item& i) { return i.symbol == symbol; });
    setIndices(std::move(bar));
}

// With the bar A x B y C and A B C shown, moving C to the front gives C x A y B.
void Store::moveIndex(const QString& symbol, int toInsertion, const QList<Item>& list) {
    std::optional<Moved> moved = moveWithin(list, symbol, toInsertion);
    if (!moved) return;
    QSet<QString> shown;
    for (const Item& e : list) shown.insert(e.symbol);
    // The shown tiles trade the places they already hold; the rest stay.
    QList<Item> bar = indices_;
    qsizetype k = 0;
    for (qsizetype j = 0; j < bar.size() && k < moved->list.size(); ++j)
        if (shown.contains(bar[j].symbol)) bar[j] = moved->list[k++];
    setIndices(std::move(bar));
}

// Replaces the whole bar, so tiles the user added go as well.
void Store::resetIndices() {
    setIndices(defaultBar());
}
