/*
 * Works out the tray menu's choices and its button text afresh from the store on each call,
 * keeping nothing in between.
 */
#include "settings/core/menu_bar_choice.h"

#include <QSet>

#include "text/translation.h"
#include "store/store_view.h"

QList<MenuBarChoice::Candidate> MenuBarChoice::candidates(const StoreView& store) {
    QList<Candidate> out;
    QSet<QString> favorites;
    for (const Item& i : store.favorites()) {
        favorites.insert(i.symbol);
        out.append({i.symbol, i.name});
    }
    // A symbol that is both a favorite and a bar entry is offered once, at its favorite's place.
    // The set is not consulted for the favorites themselves, so they are listed exactly as the
    // store gives them.
    for (const Item& i : store.indices())
        if (!favorites.contains(i.symbol)) out.append({i.symbol, i.name});
    return out;
}

QString MenuBarChoice::label(const StoreView& store) {
    const QStringList& symbols = store.menuBarSymbols();
    if (symbols.isEmpty()) return t(QStringLiteral("Icon only"));
    if (symbols.size() == 1) {
        const QString& symbol = symbols.first();
        for (const QList<Item>* list : {&store.items(), &store.indices()})
            for (const Item& i : *list)
                if (i.symbol == symbol) return i.name;
        return symbol;
    }
    return QString::number(symbols.size()) + u' ' + t(QStringLiteral("selected"));
}
