#pragma once
// Finnhub on 127.0.0.1 behind its rate limit: quotes from a table the test
// fills and empty searches, in Finnhub's wire format. Past `perWindow`
// requests in a window (a minute, as Finnhub's plans count; a test may take a
// shorter one) every request is answered 429 with Finnhub's body and its
// X-Ratelimit headers, until the window ends.
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <chrono>
#include <mutex>
#include <string>

#include "support/fake_service.h"

class FakeFinnhub {
public:
    explicit FakeFinnhub(int perWindow = 60, std::chrono::milliseconds window = std::chrono::minutes(1));
    // The quote of a symbol: current price and previous close.
    void quote(const QString& symbol, double price, double previousClose);
    // While set, the symbol's quote requests lose their connection after the
    // answer's head.
    void drop(const QString& symbol, bool dropped = true);
    std::string url() const { return service_.url(); }
    // Requests answered, and those refused for the limit.
    int answered() const;
    int refused() const;

private:
    // Counts the request in its window; false when the limit refused it.
    bool admit(httplib::Response& res);

    mutable std::mutex mutex_;
    QHash<QString, QPair<double, double>> quotes_;
    QSet<QString> dropped_;
    const int perWindow_;
    const std::chrono::milliseconds window_;
    std::chrono::steady_clock::time_point windowStart_;
    int inWindow_ = 0;
    int answered_ = 0;
    int refused_ = 0;
    // Last: it stops serving before the tables its threads read are gone.
    FakeService service_;
};
