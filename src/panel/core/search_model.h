#pragma once
// What the search field and the search area show for the current target,
// query and results: texts, the kind filter of bar searches, the add button
// of a result row, the suggestions for an empty query.
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "records/search_result.h"
#include "panel/core/view_state.h"
#include "records/catalog.h"
#include "records/item.h"

class StoreView;

namespace SearchModel {
// The field's placeholder, translated.
QString placeholder(SearchTarget target);
// The mode header's title, translated; empty for a favorites search.
QString modeTitle(const StoreView& store, SearchTarget target, std::optional<BarKind> filter);
// The symbol image of the mode header.
QString modeIcon(SearchTarget target);
// Whether a bar search with this filter keeps a result of this type.
bool keeps(std::optional<BarKind> filter, const QString& type);
// The store's results as shown: filtered by kind in a bar search only.
QList<SearchResult> filtered(const QList<SearchResult>& results, SearchTarget target, std::optional<BarKind> filter);
// "symbol · type · exchange", always all three.
QString subtitle(const SearchResult& result);
// Translated: a source could not answer the search and none found anything.
QString failedText();
// Whether what the list keeps is not the whole answer: the search failed, or
// a source that could have found a type the list keeps (by the kind filter of
// a bar search) failed beside the others' hits.
bool failedFor(bool searchFailed, const QSet<QString>& unsearchedTypes, SearchTarget target,
               std::optional<BarKind> filter);
// What shows in place of the result list for a typed query, translated;
// empty while rows show or the search runs. "No results" only for a search
// that every source answered: one a source failed says so instead.
QString emptyText(bool typed, qsizetype shown, bool searching, bool failed);

enum class Tint { secondary, yellow, accent, up };

// The trailing button of a result row in one state.
struct AddButton {
    QString icon;
    int px = 16;
    Tint tint = Tint::secondary;
    QString tip;  // translated
    friend bool operator==(const AddButton&, const AddButton&) = default;
};
// Whether the result is already where the target would put it.
bool isOn(const StoreView& store, SearchTarget target, const QString& symbol);
// The symbols that are on for a target, to test many rows at once.
QSet<QString> onSymbols(const StoreView& store, SearchTarget target);
AddButton addButton(SearchTarget target, bool on);
// The button's action: star or un-star, open the position editor, or add to
// or remove from the bar, acting on the state it showed.
void act(ViewState& view, SearchTarget target, const SearchResult& result, bool shownOn);

// Catalog rows offered as chips in an empty bar search.
QList<CatalogEntry> popular(std::optional<BarKind> filter);
// Favorites without a position in the active portfolio, in list order.
QList<Item> suggestions(const StoreView& store);
}  // namespace SearchModel
