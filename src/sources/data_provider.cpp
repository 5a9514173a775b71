#include "sources/data_provider.h"

#include "sources/settings.h"

namespace {
QString site(DataProvider p) {
    return p == DataProvider::finnhub ? QStringLiteral("https://finnhub.io") : QStringLiteral("https://eodhd.com");
}
QUrl page(DataProvider p, const char* eodhdPath, const char* finnhubPath) {
    return QUrl(site(p) + QString::fromLatin1(p == DataProvider::finnhub ? finnhubPath : eodhdPath));
}
}  // namespace

QString Provider::rawValue(DataProvider p) {
    return p == DataProvider::finnhub ? QStringLiteral("finnhub") : QStringLiteral("eodhd");
}

std::optional<DataProvider> Provider::fromRawValue(const QString& raw) {
    if (raw == QLatin1String("eodhd")) return DataProvider::eodhd;
    if (raw == QLatin1String("finnhub")) return DataProvider::finnhub;
    return std::nullopt;
}

QString Provider::displayName(DataProvider p) {
    return p == DataProvider::finnhub ? QStringLiteral("Finnhub") : QStringLiteral("EODHD");
}

QUrl Provider::signupURL(DataProvider p) { return page(p, "/register", "/register"); }
QUrl Provider::keyURL(DataProvider p) { return page(p, "/cp/settings", "/dashboard"); }
QUrl Provider::pricingURL(DataProvider p) { return page(p, "/pricing", "/pricing"); }
QUrl Provider::termsURL(DataProvider p) { return page(p, "/financial-apis/terms-conditions", "/terms-of-service"); }

DataProvider Provider::current() {
    return Settings::dataProvider.get() == QStringLiteral("finnhub") ? DataProvider::finnhub
                                                                                           : DataProvider::eodhd;
}
