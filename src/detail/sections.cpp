#include "detail/sections.h"

#include "detail/about_section.h"
#include "detail/alerts_section.h"
#include "detail/core/detail_loader.h"
#include "detail/core/listing_facts.h"
#include "detail/performance_section.h"
#include "detail/position_card.h"
#include "detail/statistics_section.h"
#include "store/store.h"

QString DetailContext::currency() const { return ListingFacts::currency(quote(), loader.state().history); }

bool DetailContext::isTradable() const { return ListingFacts::isTradable(quote()); }

QString DetailContext::displayName() const {
    return ListingFacts::displayName(loader.state().summary, quote(), ref);
}

std::optional<Quote> DetailContext::quote() const { return ListingFacts::quoteOf(store, ref.symbol); }

QWidget* makePositionSection(const DetailContext& context, QWidget* parent) {
    return new PositionCard(context, parent);
}

QWidget* makeAlertsSection(const DetailContext& context, QWidget* parent) {
    return new AlertsSection(context, parent);
}

QWidget* makePerformanceSection(const DetailContext& context, QWidget* parent) {
    return new PerformanceSection(context, parent);
}

QWidget* makeStatisticsSection(const DetailContext& context, QWidget* parent) {
    return new StatisticsSection(context, parent);
}

QWidget* makeAboutSection(const DetailContext& context, QWidget* parent) { return new AboutSection(context, parent); }
