#pragma once
// One hit of a search; the symbol is ready to quote.
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

struct SearchResult {
    QString symbol;
    QString name;
    // Instrument-type word.
    QString type;
    // Venue label or code as the source gives it.
    QString exchange;

    QString id() const { return symbol; }
    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

inline size_t qHash(const SearchResult& r, size_t seed = 0) noexcept {
    return qHashMulti(seed, r.symbol, r.name, r.type, r.exchange);
}

// The hits of a search, and the instrument types a source that failed beside
// them might have added: for those types the hits are not the whole answer.
struct SearchHits {
    QList<SearchResult> results;
    QSet<QString> unsearchedTypes;
};
