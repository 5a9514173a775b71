#pragma once
// What the view logic changes besides reading: positions, lists, manual
// prices, the data source, backups, and the market layer it asks directly.
// Store implements it; tests hand the view logic an in-memory one.
#include <QByteArray>
#include <memory>
#include <qcoro/qcorotask.h>

#include "store/market_access.h"
#include "store/store_view.h"

class Prefs;

class StoreEdits : public StoreView {
    Q_OBJECT
public:
    using StoreView::StoreView;

    // The preferences file the lists live in (the screen keeps its own
    // settings there too).
    virtual Prefs& defaults() const = 0;
    // The market layer (shared with the import).
    virtual std::shared_ptr<const MarketAccess> marketAccess() const = 0;

    // Stores a quote fetched elsewhere; false for one whose numbers are not finite.
    virtual bool setQuote(const QString& symbol, const Quote& quote) = 0;
    // One amount in another currency, loading missing rates first.
    virtual QCoro::Task<std::optional<double>> convert(double amount, QString from, QString to) = 0;
    // One refresh of every tracked symbol; returns at once while one runs.
    virtual QCoro::Task<> refresh() = 0;
    virtual void search(const QString& query) = 0;

    virtual void update(const Item& item) = 0;
    // Drag reorder of a shown list; toInsertion counts in that list before the move.
    virtual void moveItem(const QString& symbol, int toInsertion, const QList<Item>& list) = 0;
    virtual void addToBar(const QString& symbol, const QString& name) = 0;
    virtual void removeIndex(const QString& symbol) = 0;
    // Drag reorder of the shown tiles; toInsertion counts in that list before the move.
    virtual void moveIndex(const QString& symbol, int toInsertion, const QList<Item>& list) = 0;

    virtual void setPosition(const DetailRef& ref, const QString& portfolio,
                             const std::optional<Position>& position) = 0;
    virtual void renamePortfolio(const QString& id, const QString& name) = 0;
    virtual void deletePortfolio(const QString& id) = 0;

    // False, storing nothing, when the reference cannot be priced or cannot
    // be followed.
    virtual QCoro::Task<bool> setManual(QString symbol, double price, std::optional<QString> ref,
                                        std::optional<QString> refName) = 0;
    virtual void removeManual(const QString& symbol) = 0;

    // Saves the choice, empties the quote table and refreshes.
    virtual void setDataProvider(DataProvider provider) = 0;
    // A change empties the quote table and refreshes; the same value does nothing.
    virtual void setGoogleConnected(bool connected) = 0;

    // Restores from a backup document; false, changing nothing, when it is
    // not one, with the sentence for the user in *rejection (when given).
    virtual bool importData(const QByteArray& data, QString* rejection = nullptr) = 0;
    // Writes the backup document to a file; the system's error text on failure.
    virtual std::optional<QString> writeBackup(const QString& path) const = 0;

Q_SIGNALS:
    // A change could not be written to the preferences file.
    void saveFailed(const QString& key);
    // A write landed: the file holds every change so far, whatever failed
    // before.
    void savesLanded();
};
