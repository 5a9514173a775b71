#pragma once
// The "Show in tray" menu: which listings it offers and what its closed
// button reads.
#include <QList>
#include <QString>

class StoreView;

namespace MenuBarChoice {
struct Candidate {
    QString symbol;
    QString name;  // as stored, never translated
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// The favorites (pinned first), then the bar entries that are not favorites,
// in bar order.
QList<Candidate> candidates(const StoreView& store);

// "Icon only" for none; the name of a single symbol (the first item, else bar
// entry, with it; the bare symbol when neither has it); "<n> selected" for more.
QString label(const StoreView& store);
}  // namespace MenuBarChoice
