#pragma once
// EODHD on 127.0.0.1: real-time quotes, dividend payments and search hits
// from tables the test fills, in EODHD's wire format.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <mutex>
#include <string>

#include "records/search_result.h"
#include "support/fake_service.h"

// The fake EODHD's tables, filled by the test, read by the service's threads.
class FakeEodhd {
public:
    FakeEodhd();
    ~FakeEodhd();
    // The quote of a canonical symbol: close and previous close.
    void quote(const QString& symbol, double close, double previousClose);
    // Answers every quote request with this HTTP status (0: normal answers).
    void failWith(int status);
    // Answers every request, quotes and searches, with this status and body
    // (0: normal answers): a server error, or the spent day of kQuotaSpent.
    void failAll(int status, std::string body, std::string contentType = "application/json");
    // What EODHD answers, with status 402, once the day's requests are spent.
    static constexpr const char* kQuotaSpent =
        "You exceeded your daily API requests limit. Please contact support@eodhistoricaldata.com";
    // Every quote answer takes this long (a slow service).
    void delay(int ms);
    // The payments of a canonical symbol over the last year, oldest first.
    void dividends(const QString& symbol, QList<double> values);
    // The next dividend request is answered with this status and a
    // gateway's HTML page.
    void failDividendsOnce(int status);
    // From now on every dividend request waits until releaseDividends() or
    // for `patience`, then is answered with this status (a server error with
    // a gateway's page, a refusal with "Forbidden"); 0: never answered, its
    // connection silent until the client gives up (or the wait or the fake
    // ends).
    void holdDividends(int status, std::chrono::milliseconds patience = std::chrono::minutes(2));
    void releaseDividends();
    // Dividend requests waiting now.
    int dividendsWaiting() const { return held_.waiting(); }
    // The hits of a search text (rows in EODHD's search format).
    void search(const QString& text, QList<SearchResult> hits);
    std::string url() const { return service_.url(); }
    std::vector<RecordedRequest> requests() const { return service_.requests(); }
    size_t searches() const;

private:
    // Answers with the failure of failAll, when set; under mutex_.
    bool failed(httplib::Response& res) const;

    mutable std::mutex mutex_;
    QHash<QString, QPair<double, double>> quotes_;  // EODHD code -> close, previous close
    QHash<QString, QList<SearchResult>> hits_;
    QHash<QString, QList<double>> dividends_;  // EODHD code -> payments
    int dividendFailure_ = 0;
    int heldStatus_ = -1;  // none held
    Hold held_;
    int status_ = 0;
    int allStatus_ = 0;
    std::string allBody_, allType_;
    int delayMs_ = 0;
    // Last: it stops serving before the tables its threads read are gone.
    FakeService service_;
};
