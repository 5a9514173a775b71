#include "support/fake_eodhd.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <thread>
#include <utility>

#include "sources/sym.h"

namespace {
// EODHD's name for an instrument type of ours.
QString eodType(const QString& type) {
    if (type == u"ETF") return QStringLiteral("ETF");
    if (type == u"INDEX") return QStringLiteral("INDEX");
    if (type == u"MUTUALFUND") return QStringLiteral("FUND");
    if (type == u"CURRENCY") return QStringLiteral("Currency");
    if (type == u"CRYPTOCURRENCY") return QStringLiteral("Crypto");
    return QStringLiteral("Common Stock");
}
}  // namespace

FakeEodhd::FakeEodhd() {
    service_.on("GET", "^/api/real-time/.*", [this](const httplib::Request& req, httplib::Response& res) {
        const QString code = QString::fromStdString(req.path.substr(std::string("/api/real-time/").size()));
        int delay = 0;
        {
            std::lock_guard lock(mutex_);
            delay = delayMs_;
        }
        if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        std::lock_guard lock(mutex_);
        if (failed(res)) return;
        if (status_) {
            res.status = status_;
            res.set_content("{}", "application/json");
            return;
        }
        if (!quotes_.contains(code)) {
            res.status = 404;
            res.set_content(R"({"error":"not found"})", "application/json");
            return;
        }
        const auto [close, previous] = quotes_.value(code);
        const QJsonObject body{{"code", code}, {"timestamp", 1765900000}, {"close", close}, {"previousClose", previous}};
        res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
    service_.on("GET", "^/api/div/.*", [this](const httplib::Request& req, httplib::Response& res) {
        const QString code = QString::fromStdString(req.path.substr(std::string("/api/div/").size()));
        const auto gateway = [&res](int status) {
            res.status = status;
            res.set_content("<html><head><title>" + std::to_string(status) +
                                " Service Temporarily Unavailable</title></head><body><h1>Service Temporarily "
                                "Unavailable</h1></body></html>",
                            "text/html");
        };
        int held = -1;
        {
            std::lock_guard lock(mutex_);
            held = heldStatus_;
        }
        if (held >= 0) {
            if (!held_.wait() || held == 0) {
                hangUp(res);
            } else if (held < 500) {
                res.status = held;
                res.set_content("Forbidden", "text/plain");
            } else {
                gateway(held);
            }
            return;
        }
        std::lock_guard lock(mutex_);
        if (const int status = std::exchange(dividendFailure_, 0)) {
            gateway(status);
            return;
        }
        // A listing without payments gets an empty list.
        QJsonArray rows;
        const QList<double> values = dividends_.value(code);
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QString date = QDate(2026, 3, 1).addMonths(3 * int(i)).toString(Qt::ISODate);
            rows.append(QJsonObject{{"date", date},
                                    {"declarationDate", date},
                                    {"recordDate", date},
                                    {"paymentDate", date},
                                    {"period", "Quarterly"},
                                    {"value", values[i]},
                                    {"unadjustedValue", values[i]},
                                    {"currency", "USD"}});
        }
        res.set_content(QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
    service_.on("GET", "^/api/search/.*", [this](const httplib::Request& req, httplib::Response& res) {
        const QString text = QString::fromStdString(req.path.substr(std::string("/api/search/").size()));
        QJsonArray rows;
        std::lock_guard lock(mutex_);
        if (failed(res)) return;
        for (const SearchResult& hit : hits_.value(text)) {
            const QString code = hit.symbol.section(QLatin1Char('.'), 0, 0);
            const QString exchange = hit.symbol.contains(QLatin1Char('.')) ? hit.symbol.section(QLatin1Char('.'), 1)
                                                                            : QStringLiteral("US");
            rows.append(QJsonObject{{"Code", code},
                                    {"Exchange", exchange},
                                    {"Name", hit.name},
                                    {"Type", eodType(hit.type)},
                                    {"Currency", "USD"}});
        }
        res.set_content(QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
}

FakeEodhd::~FakeEodhd() { held_.end(); }

void FakeEodhd::holdDividends(int status, std::chrono::milliseconds patience) {
    held_.setPatience(patience);
    std::lock_guard lock(mutex_);
    heldStatus_ = status;
}

void FakeEodhd::releaseDividends() { held_.release(); }

void FakeEodhd::quote(const QString& symbol, double close, double previousClose) {
    std::lock_guard lock(mutex_);
    quotes_.insert(Sym::toEOD(symbol), {close, previousClose});
}

void FakeEodhd::failWith(int status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void FakeEodhd::failAll(int status, std::string body, std::string contentType) {
    std::lock_guard lock(mutex_);
    allStatus_ = status;
    allBody_ = std::move(body);
    allType_ = std::move(contentType);
}

bool FakeEodhd::failed(httplib::Response& res) const {
    if (!allStatus_) return false;
    res.status = allStatus_;
    res.set_content(allBody_, allType_);
    return true;
}

void FakeEodhd::delay(int ms) {
    std::lock_guard lock(mutex_);
    delayMs_ = ms;
}

void FakeEodhd::dividends(const QString& symbol, QList<double> values) {
    std::lock_guard lock(mutex_);
    dividends_.insert(Sym::toEOD(symbol), std::move(values));
}

void FakeEodhd::failDividendsOnce(int status) {
    std::lock_guard lock(mutex_);
    dividendFailure_ = status;
}

void FakeEodhd::search(const QString& text, QList<SearchResult> hits) {
    std::lock_guard lock(mutex_);
    hits_.insert(text, std::move(hits));
}

size_t FakeEodhd::searches() const {
    size_t n = 0;
    for (const RecordedRequest& r : service_.requests()) n += r.path.rfind("/api/search/", 0) == 0;
    return n;
}
