#pragma once
// Google's OAuth and Sheets services as fakes on 127.0.0.1, in their wire
// formats, plus a scripted browser that follows the authorization address to
// the sign-in's loopback listener. The Sheets fake keeps a real grid: it
// stores what is written, clears ranges and evaluates GOOGLEFINANCE cells from
// a table of listings, so tests read back what the client wrote.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sources/errors.h"
#include "sources/google_auth.h"
#include "sources/pkce.h"
#include "support/fake_service.h"
#include "support/keyring_lock.h"

// The Google connection is one fixed item in the keyring.
class GoogleKeyringLock : public KeyringLock {
public:
    GoogleKeyringLock() : KeyringLock(QStringLiteral("google.refresh")) {}
};

class FakeGoogle {
    GoogleKeyringLock lock_;  // first member: held for the whole test

public:
    // How the authorization page answers the browser.
    enum class Consent { grant, wrongState, stateInOtherCase, wrongStateFirst, rightStateFirst, deny, noCode };

    FakeService oauth;   // authorization, token and revocation endpoints
    FakeService sheets;  // Sheets API v4

    // Listing attributes by Google ticker, e.g. table["NASDAQ:AAPL"]["price"].
    std::map<std::string, QJsonObject> listings;

    FakeGoogle() {
        qputenv("VENDANE_GOOGLE_AUTH_URL", QByteArray::fromStdString(oauth.url()));
        qputenv("VENDANE_GOOGLE_TOKEN_URL", QByteArray::fromStdString(oauth.url()));
        qputenv("VENDANE_SHEETS_URL", QByteArray::fromStdString(sheets.url()));
        qputenv("VENDANE_GOOGLE_CLIENT_ID", clientID);
        qputenv("VENDANE_GOOGLE_CLIENT_SECRET", "GOCSPX-test-secret");
        oauth.on("GET", "/o/oauth2/v2/auth", [this](const httplib::Request& req, httplib::Response& res) {
            authorize(req, res);
        });
        oauth.on("POST", "/token", [this](const httplib::Request& req, httplib::Response& res) { token(req, res); });
        oauth.on("POST", "/revoke", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        sheets.on("POST", "^/v4/spreadsheets.*", [this](const httplib::Request& req, httplib::Response& res) {
            spreadsheets(req, res);
        });
        sheets.on("PUT", "^/v4/spreadsheets.*", [this](const httplib::Request& req, httplib::Response& res) {
            spreadsheets(req, res);
        });
        sheets.on("GET", "^/v4/spreadsheets.*", [this](const httplib::Request& req, httplib::Response& res) {
            spreadsheets(req, res);
        });
        GoogleAuth::setBrowser([this](const QUrl& url) { return follow(url); });
    }

    ~FakeGoogle() {
        GoogleAuth::setBrowser({});
        std::vector<std::thread> running;
        {
            std::lock_guard g(mutex_);
            running.swap(browsers_);
        }
        for (auto& t : running) t.join();
        for (const char* v : {"VENDANE_GOOGLE_AUTH_URL", "VENDANE_GOOGLE_TOKEN_URL", "VENDANE_SHEETS_URL"})
            qputenv(v, "http://127.0.0.1:9");
        qunsetenv("VENDANE_GOOGLE_CLIENT_ID");
        qunsetenv("VENDANE_GOOGLE_CLIENT_SECRET");
    }

    static constexpr char clientID[] = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";

    // --- scripting -----------------------------------------------------------
    void setConsent(Consent c) { with([&] { consent_ = c; }); }
    // The browser opens nothing and never comes back (cancel, time-out).
    void setBrowserIdle(bool idle) { with([&] { browserIdle_ = idle; }); }
    // Lifetime of the next access tokens; nullopt leaves "expires_in" out,
    // a string sends it as text.
    void setExpiresIn(std::optional<QJsonValue> v) { with([&] { expiresIn_ = std::move(v); }); }
    // Leaves the refresh token out of the code exchange's answer.
    void setOmitRefreshToken(bool omit) { with([&] { omitRefresh_ = omit; }); }
    // A refresh token the token endpoint accepts.
    void acceptRefresh(const std::string& token) { with([&] { refreshTokens_.insert(token); }); }
    void rejectAllRefresh() { with([&] { refreshTokens_.clear(); }); }
    // An access token the Sheets service no longer accepts.
    void expireAccessTokens() { with([&] { accessTokens_.clear(); }); }
    // Answers the next Sheets requests that match with this status (0: none).
    void failSheets(std::function<int(const httplib::Request&)> rule) { with([&] { fault_ = std::move(rule); }); }
    // Answers the next Sheets requests that match with this status and raw
    // body (status 0: none): a body that is no JSON object, or Google's own
    // error text for a case the rule of failSheets does not word.
    void answerSheets(std::function<std::pair<int, std::string>(const httplib::Request&)> rule) {
        with([&] { raw_ = std::move(rule); });
    }
    // Formula cells read as "Loading..." for this many reads.
    void setLoadingReads(int n) { with([&] { loadingReads_ = n; }); }
    // A spreadsheet that exists already, with these symbols from row 2.
    void seedSheet(const std::string& id, const std::vector<std::pair<std::string, std::string>>& symbolTicker) {
        with([&] {
            sheetID_ = id;
            for (size_t i = 0; i < symbolTicker.size(); ++i) {
                std::vector<std::string> row = {"'" + symbolTicker[i].first,
                                                symbolTicker[i].second.empty() ? "" : "'" + symbolTicker[i].second};
                for (const char* f : kFields)
                    row.push_back("=GOOGLEFINANCE($B" + std::to_string(i + 2) + ",\"" + f + "\")");
                grid_[int(i) + 2] = row;
            }
        });
    }

    // --- inspection ----------------------------------------------------------
    std::vector<std::string> grid(int row) const {
        std::lock_guard g(mutex_);
        const auto it = grid_.find(row);
        return it == grid_.end() ? std::vector<std::string>() : it->second;
    }
    int lastRow() const {
        std::lock_guard g(mutex_);
        return grid_.empty() ? 0 : grid_.rbegin()->first;
    }
    std::string lastChallenge() const {
        std::lock_guard g(mutex_);
        return challenge_;
    }
    // "METHOD target" of every Sheets request, in order.
    std::vector<std::string> sheetCalls() const {
        std::vector<std::string> out;
        for (const auto& r : sheets.requests()) out.push_back(r.method + " " + r.target);
        return out;
    }
    std::vector<RecordedRequest> tokenRequests() const {
        std::vector<RecordedRequest> out;
        for (const auto& r : oauth.requests())
            if (r.path == "/token") out.push_back(r);
        return out;
    }

    static constexpr const char* kFields[] = {"price",  "closeyest", "name", "currency", "tradetime",
                                              "high",   "low",       "open", "volume",   "marketcap",
                                              "pe",     "eps",       "high52", "low52"};

private:
    template <class F>
    void with(F&& f) {
        std::lock_guard g(mutex_);
        f();
    }

    static std::string form(const httplib::Request& req, const std::string& key) {
        return req.has_param(key.c_str()) ? req.get_param_value(key.c_str()) : std::string();
    }

    static void json(httplib::Response& res, int status, const QJsonObject& body) {
        res.status = status;
        res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    }

    static void googleError(httplib::Response& res, int status, const char* state, const char* message) {
        json(res, status,
             QJsonObject{{"error", QJsonObject{{"code", status}, {"message", message}, {"status", state}}}});
    }

    void authorize(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard g(mutex_);
        challenge_ = form(req, "code_challenge");
        const std::string redirect = form(req, "redirect_uri");
        std::string state = form(req, "state");
        std::string query;
        switch (consent_) {
        case Consent::grant: query = "state=" + state + "&code=4%2F0Atest-code&scope=" + GoogleAuth::scope; break;
        case Consent::wrongState: query = "state=X" + state + "&code=4%2F0Atest-code"; break;
        case Consent::stateInOtherCase: {
            std::string flipped = state;
            for (char& c : flipped) {
                const auto u = static_cast<unsigned char>(c);
                c = char(std::isupper(u) ? std::tolower(u) : std::toupper(u));
            }
            query = "state=" + flipped + "&code=4%2F0Atest-code";
            break;
        }
        case Consent::wrongStateFirst: query = "state=X" + state + "&state=" + state + "&code=4%2F0Atest-code"; break;
        case Consent::rightStateFirst: query = "state=" + state + "&state=X" + state + "&code=4%2F0Atest-code"; break;
        case Consent::deny: query = "error=access_denied&state=" + state; break;
        case Consent::noCode: query = "state=" + state; break;
        }
        res.status = 302;
        res.set_header("Location", redirect + "/?" + query);
    }

    void token(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard g(mutex_);
        const std::string grant = form(req, "grant_type");
        if (form(req, "client_id") != clientID || form(req, "client_secret") != "GOCSPX-test-secret")
            return json(res, 401, QJsonObject{{"error", "invalid_client"}});
        QJsonObject answer{{"access_token", QString::fromStdString("ya29.at-" + std::to_string(++issued_))},
                           {"scope", GoogleAuth::scope},
                           {"token_type", "Bearer"}};
        if (expiresIn_) answer["expires_in"] = *expiresIn_;
        if (grant == "authorization_code") {
            const bool verified = Pkce::challenge(QByteArray::fromStdString(form(req, "code_verifier"))).toStdString() ==
                                  challenge_;
            if (form(req, "code") != "4/0Atest-code" || !verified)
                return json(res, 400, QJsonObject{{"error", "invalid_grant"}, {"error_description", "Bad Request"}});
            if (!omitRefresh_) {
                answer["refresh_token"] = "1//0rt-signed-in";
                refreshTokens_.insert("1//0rt-signed-in");
            }
        } else if (grant == "refresh_token") {
            if (!refreshTokens_.count(form(req, "refresh_token")))
                return json(res, 400, QJsonObject{{"error", "invalid_grant"},
                                                  {"error_description", "Token has been expired or revoked."}});
        } else {
            return json(res, 400, QJsonObject{{"error", "unsupported_grant_type"}});
        }
        accessTokens_.insert(answer["access_token"].toString().toStdString());
        json(res, 200, answer);
    }

    // Sheets: create, write, clear and read against the grid.
    void spreadsheets(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard g(mutex_);
        if (fault_)
            if (const int status = fault_(req); status != 0) {
                const char* state = status == 429   ? "RESOURCE_EXHAUSTED"
                                    : status == 401 ? "UNAUTHENTICATED"
                                    : status == 403 ? "PERMISSION_DENIED"
                                    : status == 404 ? "NOT_FOUND"
                                                    : "INTERNAL";
                return googleError(res, status, state, "scripted failure");
            }
        if (raw_)
            if (const auto [status, body] = raw_(req); status != 0) {
                res.status = status;
                res.set_content(body, "application/json");
                return;
            }
        const std::string auth = req.get_header_value("Authorization");
        if (auth.rfind("Bearer ", 0) != 0 || !accessTokens_.count(auth.substr(7)))
            return googleError(res, 401, "UNAUTHENTICATED", "Request had invalid authentication credentials.");
        if (req.method == "POST" && req.path == "/v4/spreadsheets") {
            const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
            sheetID_ = "sheet-" + std::to_string(++created_);
            grid_.clear();
            QJsonObject answer = body;
            answer["spreadsheetId"] = QString::fromStdString(sheetID_);
            answer["spreadsheetUrl"] =
                QString::fromStdString("https://docs.google.com/spreadsheets/d/" + sheetID_ + "/edit");
            return json(res, 200, answer);
        }
        static const std::regex valuesPath(R"(^/v4/spreadsheets/([^/]+)/values/Kurse!A(\d+):P(\d+)(:clear)?$)");
        std::smatch m;
        if (!std::regex_match(req.path, m, valuesPath))
            return googleError(res, 400, "INVALID_ARGUMENT", "Unable to parse range");
        if (m[1].str() != sheetID_)
            return googleError(res, 404, "NOT_FOUND", "Requested entity was not found.");
        const int first = std::stoi(m[2].str());
        const int last = std::stoi(m[3].str());
        const std::string range = "Kurse!A" + m[2].str() + ":P" + m[3].str();
        if (m[4].matched) {
            for (int r = first; r <= last; ++r) grid_.erase(r);
            return json(res, 200, QJsonObject{{"spreadsheetId", QString::fromStdString(sheetID_)},
                                              {"clearedRange", QString::fromStdString(range)}});
        }
        if (req.method == "PUT") {
            const QJsonArray rows =
                QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object().value("values").toArray();
            for (qsizetype i = 0; i < rows.size(); ++i) {
                std::vector<std::string> cells;
                for (const QJsonValue& c : rows[i].toArray()) cells.push_back(c.toString().toStdString());
                grid_[first + int(i)] = cells;
            }
            return json(res, 200, QJsonObject{{"spreadsheetId", QString::fromStdString(sheetID_)},
                                              {"updatedRange", QString::fromStdString(range)},
                                              {"updatedRows", rows.size()},
                                              {"updatedColumns", 16},
                                              {"updatedCells", rows.size() * 16}});
        }
        QJsonArray values;
        for (int r = first; r <= last; ++r) {
            const auto it = grid_.find(r);
            QJsonArray cells;
            if (it != grid_.end())
                for (size_t c = 0; c < it->second.size(); ++c) cells.append(evaluate(it->second[c]));
            while (!cells.isEmpty() && cells.last().toString("x").isEmpty()) cells.removeLast();
            values.append(cells);
        }
        while (!values.isEmpty() && values.last().toArray().isEmpty()) values.removeLast();
        if (loadingReads_ > 0) --loadingReads_;
        QJsonObject answer{{"range", QString::fromStdString(range)}, {"majorDimension", "ROWS"}};
        if (!values.isEmpty()) answer["values"] = values;
        json(res, 200, answer);
    }

    // What a cell shows: text entered with an apostrophe stays text; a bare
    // number becomes one; formulas are evaluated.
    QJsonValue evaluate(const std::string& entered) const {
        if (entered.empty()) return QString();
        if (entered[0] == '\'') return QString::fromStdString(entered.substr(1));
        static const std::regex formula(R"re(^=GOOGLEFINANCE\(\$B(\d+),"(\w+)"\)$)re");
        std::smatch m;
        if (std::regex_match(entered, m, formula)) {
            if (loadingReads_ > 0) return QStringLiteral("Loading...");
            const auto ref = grid_.find(std::stoi(m[1].str()));
            const std::string ticker = ref == grid_.end() || ref->second.size() < 2
                                           ? std::string()
                                           : QString::fromStdString(ref->second[1]).remove(0, 1).toStdString();
            const auto listing = listings.find(ticker);
            if (listing == listings.end()) return QStringLiteral("#N/A");
            const QJsonValue v = listing->second.value(QString::fromStdString(m[2].str()));
            return v.isUndefined() ? QJsonValue(QStringLiteral("#N/A")) : v;
        }
        if (entered[0] == '=') return QStringLiteral("#ERROR!");
        bool isNumber = false;
        const double n = QString::fromStdString(entered).toDouble(&isNumber);
        if (isNumber) return n;
        return QString::fromStdString(entered);
    }

    // The browser: open the authorization page, take its redirect to the
    // listener and load that.
    bool follow(const QUrl& url) {
        std::lock_guard g(mutex_);
        if (browserIdle_) return true;
        const std::string target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString();
        const int port = url.port();
        browsers_.emplace_back([target, port] {
            httplib::Client page("127.0.0.1", port);
            const auto answer = page.Get(target.c_str());
            if (!answer || answer->status != 302) return;
            const QUrl back = QUrl::fromEncoded(QByteArray::fromStdString(answer->get_header_value("Location")));
            httplib::Client listener("127.0.0.1", back.port());
            listener.Get("/favicon.ico");  // browsers ask for this too; it must not end the sign-in
            listener.Get(back.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString().c_str());
        });
        return true;
    }

    mutable std::mutex mutex_;
    Consent consent_ = Consent::grant;
    bool browserIdle_ = false;
    std::optional<QJsonValue> expiresIn_ = QJsonValue(3599);
    bool omitRefresh_ = false;
    std::string challenge_;
    int issued_ = 0;
    std::set<std::string> refreshTokens_;
    std::set<std::string> accessTokens_;
    std::function<int(const httplib::Request&)> fault_;
    std::function<std::pair<int, std::string>(const httplib::Request&)> raw_;
    int loadingReads_ = 0;
    std::string sheetID_;
    int created_ = 0;
    std::map<int, std::vector<std::string>> grid_;
    std::vector<std::thread> browsers_;
};

// The MarketError case that f throws; anything else fails the test.
inline MarketError::Case caseOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const MarketError& e) {
        return e.kind();
    }
    throw std::runtime_error("no MarketError");
}
