#pragma once
// The position editor's state and rules: which portfolio it edits, the two
// modes and their fields, pre-filling, the texts around the fields, and
// saving or deleting through the store. The editor widget only shows this
// and forwards what the user does.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "records/detail_ref.h"
#include "records/position.h"
#include "records/quote.h"

class StoreEdits;

class PositionForm : public QObject {
    Q_OBJECT

public:
    // currency and displayName are read afresh each time they are needed.
    PositionForm(StoreEdits& store, DetailRef ref, std::function<QString()> currency,
                 std::function<QString()> displayName, QObject* parent = nullptr);

    bool editing() const { return editing_; }
    bool saving() const { return saving_; }
    // Why the last save stopped, when it says so; cleared by the next start.
    std::optional<QString> error() const { return error_; }

    QString portfolio() const { return portfolio_; }
    // Another portfolio refills the fields from its position.
    void setPortfolio(const QString& id);
    bool byAmount() const { return byAmount_; }
    void setByAmount(bool on);
    QString amountCurrency() const { return amountCurrency_; }
    void setAmountCurrency(const QString& code);

    QString sharesText() const { return sharesText_; }
    QString buyText() const { return buyText_; }
    QString amountText() const { return amountText_; }
    QString investedText() const { return investedText_; }
    void setSharesText(const QString& text) { sharesText_ = text; }
    void setBuyText(const QString& text) { buyText_ = text; }
    void setAmountText(const QString& text) { amountText_ = text; }
    void setInvestedText(const QString& text) { investedText_ = text; }

    // Opens the editor on the active portfolio (with "all": the first that
    // holds the listing, else the first portfolio, else "main"), in shares
    // mode, with the fields filled from the store.
    void begin();
    // Fills the fields from the position of the chosen portfolio.
    void loadFields();
    // Reads the fields and stores the result; stops with the editor open
    // when there is nothing sound to store.
    QCoro::Task<> save();
    // Starts save() without waiting for it.
    void submit();
    void cancel();
    // Removes the holding of the chosen portfolio.
    void remove();

    // ---- what the editor shows --------------------------------------------
    bool showsPortfolios() const;
    // The item has an entry for the chosen portfolio, whatever its shares.
    bool deletable() const;
    // The listing's currency and the display-currency choices, three
    // characters each, once, in plain character order.
    QStringList currencyChoices() const;
    QString buyLabel() const;
    QString investedLabel() const;
    QString sharesPlaceholder() const;
    QString buyPlaceholder() const;
    QString amountPlaceholder() const;
    QString investedPlaceholder() const;
    // "Shares are calculated from the current price (…)" while a quote is there.
    std::optional<QString> priceNote() const;

    // Shares as an editable field shows them: no fraction digits for a whole
    // number, three otherwise (more for a small number, Fmt::typed).
    static QString sharesField(double shares);
    // A buy price as the field shows it: two fraction digits (more for a
    // small price).
    static QString priceField(double price);

Q_SIGNALS:
    void changed();

private:
    std::optional<Quote> storedQuote() const;
    // Shares, buy price, value and dividend within a position's bounds.
    bool fits(const Position& position, const Quote& quote) const;
    void finish();
    bool closedMeanwhile();
    void stop(std::optional<QString> error = std::nullopt);

    StoreEdits& store_;
    DetailRef ref_;
    std::function<QString()> currency_;
    std::function<QString()> displayName_;
    bool editing_ = false;
    bool saving_ = false;
    std::optional<QString> error_;
    QString portfolio_;
    bool byAmount_ = false;
    QString amountCurrency_;
    QString sharesText_;
    QString buyText_;
    QString amountText_;
    QString investedText_;
    // The position the fields were filled from, and their texts then.
    std::optional<Position> loaded_;
    QString loadedSharesText_;
    QString loadedBuyText_;
};
