#pragma once
// The key-based market-data provider the user chose, and its web pages.
#include <QString>
#include <QHashFunctions>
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

// Hashes the raw value, so sets and maps key on the keyring account.
inline size_t qHash(DataProvider p, size_t seed = 0) noexcept { return qHash(Provider::rawValue(p), seed); }
