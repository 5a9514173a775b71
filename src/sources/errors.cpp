/*
 * Turns a MarketError into two yes-or-no judgements, a sentence for the user and a short name. All
 * of them rest on case_; only passing(), and through it the member message(), also looks at the
 * wait. A new Case needs a sentence in message(Case) and a name in what(), and a place in
 * notOffered() if asking again cannot help.
 */
#include "sources/errors.h"

namespace {
// Up to this wait a rate limit passes; beyond it the plan's quota is spent.
constexpr std::chrono::seconds kPassingLimit{3600};
}  // namespace

// A limit without a stated wait does not pass, nor does a wait of exactly 3600 seconds; 60 seconds
// does.
bool MarketError::passing() const { return case_ == limit && retryAfter_ && *retryAfter_ < kPassingLimit; }

bool MarketError::notOffered() const {
    switch (case_) {
    case noKey:
    case invalidKey:
    case notInPlan:
    case unsupported:
    case noSource:
    case chartNeedsKey: return true;
    // Besides limits, outages and busy sources, googleLost and keyringUnread land here, as would a
    // new Case until it is listed above.
    default: return false;
    }
}

// Only the object knows the wait. The static overload has just the Case, so for limit it gives the
// daily-limit sentence.
QString MarketError::message() const { return passing() ? passingLimitMessage() : message(case_); }

QString MarketError::passingLimitMessage() {
    return QStringLiteral("The data source is briefly limiting requests. Quotes will update again shortly.");
}

// The sentences double as translation keys, so rewording one here also cuts it off from its
// translations.
QString MarketError::message(Case c) {
    switch (c) {
    case noKey: return QStringLiteral("No API key yet. Add your key in Settings → Data source.");
    case invalidKey: return QStringLiteral("The API key was rejected. Please check it in Settings → Data source.");
    case notInPlan: return QStringLiteral("Not included in your data plan.");
    case limit: return QStringLiteral("Daily request limit of your data plan reached.");
    case busy: return QStringLiteral("Google is briefly limiting requests. Quotes will update again in a minute.");
    case sourceBusy: return QStringLiteral("The free price source is busy. Please try again in a minute.");
    case unsupported: return QStringLiteral("Not available from this data source.");
    case noSource: return QStringLiteral("No data source yet. Connect Google (free) in Settings → Data source.");
    case googleLost: return QStringLiteral("The Google connection has ended. Please reconnect in Settings → Data source.");
    case chartNeedsKey:
        return QStringLiteral("Longer charts need an optional EODHD or Finnhub key (Settings → Data source).");
    case keyringUnread:
        return QStringLiteral("Could not read the system keyring, so saved keys are not in use yet. Vendane will try "
                              "again.");
    case unreachable:
        return QStringLiteral(
            "The data sources are not answering. The prices shown are from the last update; Vendane "
            "keeps trying.");
    case googleUnreachable:
        return QStringLiteral("Google could not be reached. Vendane will try again in a few minutes.");
    }
    return {};
}

const char* MarketError::what() const noexcept {
    // Indexed by the enum's value, so the order must match Case exactly: limit is 3 and picks the
    // fourth name. A Case without a name here would read past the end.
    static const char* const names[] = {
        "noKey",    "invalidKey", "notInPlan",     "limit",         "busy",        "sourceBusy",       "unsupported",
        "noSource", "googleLost", "chartNeedsKey", "keyringUnread", "unreachable", "googleUnreachable"};
    return names[int(case_)];
}
