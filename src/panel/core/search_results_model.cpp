#include "panel/core/search_results_model.h"

using namespace Qt::StringLiterals;

SearchResultsModel::SearchResultsModel(QObject* parent) : QAbstractListModel(parent) {}

void SearchResultsModel::setResults(const QList<SearchResult>& results, SearchTarget target, const QSet<QString>& on) {
    // Typing that keeps the hits keeps the rows, their current one included.
    if (results == results_ && target == target_) {
        setOn(on);
        return;
    }
    beginResetModel();
    results_ = results;
    target_ = target;
    on_.clear();
    for (const SearchResult& r : results_) on_.append(on.contains(r.symbol));
    endResetModel();
}

void SearchResultsModel::setOn(const QSet<QString>& on) {
    for (qsizetype i = 0; i < results_.size(); ++i) {
        const bool now = on.contains(results_[i].symbol);
        if (now == on_[i]) continue;
        on_[i] = now;
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

void SearchResultsModel::retranslate() {
    if (!results_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(results_.size()) - 1));
}

int SearchResultsModel::indexOf(const QString& symbol) const {
    for (qsizetype i = 0; i < results_.size(); ++i)
        if (results_[i].symbol == symbol) return int(i);
    return -1;
}

SearchModel::AddButton SearchResultsModel::button(int row) const { return SearchModel::addButton(target_, on_[row]); }

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(results_.size());
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const SearchResult& r = results_[index.row()];
    switch (role) {
    case Qt::DisplayRole: return r.name;
    // What the row shows, read as one line; its button's state follows.
    case Qt::AccessibleTextRole: return r.name + u", "_s + SearchModel::subtitle(r);
    case Qt::AccessibleDescriptionRole: return button(index.row()).tip;
    case SymbolRole: return r.symbol;
    case SubtitleRole: return SearchModel::subtitle(r);
    case OnRole: return bool(on_[index.row()]);
    default: return {};
    }
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
