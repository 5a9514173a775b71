#pragma once
// Every key of the preferences file, with its type and what it reads as while
// unset. The file keeps these names and types: earlier files must still read.
#include "platform/setting.h"

namespace Settings {
// Records, as JSON; the store keeps their defaults.
inline const Setting<QJsonValue> items{"items"};
inline const Setting<QJsonValue> bar{"bar"};
inline const Setting<QJsonValue> portfolios{"portfolios"};
inline const Setting<QJsonValue> alerts{"alerts"};
inline const Setting<QJsonValue> manualQuotes{"manualQuotes"};

// First run and launch.
inline const Setting<bool> starterDone{"starterDone", false};
inline const Setting<bool> introDone{"introDone", false};
inline const Setting<bool> wantsLogin{"wantsLogin", true};
inline const Setting<bool> migratedTallyra{"migratedTallyra", false};

// The settings page.
inline const Setting<QString> activePortfolio{"activePortfolio", QStringLiteral("all")};
inline const Setting<QString> appearance{"appearance", QStringLiteral("dark")};
inline const Setting<double> interval{"interval", 30.0};  // seconds
inline const Setting<QStringList> menuBarSymbols{"menuBarSymbols"};
inline const Setting<bool> hotKey{"hotkey", true};
inline const Setting<QString> language{"lang", QStringLiteral("en")};
inline const Setting<QString> displayCurrency{"currency", QStringLiteral("USD")};
inline const Setting<QString> market{"market", QStringLiteral("US")};
inline const Setting<QStringList> hidden{"hidden"};
inline const Setting<QString> broker{"broker", QStringLiteral("tr")};  // the first broker of the picker
inline const Setting<QString> dataProvider{"dataProvider", QStringLiteral("eodhd")};
inline const Setting<bool> autoUpdateCheck{"autoUpdateCheck", true};
// The newest version an automatic check has announced, so it nags only once.
inline const Setting<QString> updateAnnounced{"updateAnnounced"};

// Google: the connected spreadsheet and the OAuth client, which the
// environment may override.
inline const Setting<QString> googleSheetID{"googleSheetID"};
inline const Setting<QStringList> googleSheetRows{"googleSheetRows"};
inline const Setting<QString> googleClientID{"googleClientID"};
inline const Setting<QString> googleClientSecret{"googleClientSecret"};

// The names of the files an import has yet to do; what a start finds here
// names an import that the last run ended before it was done.
inline const Setting<QStringList> importsUnderWay{"importsUnderWay"};
// For the identifiers import files gave (an ISIN, a WKN, a name in
// capitals), the symbol of the listing found for each: {"US0378331005":
// "AAPL"}.
inline const Setting<QJsonValue> importedListings{"importedListings"};

// Caches kept across launches.
inline const Setting<QJsonValue> symbolInfo{"symbolInfo"};
inline const Setting<QJsonValue> googleAlternates{"googleAlt3"};
}  // namespace Settings
