#pragma once
// The search field in the panel's header and, while a search is on, the
// search area in place of the tab content: a mode header for portfolio and
// bar searches, suggestions for an empty query and the result list.
#include <QFrame>
#include <QLineEdit>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>

#include "records/search_result.h"
#include "panel/core/search_model.h"
#include "panel/core/view_state.h"
#include "ui/flow_chips.h"

class ContentView;
class QScrollArea;
class QVBoxLayout;
class SymbolButton;
class ToneLabel;
class ToneIcon;
class FlowChips;
class ResultView;
class SearchResultsModel;

// The search text field. A placeholder too long for the field shows in a
// smaller size (down to promptFloorPx) rather than cut; only below that is it
// cut with "…".
class PromptEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int promptFloorPx = 11;
    explicit PromptEdit(QWidget* parent = nullptr);
    // The placeholder as painted at the current width, and its size in px.
    QString shownPrompt() const;
    int promptPx() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where QLineEdit puts its text.
    QRectF promptRect() const;
    QFont promptFont() const;
};

class SearchField : public QFrame {
    Q_OBJECT

public:
    explicit SearchField(ContentView& view, QWidget* parent = nullptr);
    PromptEdit* edit() const { return edit_; }
    SymbolButton* clearButton() const { return clear_; }
    QWidget* spinner() const { return spinner_; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update_();

    ContentView& view_;
    PromptEdit* edit_;
    QWidget* spinner_;
    SymbolButton* clear_;
};

class SearchArea : public QWidget {
    Q_OBJECT

public:
    explicit SearchArea(ContentView& view, QWidget* parent = nullptr);

    QWidget* header() const { return header_; }
    ToneLabel* title() const { return title_; }
    SymbolButton* doneButton() const { return done_; }
    ResultView* resultView() const { return list_; }
    SearchResultsModel* results() const { return results_; }
    // The symbols of the result rows in order; none for an empty query.
    QStringList rows() const;
    // The row of a symbol, invalid when it is not shown.
    QModelIndex row(const QString& symbol) const;
    // The row's trailing button as it shows now.
    SearchModel::AddButton addButton(const QString& symbol) const;
    // "No results", or the failure of a search a source could not answer.
    ToneLabel* noResults() const { return noResults_; }
    // The empty-query suggestions: bar chips or favorites.
    QWidget* suggestions() const { return suggestions_; }
    FlowChips* popularChips() const { return chips_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void refreshResults();
    void refreshButtons();
    void refreshEmpty();
    void rebuildSuggestions();
    void act(int row);
    void open(int row);

    ContentView& view_;
    QWidget* header_;
    ToneIcon* headerIcon_;
    ToneLabel* title_;
    SymbolButton* done_;
    QScrollArea* scroll_;
    QWidget* resultsBox_;
    ToneLabel* noResults_;
    SearchResultsModel* results_;
    ResultView* list_;
    QPointer<QWidget> suggestions_;
    QPointer<FlowChips> chips_;
    QWidget* suggestionsHost_;
};
