#include "detail/sections.h"

#include "detail/core/detail_loader.h"
#include "detail/core/listing_facts.h"
#include "text/translation.h"
#include "store/store.h"
#include "ui/section_card.h"

QString DetailContext::currency() const { return ListingFacts::currency(quote(), loader.state().history); }

bool DetailContext::isTradable() const { return ListingFacts::isTradable(quote()); }

QString DetailContext::displayName() const {
    return ListingFacts::displayName(loader.state().summary, quote(), ref);
}

std::optional<Quote> DetailContext::quote() const { return ListingFacts::quoteOf(store, ref.symbol); }

QWidget* makePositionSection(const DetailContext&, QWidget* parent) {
    return new Section2(t(QStringLiteral("My position")), nullptr, parent);
}

QWidget* makeAlertsSection(const DetailContext&, QWidget* parent) {
    return new Section2(t(QStringLiteral("Price alerts")), nullptr, parent);
}

QWidget* makePerformanceSection(const DetailContext&, QWidget* parent) {
    return new Section2(t(QStringLiteral("Performance")), nullptr, parent);
}

QWidget* makeStatisticsSection(const DetailContext&, QWidget* parent) {
    return new Section2(t(QStringLiteral("Key statistics")), nullptr, parent);
}

QWidget* makeAboutSection(const DetailContext&, QWidget* parent) {
    auto* about = new Section2(t(QStringLiteral("About")), nullptr, parent);
    about->hide();
    return about;
}
