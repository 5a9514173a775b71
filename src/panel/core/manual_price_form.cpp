#include "panel/core/manual_price_form.h"

#include <QPointer>
#include <cmath>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "text/fmt.h"
#include "text/number_parse.h"
#include "text/translation.h"
#include "text/trim.h"
#include "sources/sym.h"
#include "sources/symbol_info.h"
#include "panel/core/search_model.h"
#include "panel/core/view_state.h"
#include "store/store_edits.h"

const QString ManualPriceForm::searchMarker = QStringLiteral("\u0001other");

namespace {
QCoro::Task<> storeTask(QPointer<ManualPriceForm> form, StoreEdits* store, QString symbol, double price,
                        std::optional<QString> ref, std::optional<QString> refName, std::function<void(bool)> done) {
    QPointer<StoreEdits> owner(store);
    auto storing = store->setManual(symbol, price, ref, refName);
    const bool ok = co_await storing;
    if (form && owner) done(ok);
}

// Hands over the hits, or nothing when the search failed.
QCoro::Task<> searchTask(QPointer<ManualPriceForm> form, std::shared_ptr<const MarketAccess> access, QString text,
                         std::function<void(std::optional<QList<SearchResult>>)> done) {
    std::optional<QList<SearchResult>> hits;
    try {
        auto asking = access->search(text);
        hits = co_await asking;
    } catch (...) {
    }
    if (form) done(std::move(hits));
}
}  // namespace

const QList<ManualPriceForm::Preset>& ManualPriceForm::presets() {
    static const QList<Preset> list{
        {std::nullopt, QStringLiteral("None (fixed price)")},
        {QStringLiteral("GC=F"), QStringLiteral("Gold")},
        {QStringLiteral("SI=F"), QStringLiteral("Silver")},
        {QStringLiteral("^STOXX"), QStringLiteral("STOXX Europe 600")},
        {QStringLiteral("^GSPC"), QStringLiteral("S&P 500")},
        {QStringLiteral("^GDAXI"), QStringLiteral("DAX")},
        {QStringLiteral("URTH"), QStringLiteral("MSCI World")},
    };
    return list;
}

ManualPriceForm::ManualPriceForm(StoreEdits& store, ViewState& view, Item item, QObject* parent)
    : QObject(parent), store_(store), view_(view), item_(std::move(item)) {
    searchDelay_.setSingleShot(true);
    searchDelay_.setInterval(searchDelayMs);
    connect(&searchDelay_, &QTimer::timeout, this, &ManualPriceForm::runSearch);
    prefill();
}

void ManualPriceForm::prefill() {
    const auto stored = store_.manualQuotes().constFind(item_.symbol);
    if (stored == store_.manualQuotes().cend()) {
        ref_ = StoreView::suggestedRef(item_.name);
        return;
    }
    ref_ = stored->ref;
    refName_ = stored->refName;
    const auto quote = store_.quotes().constFind(item_.symbol);
    priceText_ = fieldNumber(quote != store_.quotes().cend() ? quote->price : stored->price);
}

QString ManualPriceForm::fieldNumber(double value) { return Fmt::field(value, 2); }

QString ManualPriceForm::currency() const {
    const std::optional<SymbolInfo::Entry> info = SymbolInfo::get(item_.symbol);
    return info && !info->currency.isEmpty() ? info->currency : Sym::guessCurrency(item_.symbol);
}

void ManualPriceForm::setPriceText(const QString& text) {
    if (priceText_ == text) return;
    priceText_ = text;
    Q_EMIT changed();
}

void ManualPriceForm::setRef(const std::optional<QString>& ref) {
    if (ref_ == ref) return;
    ref_ = ref;
    failed_ = false;
    for (const Preset& p : presets())
        if (p.symbol == ref) refName_.reset();
    Q_EMIT changed();
}

QList<ManualPriceForm::Choice> ManualPriceForm::choices() const {
    QList<Choice> list;
    bool preset = !ref_;
    for (const Preset& p : presets()) {
        list.append({p.symbol, t(p.name)});
        preset = preset || p.symbol == ref_;
    }
    if (ref_ && !preset && *ref_ != searchMarker) list.append({ref_, refName_.value_or(*ref_)});
    list.append({searchMarker, t(QStringLiteral("Other value…")), true});
    return list;
}

int ManualPriceForm::choiceIndex() const {
    const QList<Choice> list = choices();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].ref == ref_) return int(i);
    return 0;
}

void ManualPriceForm::setSearchText(const QString& text) {
    searchText_ = text;
    ++searchGeneration_;
    searchDelay_.stop();
    if (trimBlanks(text).size() < 2) {
        found_.clear();
        searchFailed_ = false;
        Q_EMIT changed();
        return;
    }
    searchDelay_.start();
    Q_EMIT changed();
}

void ManualPriceForm::runSearch() {
    const quint64 generation = searchGeneration_;
    QPointer<ManualPriceForm> self(this);
    searchTask(self, store_.marketAccess(), trimBlanks(searchText_),
               [this, generation](std::optional<QList<SearchResult>> hits) {
                   if (generation != searchGeneration_) return;
                   searchFailed_ = !hits;
                   found_ = hits.value_or(QList<SearchResult>());
                   found_.removeIf([&](const SearchResult& r) { return r.symbol == item_.symbol; });
                   Q_EMIT changed();
               });
}

void ManualPriceForm::choose(const SearchResult& result) {
    ++searchGeneration_;
    searchDelay_.stop();
    setRef(result.symbol);
    refName_ = result.name;
    searchText_.clear();
    found_.clear();
    searchFailed_ = false;
    Q_EMIT changed();
}

QString ManualPriceForm::searchNotice() const {
    return searchFailed_ && searchingRef() ? SearchModel::failedText() : QString();
}

bool ManualPriceForm::canSave() const {
    const std::optional<double> price = parseNumber(priceText_);
    return !saving_ && price && *price > 0 && ref_ != searchMarker;
}

bool ManualPriceForm::removable() const { return store_.manualQuotes().contains(item_.symbol); }

void ManualPriceForm::save() {
    const std::optional<double> price = parseNumber(priceText_);
    if (!price || !(*price > 0) || saving_ || ref_ == searchMarker) return;
    saving_ = true;
    Q_EMIT changed();
    storeTask(QPointer<ManualPriceForm>(this), &store_, item_.symbol, *price, ref_, refName_, [this](bool ok) {
        saving_ = false;
        if (ok) {
            close();
            return;
        }
        failed_ = true;
        Q_EMIT changed();
    });
}

void ManualPriceForm::remove() {
    store_.removeManual(item_.symbol);
    close();
}

void ManualPriceForm::cancel() { close(); }

void ManualPriceForm::close() {
    view_.setManualEdit(std::nullopt);
    Q_EMIT closed();
}
