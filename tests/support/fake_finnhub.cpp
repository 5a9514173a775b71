#include "support/fake_finnhub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/clock.h"

FakeFinnhub::FakeFinnhub(int perWindow, std::chrono::milliseconds window)
    : perWindow_(perWindow), window_(window), windowStart_(std::chrono::steady_clock::now()) {
    service_.on("GET", "/api/v1/quote", [this](const httplib::Request& req, httplib::Response& res) {
        if (!admit(req, res)) return;
        std::lock_guard lock(mutex_);
        const QString symbol = QString::fromStdString(req.get_param_value("symbol"));
        if (dropped_.contains(symbol)) {
            hangUp(res);
            return;
        }
        // Finnhub answers a symbol it does not know with zeros.
        const auto [price, previous] = quotes_.value(symbol, {0.0, 0.0});
        const QJsonObject body{{"c", price},
                               {"d", price - previous},
                               {"dp", previous > 0 ? (price / previous - 1) * 100 : 0.0},
                               {"h", price},
                               {"l", price},
                               {"o", previous},
                               {"pc", previous},
                               {"t", price > 0 ? Clock::now().toSecsSinceEpoch() : 0}};
        res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
    service_.on("GET", "/api/v1/stock/metric", [this](const httplib::Request& req, httplib::Response& res) {
        if (!admit(req, res)) return;
        if (const int held = heldStatus(); held >= 0) {
            if (!held_.wait() || held == 0)
                hangUp(res);
            else
                answerFailure(res, held);
            return;
        }
        std::lock_guard lock(mutex_);
        const QString symbol = QString::fromStdString(req.get_param_value("symbol"));
        // A symbol without figures still gets the envelope, its metric empty.
        QJsonObject metric;
        if (const auto it = dividends_.constFind(symbol); it != dividends_.constEnd())
            metric = QJsonObject{{"dividendPerShareAnnual", *it}};
        const QJsonObject body{{"metric", metric},
                               {"metricType", metric.isEmpty() ? "" : "all"},
                               {"symbol", symbol},
                               {"series", QJsonObject()}};
        res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
    service_.on("GET", "/api/v1/stock/profile2", [this](const httplib::Request& req, httplib::Response& res) {
        if (!admit(req, res)) return;
        std::lock_guard lock(mutex_);
        // Finnhub answers a symbol it has no profile of with an empty object.
        const QJsonObject body = profiles_.value(QString::fromStdString(req.get_param_value("symbol")));
        res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
    service_.on("GET", "/api/v1/stock/candle", [this](const httplib::Request& req, httplib::Response& res) {
        if (!admit(req, res)) return;
        std::lock_guard lock(mutex_);
        const auto found = quotes_.constFind(QString::fromStdString(req.get_param_value("symbol")));
        const qint64 from = QString::fromStdString(req.get_param_value("from")).toLongLong();
        const qint64 to = QString::fromStdString(req.get_param_value("to")).toLongLong();
        if (found == quotes_.cend() || to <= from) {
            res.set_content(R"({"s":"no_data"})", "application/json");
            return;
        }
        const auto [price, previous] = *found;
        QJsonArray closes;
        QJsonArray times;
        constexpr int n = 30;
        for (int i = 0; i < n; ++i) {
            closes.append(previous + (price - previous) * i / (n - 1));
            times.append(from + (to - from) * i / (n - 1));
        }
        const QJsonObject body{{"s", "ok"}, {"c", closes}, {"t", times}};
        res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
    service_.on("GET", "/api/v1/search", [this](const httplib::Request& req, httplib::Response& res) {
        if (!admit(req, res)) return;
        std::lock_guard lock(mutex_);
        const QJsonArray rows = searches_.value(QString::fromStdString(req.get_param_value("q")));
        const QJsonObject body{{"count", int(rows.size())}, {"result", rows}};
        res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
}

FakeFinnhub::~FakeFinnhub() { held_.end(); }

int FakeFinnhub::heldStatus() const {
    std::lock_guard lock(mutex_);
    return heldStatus_;
}

void FakeFinnhub::answerFailure(httplib::Response& res, int status) {
    res.status = status;
    if (status < 500) {
        res.set_content(R"({"error":"You don't have access to this resource."})", "application/json");
        return;
    }
    res.set_content("<html><head><title>" + std::to_string(status) +
                        " Service Temporarily Unavailable</title></head><body><center><h1>" + std::to_string(status) +
                        " Service Temporarily Unavailable</h1></center></body></html>",
                    "text/html");
}

void FakeFinnhub::holdDividends(int status, std::chrono::milliseconds patience) {
    held_.setPatience(patience);
    std::lock_guard lock(mutex_);
    heldStatus_ = status;
}

void FakeFinnhub::releaseDividends() { held_.release(); }

bool FakeFinnhub::admit(const httplib::Request& req, httplib::Response& res) {
    using namespace std::chrono;
    std::lock_guard lock(mutex_);
    if (failStatus_) {
        res.status = failStatus_;
        res.set_content(failBody_, failType_);
        return false;
    }
    const auto now = steady_clock::now();
    if (now - windowStart_ >= window_) {
        windowStart_ = now;
        inWindow_ = 0;
    }
    const bool within = inWindow_ < perWindow_;
    if (within) ++inWindow_;
    // The reset as Finnhub sends it: the Unix time the window ends, in whole
    // seconds (rounded up, so that it never comes early).
    const qint64 left = duration_cast<milliseconds>(windowStart_ + window_ - now).count();
    const qint64 reset = (Clock::now().toMSecsSinceEpoch() + left + 999) / 1000;
    res.set_header("X-Ratelimit-Limit", std::to_string(perWindow_));
    res.set_header("X-Ratelimit-Remaining", std::to_string(perWindow_ - inWindow_));
    res.set_header("X-Ratelimit-Reset", std::to_string(reset));
    const QString path = QString::fromStdString(req.path.substr(std::string("/api/v1").size()));
    if (within && failures_.contains(path)) {
        answerFailure(res, failures_.take(path));
        return false;
    }
    if (within) {
        ++answered_;
        return true;
    }
    ++refused_;
    res.status = 429;
    res.set_content(R"({"error":"API limit reached. Please try again later. Remaining Limit: 0"})", "application/json");
    return false;
}

void FakeFinnhub::failWith(int status, std::string body, std::string contentType) {
    std::lock_guard lock(mutex_);
    failStatus_ = status;
    failBody_ = std::move(body);
    failType_ = std::move(contentType);
}

void FakeFinnhub::quote(const QString& symbol, double price, double previousClose) {
    std::lock_guard lock(mutex_);
    quotes_.insert(symbol, {price, previousClose});
}

void FakeFinnhub::profile(const QString& symbol, const QString& name, const QString& exchange,
                          const QString& currency) {
    std::lock_guard lock(mutex_);
    profiles_.insert(symbol, QJsonObject{{"country", "US"},
                                         {"currency", currency},
                                         {"exchange", exchange},
                                         {"name", name},
                                         {"ticker", symbol},
                                         {"marketCapitalization", 150000.0}});
}

void FakeFinnhub::hit(const QString& query, const QString& symbol, const QString& description, const QString& type) {
    std::lock_guard lock(mutex_);
    searches_[query].append(
        QJsonObject{{"description", description}, {"displaySymbol", symbol}, {"symbol", symbol}, {"type", type}});
}

void FakeFinnhub::drop(const QString& symbol, bool dropped) {
    std::lock_guard lock(mutex_);
    if (dropped)
        dropped_.insert(symbol);
    else
        dropped_.remove(symbol);
}

int FakeFinnhub::answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
}

int FakeFinnhub::refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

void FakeFinnhub::search(const QString& query, const QJsonArray& rows) {
    std::lock_guard lock(mutex_);
    searches_.insert(query, rows);
}

void FakeFinnhub::dividend(const QString& symbol, double perShare) {
    std::lock_guard lock(mutex_);
    dividends_.insert(symbol, perShare);
}

void FakeFinnhub::failOnce(const std::string& path, int status) {
    std::lock_guard lock(mutex_);
    failures_.insert(QString::fromStdString(path), status);
}
