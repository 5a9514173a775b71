#pragma once
// The search results as shown, as a list model: each hit with its name, its
// "symbol · type · exchange" line and whether it is already where the
// search's target puts it (the star, the briefcase or the check of its
// button). New results of the same hits only change the marks.
#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include "panel/core/search_model.h"
#include "records/search_result.h"

class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles {
        SymbolRole = Qt::UserRole + 1,
        SubtitleRole,  // "symbol · type · exchange"
        OnRole,        // already where the target puts it
    };

    explicit SearchResultsModel(QObject* parent = nullptr);

    void setResults(const QList<SearchResult>& results, SearchTarget target, const QSet<QString>& on);
    // The marks alone, after the lists they stand for changed.
    void setOn(const QSet<QString>& on);
    // Texts follow a new interface language.
    void retranslate();

    SearchTarget target() const { return target_; }
    const SearchResult& result(int row) const { return results_[row]; }
    int indexOf(const QString& symbol) const;
    // The trailing button of a row as it shows now.
    SearchModel::AddButton button(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<SearchResult> results_;
    QList<bool> on_;
    SearchTarget target_ = SearchTarget::favorites;
};
