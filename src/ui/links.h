#pragma once
// Opening addresses outside the application: the browser, and a listing in a
// stocks application where the desktop has one.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace Links {
// Opens an address with the desktop (QDesktopServices unless replaced).
void open(const QUrl& url);
// Replaces how addresses are opened (tests record them); empty restores the desktop.
void setOpener(std::function<void(const QUrl&)> opener);

// "stocks://?symbol=" with the symbol percent-encoded for a query: letters,
// digits, ".", "-", "=" and the like stay, "^" becomes %5E, and "&", "+" and
// "#" are encoded too, so the symbol stays one value.
QUrl stocksURL(const QString& symbol);
// The listing's Google Finance page, the symbol encoded as one query value;
// the start page without a symbol.
QUrl financeURL(const std::optional<QString>& symbol);

// Whether the desktop has an application registered for the URL scheme
// (x-scheme-handler/<scheme> in the mimeapps.list files and the
// mimeinfo.cache files of the XDG folders).
bool schemeHandled(const QString& scheme);

// Opens the listing in a stocks application where a handler for "stocks:" is
// registered, otherwise its Google Finance page in the browser.
void openStocks(const std::optional<QString>& symbol);
}  // namespace Links
