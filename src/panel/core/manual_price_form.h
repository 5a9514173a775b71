#pragma once
// The state and rules of the manual-price editor: the pre-filled price, the
// reference it follows (a preset, a listing found by search, or none), the
// debounced reference search, and save, remove and cancel through the store.
// The editor widget only shows this and forwards what the user does.
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "records/search_result.h"
#include "records/item.h"

class StoreEdits;
class ViewState;

class ManualPriceForm : public QObject {
    Q_OBJECT

public:
    // The picker value of "Other value…": never a symbol, never stored.
    static const QString searchMarker;
    static constexpr int searchDelayMs = 350;
    static constexpr int shownResults = 5;

    struct Preset {
        std::optional<QString> symbol;
        QString name;  // English
    };
    static const QList<Preset>& presets();

    // One row of the "Follows" picker.
    struct Choice {
        std::optional<QString> ref;
        QString label;
        bool separatorBefore = false;
    };

    // Pre-fills from the stored manual price or the suggested reference.
    // Closing clears the view's open editor.
    ManualPriceForm(StoreEdits& store, ViewState& view, Item item, QObject* parent = nullptr);

    const Item& item() const { return item_; }
    // The listing's currency, as the price is stored in it.
    QString currency() const;

    QString priceText() const { return priceText_; }
    void setPriceText(const QString& text);

    std::optional<QString> ref() const { return ref_; }
    std::optional<QString> refName() const { return refName_; }
    // The user picked another row: clears the failure, forgets the searched
    // name when a preset was chosen.
    void setRef(const std::optional<QString>& ref);
    bool searchingRef() const { return ref_ == searchMarker; }

    QList<Choice> choices() const;
    int choiceIndex() const;

    QString searchText() const { return searchText_; }
    // Each change restarts the wait; two non-blank characters start a search.
    void setSearchText(const QString& text);
    // The first results, never the listing itself.
    QList<SearchResult> results() const { return found_.mid(0, shownResults); }
    // Below the search field while it shows, translated: the failure of the
    // last search when a source failed it and none found anything; empty
    // otherwise (a search every source answered without a hit shows no line).
    QString searchNotice() const;
    void choose(const SearchResult& result);

    bool canSave() const;
    bool saving() const { return saving_; }
    bool failed() const { return failed_; }
    // A stored manual price exists.
    bool removable() const;

    // Stores the price; the editor closes on success, shows the failure line
    // otherwise.
    void save();
    void remove();
    void cancel();

    // A number for an editable field: ASCII digits, no grouping, as many
    // fraction digits as it takes to read back the same number (at least
    // two), and the language's decimal mark when it is "." or ",".
    static QString fieldNumber(double value);

Q_SIGNALS:
    void changed();
    // The editor is done (saved, removed or cancelled).
    void closed();

private:
    void prefill();
    void runSearch();
    void close();

    StoreEdits& store_;
    ViewState& view_;
    Item item_;
    QString priceText_;
    std::optional<QString> ref_;
    std::optional<QString> refName_;
    bool saving_ = false;
    bool failed_ = false;
    QString searchText_;
    QList<SearchResult> found_;
    bool searchFailed_ = false;
    QTimer searchDelay_;
    // Bumped by every keystroke; a search whose number is stale writes nothing.
    quint64 searchGeneration_ = 0;
};
