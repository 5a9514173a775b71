// The menu-bar text and the symbols it shows.
#include <QTextBoundaryFinder>

#include "store/store.h"
#include "text/fmt.h"

namespace {
// User-perceived characters, so that an accent or an emoji counts once.
qsizetype graphemes(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}
}  // namespace

std::optional<QString> Store::menuBarText() const {
    QStringList parts;
    for (const QString& symbol : menuBarSymbols_) {
        const auto q = quotes_.constFind(symbol);
        if (q == quotes_.cend()) continue;
        QString label = symbol;
        bool named = false;
        for (const QList<Item>* list : {&items_, &indices_}) {
            for (const Item& i : *list)
                if (i.symbol == symbol) {
                    label = i.name;
                    named = true;
                    break;
                }
            if (named) break;
        }
        if (graphemes(label) > 12) label = symbol;
        const double change = q->previousClose == 0 ? 0 : (q->price - q->previousClose) / q->previousClose * 100;
        // An estimate kept from before reads as an approximation, not as today's price.
        const QString price = (q->stale ? QStringLiteral("\u2248") : QString()) + Fmt::number(q->price, 2);
        parts << label + u' ' + price + u' ' + Fmt::percent(change);
    }
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral("  \u00B7  "));
}

void Store::toggleMenuBar(const QString& symbol) {
    QStringList symbols = menuBarSymbols_;
    if (symbols.removeAll(symbol) > 0) {
        setMenuBarSymbols(std::move(symbols));
        return;
    }
    symbols.append(symbol);
    setMenuBarSymbols(std::move(symbols));
    fetchQuote(symbol);
}
