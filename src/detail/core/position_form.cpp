/*
 * Holds the state of the position editor and carries its input into the store. begin picks a
 * portfolio and fills the fields, the setters change them, and save reads them back as either a
 * number of shares or an amount of money. save is a coroutine that may wait for a quote and for
 * conversions, and meanwhile the editor can be closed or the form destroyed, so it checks for both
 * after each wait. It ends in stop, which leaves the editor open, or in finish, which closes it.
 * State changes other than typed text are announced through changed.
 */
#include "detail/core/position_form.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorofuture.h>

#include "sources/errors.h"
#include "store/store_edits.h"
#include "text/fmt.h"
#include "text/number_parse.h"
#include "text/translation.h"
#include "text/trim.h"

PositionForm::PositionForm(StoreEdits& store, DetailRef ref, std::function<QString()> currency,
                           std::function<QString()> displayName, QObject* parent)
    : QObject(parent),
      store_(store),
      ref_(std::move(ref)),
      currency_(std::move(currency)),
      displayName_(std::move(displayName)) {}

// The text may carry fewer digits than the stored number, which is why save compares texts before
// it parses them.
QString PositionForm::sharesField(double shares) { return Fmt::typed(shares, std::round(shares) == shares ? 0 : 3); }

QString PositionForm::priceField(double price) { return Fmt::typed(price, 2); }

void PositionForm::setPortfolio(const QString& id) {
    // Choosing the same portfolio again must not refill the fields, or what the user has typed
    // would be lost.
    if (portfolio_ == id) return;
    portfolio_ = id;
    loadFields();
}

void PositionForm::setByAmount(bool on) {
    if (byAmount_ == on) return;
    // The fields of the other mode keep their text, so switching back and forth loses nothing.
    byAmount_ = on;
    Q_EMIT changed();
}

void PositionForm::setAmountCurrency(const QString& code) {
    if (amountCurrency_ == code) return;
    amountCurrency_ = code;
    Q_EMIT changed();
}

void PositionForm::begin() {
    QString id = store_.activePortfolio();
    // "all" is a sum over portfolios and can't be edited, so a single portfolio has to be found.
    if (id == u"all") {
        id.clear();
        // The user's order of portfolios, then any other holding.
        const Item item = store_.item(ref_);
        QStringList order;
        for (const Portfolio& p : store_.portfolios()) order.append(p.id);
        order.append(item.positions.keys());
        // The loop ends at the first portfolio with shares above zero. With portfolios a and b and
        // 5 shares in b only, b is opened. An id listed twice does no harm, since it was already
        // passed over the first time.
        for (auto it = order.cbegin(); it != order.cend() && id.isEmpty(); ++it)
            if (item.positions.value(*it).shares > 0) id = *it;
        if (id.isEmpty())
            id = store_.portfolios().isEmpty() ? QStringLiteral("main") : store_.portfolios().first().id;
    }
    // Must be set before loadFields, which looks up the position under this id.
    portfolio_ = id;
    error_.reset();
    loadFields();
    amountCurrency_ = store_.displayCurrency();
    byAmount_ = false;
    editing_ = true;
    Q_EMIT changed();
}

void PositionForm::loadFields() {
    const Item item = store_.item(ref_);
    const auto found = item.positions.constFind(portfolio_);
    if (found != item.positions.cend()) {
        // Keeps the exact figures next to their shortened texts, for save to fall back on.
        loaded_ = *found;
        sharesText_ = sharesField(found->shares);
        buyText_ = found->buyPrice ? priceField(*found->buyPrice) : QString();
    } else {
        loaded_.reset();
        sharesText_.clear();
        buyText_.clear();
    }
    // Taken right after filling, so that any later difference means the user edited the field.
    loadedSharesText_ = sharesText_;
    loadedBuyText_ = buyText_;
    amountText_.clear();
    investedText_.clear();
    Q_EMIT changed();
}

std::optional<Quote> PositionForm::storedQuote() const {
    const auto q = store_.quotes().constFind(ref_.symbol);
    if (q == store_.quotes().cend()) return std::nullopt;
    return *q;
}

void PositionForm::stop(std::optional<QString> error) {
    saving_ = false;
    // Called without an argument, this also clears an earlier error, so the editor stays open
    // without a message.
    error_ = std::move(error);
    Q_EMIT changed();
}

bool PositionForm::closedMeanwhile() {
    // Cancel, Delete or another save closed the editor while this one waited.
    if (editing_) return false;
    // cancel leaves saving_ set, so the waiting save clears it here once it wakes up.
    if (saving_) stop();
    return true;
}

void PositionForm::finish() {
    // Clearing editing_ also tells a save that is still waiting to give up, through
    // closedMeanwhile.
    editing_ = false;
    saving_ = false;
    error_.reset();
    Q_EMIT changed();
}

void PositionForm::submit() { save(); }

QCoro::Task<> PositionForm::save() {
    // The form or the store may be gone when a wait ends. These pointers turn null then, while
    // store_ as a reference would dangle.
    QPointer<PositionForm> self(this);
    QPointer<StoreEdits> store(&store_);
    const QString symbol = ref_.symbol;

    std::optional<Quote> quote = storedQuote();
    if (!quote) {
        const auto access = store_.marketAccess();
        // No quote: nothing is stored, and the editor says why, or the click
        // would seem lost.
        QString why = t(QStringLiteral("The price service did not answer."));
        try {
            auto fetching = access->quote(symbol);
            Quote fetched = co_await fetching;
            quote = std::move(fetched);
        } catch (const MarketError& e) {
            // Any other exception is swallowed below and leaves the general text in place.
            why = t(e.message());
        } catch (...) {}
        // This check must come before any use of a member, since closedMeanwhile already reads the
        // form's state.
        if (!self || !store) co_return;
        if (closedMeanwhile()) co_return;
        if (!quote) {
            stop(why);
            co_return;
        }
    }

    saving_ = true;
    error_.reset();
    Q_EMIT changed();

    // Left empty, this makes setPosition remove the holding. That happens for an empty shares
    // field or for zero shares.
    std::optional<Position> position;
    if (byAmount_) {
        // Without a price there is no number of shares to derive.
        if (!(quote->price > 0) || !std::isfinite(quote->price)) {
            stop(t(QStringLiteral("There is no price to divide by.")));
            co_return;
        }
        const std::optional<double> amount = parseNumber(amountText_);
        // An unreadable, zero or negative amount stops without a message; the editor just stays
        // open.
        if (!amount || !(*amount > 0)) {
            stop();
            co_return;
        }
        // Copied before the wait, because the user can change the currency or the field while the
        // conversion runs.
        const QString from = amountCurrency_;
        const QString invested = investedText_;
        auto converting = store_.convert(*amount, from, quote->currency);
        const std::optional<double> value = co_await converting;
        if (!self || !store) co_return;
        if (closedMeanwhile()) co_return;
        // An amount worth 1000 in the quote's currency at a price of 50 gives 20 shares. A failed
        // conversion counts as 0 and stops below.
        const double shares = value ? *value / quote->price : 0;
        if (!value || !(shares > 0)) {
            stop();
            co_return;
        }
        position = Position{shares, std::nullopt};
        // The invested sum is optional: if it can't be read or converted, the position is stored
        // without a buy price.
        if (const std::optional<double> sum = parseNumber(invested); sum && *sum > 0) {
            auto convertingSum = store_.convert(*sum, from, quote->currency);
            const std::optional<double> paid = co_await convertingSum;
            if (!self || !store) co_return;
            if (closedMeanwhile()) co_return;
            // Dividing by the shares makes it a price per share: 800 paid for 20 shares gives 40.
            if (paid) position->buyPrice = *paid / shares;
        }
    } else if (!trimBlanks(sharesText_).isEmpty()) {
        // A field left as it was filled keeps the stored figure with every
        // digit; the field shows it shorter.
        const bool sharesKept = loaded_ && sharesText_ == loadedSharesText_;
        const bool buyKept = loaded_ && buyText_ == loadedBuyText_;
        // Only an empty field or zero removes the holding: a typo must not.
        const std::optional<double> shares = sharesKept ? loaded_->shares : parseNumber(sharesText_);
        if (!shares || *shares < 0) {
            stop(t(QStringLiteral("Enter a number of shares, or 0 to remove the position.")));
            co_return;
        }
        // With zero shares the buy price isn't even read, so a typo there can't block a removal.
        if (*shares > 0) {
            // Only an empty field leaves the buy price out: a typo must not.
            std::optional<double> buy;
            if (buyKept)
                buy = loaded_->buyPrice;
            else if (!trimBlanks(buyText_).isEmpty() && !(buy = parseNumber(buyText_))) {
                stop(t(QStringLiteral("Enter the average buy price as a number, or leave it empty.")));
                co_return;
            }
            position = Position{*shares, buy};
        }
    }

    // A removal has no position to check and goes straight to the store.
    if (position && !fits(*position, *quote)) {
        stop(t(QStringLiteral("This number is too large for a position.")));
        co_return;
    }
    // The name is asked for only now, so one that loaded while the editor was open is the one
    // passed on.
    store_.setPosition(DetailRef{symbol, displayName_()}, portfolio_, position);
    finish();
}

bool PositionForm::fits(const Position& position, const Quote& quote) const {
    if (!position.sound()) return false;
    // A broken quote or dividend is the source's fault, not the user's.
    if (std::isfinite(quote.price) && !position.soundAt(quote.price)) return false;
    // The dividend rate is tested like a price, since the card multiplies it by the shares too. A
    // missing or non-finite rate doesn't block saving.
    const auto dividend = store_.dividends().constFind(ref_.symbol);
    return dividend == store_.dividends().cend() || !dividend->rate || !std::isfinite(*dividend->rate) ||
           position.soundAt(*dividend->rate);
}

void PositionForm::cancel() {
    // saving_ is left alone here; a save that is still waiting resets it in closedMeanwhile.
    editing_ = false;
    error_.reset();
    Q_EMIT changed();
}

void PositionForm::remove() {
    store_.setPosition(ref_, portfolio_, std::nullopt);
    finish();
}

bool PositionForm::showsPortfolios() const { return store_.portfolios().size() >= 2; }

bool PositionForm::deletable() const { return store_.item(ref_).positions.contains(portfolio_); }

QStringList PositionForm::currencyChoices() const {
    QStringList codes = StoreView::currencies();
    codes.append(currency_());
    // Drops an empty listing currency, among others, which would otherwise be offered as a blank
    // choice.
    codes.removeIf([](const QString& c) { return c.size() != 3; });
    // Sorting has to come first, because unique only removes equal neighbours.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// Names the listing's currency, because save stores this field without converting it.
QString PositionForm::buyLabel() const {
    return t(QStringLiteral("Avg. buy price")) + QStringLiteral(" (") + currency_() + QStringLiteral(", ") +
           t(QStringLiteral("optional")) + u')';
}

// Names the chosen amount currency, because save converts the invested sum from the same currency
// as the amount.
QString PositionForm::investedLabel() const {
    return t(QStringLiteral("Invested (optional, for gain/loss)")) + QStringLiteral(" · ") + amountCurrency_;
}

QString PositionForm::sharesPlaceholder() const { return Fmt::number(10.5, 1); }

QString PositionForm::buyPlaceholder() const {
    const std::optional<Quote> q = storedQuote();
    // Without a stored quote, 100 serves as the example price.
    return Fmt::number(q ? q->price : 100, 2);
}

QString PositionForm::amountPlaceholder() const { return Fmt::number(1250, 0); }

QString PositionForm::investedPlaceholder() const { return Fmt::number(1000, 0) + u' ' + amountCurrency_; }

std::optional<QString> PositionForm::priceNote() const {
    const std::optional<Quote> q = storedQuote();
    if (!q) return std::nullopt;
    return t(QStringLiteral("Shares are calculated from the current price")) + QStringLiteral(" (") +
           Fmt::price(q->price, q->currency, false) + u')';
}
