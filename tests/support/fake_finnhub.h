#pragma once
// Finnhub on 127.0.0.1 behind its rate limit: quotes, company profiles,
// daily candles, yearly dividends and searches from tables the test fills, in
// Finnhub's wire format (a search it was not given finds nothing). Past `perWindow`
// requests in a window (a minute, as Finnhub's plans count; a test may take a
// shorter one) every request is answered 429 with Finnhub's body and its
// X-Ratelimit headers, until the window ends.
#include <QHash>
#include <QJsonArray>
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
    ~FakeFinnhub();
    // The quote of a symbol: current price and previous close.
    void quote(const QString& symbol, double price, double previousClose);
    // The company profile of a symbol, with the exchange named as Finnhub
    // names it ("NEW YORK STOCK EXCHANGE, INC."). A symbol with a quote also
    // has candles: thirty closes across the asked span, rising to the price.
    void profile(const QString& symbol, const QString& name, const QString& exchange,
                 const QString& currency = QStringLiteral("USD"));
    // What a search for `query` (the text as sent) finds: Finnhub's result
    // rows ("symbol", "description", "type").
    void search(const QString& query, const QJsonArray& rows);
    // One more row of the search for `query`, as Finnhub lists it: its
    // symbol, its description in capitals and its type ("Common Stock").
    void hit(const QString& query, const QString& symbol, const QString& description,
             const QString& type = QStringLiteral("Common Stock"));
    // Answers every request with this status and body (0: normal answers),
    // as Finnhub or a proxy in front of it does when down.
    void failWith(int status, std::string body, std::string contentType = "application/json");
    // While set, the symbol's quote requests lose their connection after the
    // answer's head.
    void drop(const QString& symbol, bool dropped = true);
    // The yearly dividend per share in a symbol's basic financials.
    void dividend(const QString& symbol, double perShare);
    // The next request to the path (after "/api/v1") is answered with this
    // status: a gateway's HTML page for a server error, Finnhub's error body
    // otherwise.
    void failOnce(const std::string& path, int status);
    // From now on every request for the basic financials (which carry the
    // dividends) waits until releaseDividends() or for `patience`, then is
    // answered with this status: 403 with Finnhub's "no access" body, a 5xx
    // with a gateway's page; 0: never answered, its connection silent until
    // the client gives up (or the wait or the fake ends).
    void holdDividends(int status, std::chrono::milliseconds patience = std::chrono::minutes(2));
    void releaseDividends();
    // Requests for the basic financials waiting now.
    int dividendsWaiting() const { return held_.waiting(); }
    std::string url() const { return service_.url(); }
    std::vector<RecordedRequest> requests() const { return service_.requests(); }
    // Requests answered, and those refused for the limit.
    int answered() const;
    int refused() const;

private:
    // Counts the request in its window; false when the limit (or failWith)
    // refused it or a failure was due.
    bool admit(const httplib::Request& req, httplib::Response& res);
    int heldStatus() const;
    // A failed answer: Finnhub's error body below 500, a gateway's page above.
    static void answerFailure(httplib::Response& res, int status);

    mutable std::mutex mutex_;
    QHash<QString, QPair<double, double>> quotes_;
    QHash<QString, QJsonObject> profiles_;
    QSet<QString> dropped_;
    QHash<QString, double> dividends_;
    QHash<QString, QJsonArray> searches_;
    QHash<QString, int> failures_;  // path -> status of its next answer
    const int perWindow_;
    const std::chrono::milliseconds window_;
    std::chrono::steady_clock::time_point windowStart_;
    int inWindow_ = 0;
    int answered_ = 0;
    int refused_ = 0;
    int failStatus_ = 0;
    std::string failBody_, failType_;
    int heldStatus_ = -1;  // none held
    Hold held_;
    // Last: it stops serving before the tables its threads read are gone.
    FakeService service_;
};
