#pragma once
// Finnhub and EODHD on 127.0.0.1 with the same listings S0, S1, …: each
// quoted at 100 (previous close 99) and paying 1.00 a year.
#include <QStringList>

#include <chrono>
#include <string>
#include <vector>

#include "support/fake_eodhd.h"
#include "support/fake_finnhub.h"

struct PayingListings {
    explicit PayingListings(int count) {
        for (int i = 0; i < count; ++i) {
            const QString symbol = QStringLiteral("S%1").arg(i);
            symbols << symbol;
            finnhub.quote(symbol, 100, 99);
            finnhub.dividend(symbol, 1);
            eodhd.quote(symbol, 100, 99);
            eodhd.dividends(symbol, {0.5, 0.5});
        }
    }
    // Both fakes' dividend requests wait (see holdDividends).
    void holdDividends(int status, std::chrono::milliseconds patience = std::chrono::minutes(2)) {
        finnhub.holdDividends(status, patience);
        eodhd.holdDividends(status, patience);
    }
    void releaseDividends() {
        finnhub.releaseDividends();
        eodhd.releaseDividends();
    }
    // The dividend requests one fake received, in order: the symbol asked
    // for, as its path or query names it.
    std::vector<std::string> dividendRequests(bool fromFinnhub) const {
        std::vector<std::string> asked;
        for (const RecordedRequest& r : fromFinnhub ? finnhub.requests() : eodhd.requests()) {
            if (r.path == "/api/v1/stock/metric") asked.push_back(r.param("symbol"));
            if (r.path.starts_with("/api/div/")) asked.push_back(r.path.substr(9));
        }
        return asked;
    }

    FakeFinnhub finnhub{1 << 30};  // a plan whose limit no test meets
    FakeEodhd eodhd;
    QStringList symbols;
};
