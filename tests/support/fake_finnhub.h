#pragma once
// Finnhub on 127.0.0.1 behind its rate limit: quotes, company profiles,
// daily candles and yearly dividends from tables the test fills and empty
// searches, in Finnhub's wire format. Past `perWindow`
// requests in a window (a minute, as Finnhub's plans count; a test may take a
// shorter one) every request is answered 429 with Finnhub's body and its
// X-Ratelimit headers, until the window ends.
#include <QHash>
#include <QJsonObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_service.h"

class FakeFinnhub {
public:
    explicit FakeFinnhub(int perWindow = 60, std::chrono::milliseconds window = std::chrono::minutes(1));
    // The quote of a symbol: current price and previous close.
    void quote(const QString& symbol, double price, double previousClose);
    // The company profile of a symbol, with the exchange named as Finnhub
    // names it ("NEW YORK STOCK EXCHANGE, INC."). A symbol with a quote also
    // has candles: thirty closes across the asked span, rising to the price.
    void profile(const QString& symbol, const QString& name, const QString& exchange,
                 const QString& currency = QStringLiteral("USD"));
    // Answers every request with this status and body (0: normal answers),
    // as Finnhub or a proxy in front of it does when down.
    void failWith(int status, std::string body, std::string contentType = "application/json");
    // While set, the symbol's quote requests lose their connection after the
    // answer's head.
    void drop(const QString& symbol, bool dropped = true);
    // The yearly dividend per share in a symbol's basic financials.
    void dividend(const QString& symbol, double perShare);
    // The next request to the path (after "/api/v1") is answered with this
    // status and a gateway's HTML page.
    void failOnce(const std::string& path, int status);
    std::string url() const { return service_.url(); }
    std::vector<RecordedRequest> requests() const { return service_.requests(); }
    // Requests answered, and those refused for the limit.
    int answered() const;
    int refused() const;

private:
    // Counts the request in its window; false when the limit (or failWith)
    // refused it or a failure was due.
    bool admit(const httplib::Request& req, httplib::Response& res);

    mutable std::mutex mutex_;
    QHash<QString, QPair<double, double>> quotes_;
    QHash<QString, QJsonObject> profiles_;
    QSet<QString> dropped_;
    QHash<QString, double> dividends_;
    QHash<QString, int> failures_;  // path -> status of its next answer
    const int perWindow_;
    const std::chrono::milliseconds window_;
    std::chrono::steady_clock::time_point windowStart_;
    int inWindow_ = 0;
    int answered_ = 0;
    int refused_ = 0;
    int failStatus_ = 0;
    std::string failBody_, failType_;
    // Last: it stops serving before the tables its threads read are gone.
    FakeService service_;
};
