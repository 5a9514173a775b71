#pragma once
// The key-based market-data provider the user chose, and its web pages.
#include <QString>
#include <QUrl>
#include <optional>

enum class DataProvider { eodhd, finnhub };

namespace Provider {
inline constexpr DataProvider allCases[] = {DataProvider::eodhd, DataProvider::finnhub};

// Raw value: also the keyring account and the stored preference value.
QString rawValue(DataProvider p);
// Exact, case-sensitive match of the raw value.
std::optional<DataProvider> fromRawValue(const QString& raw);
QString displayName(DataProvider p);

QUrl signupURL(DataProvider p);
QUrl keyURL(DataProvider p);
QUrl pricingURL(DataProvider p);
QUrl termsURL(DataProvider p);

// The stored choice, read at each use: finnhub only for exactly "finnhub".
DataProvider current();
}  // namespace Provider
