#pragma once
// A scripted HTTP service on 127.0.0.1 with a free port, speaking whatever
// wire format the test answers with. Every request is recorded.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordedRequest {
    std::string method;
    std::string path;    // decoded path
    std::string target;  // raw request target as sent: encoded path and query
    std::string query;   // raw query string (after "?"), empty when none
    std::multimap<std::string, std::string> params;   // decoded query parameters
    std::multimap<std::string, std::string, httplib::detail::ci> headers;
    std::string body;

    std::string header(const std::string& name) const;
    std::string param(const std::string& name) const;
};

// An answer that drips: one byte every 100 ms for a minute, counting each
// byte that got out, until the client hangs up.
void drip(httplib::Response& res, std::atomic<int>& sent);
// An answer whose connection drops after its head: the body it announces
// never comes.
void hangUp(httplib::Response& res);

// Requests a fake keeps waiting: a service that has not answered yet. Each
// waits until release() or end(), or until it has waited `patience`.
class Hold {
public:
    // Waits; false when the hold ended instead of being released or
    // running out of patience.
    bool wait();
    void setPatience(std::chrono::milliseconds patience);
    // Lets every waiting request and every later one go on.
    void release();
    // Lets them go as the fake ends: nothing more is answered.
    void end();
    // Requests waiting now.
    int waiting() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    std::chrono::milliseconds patience_ = std::chrono::minutes(2);
    bool released_ = false;
    bool ended_ = false;
};

class FakeService {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // `workers` answers at most that many requests at once (cpp-httplib's
    // default pool when 0); slow fakes serving many clients need more.
    explicit FakeService(int workers = 0);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // Answers METHOD requests whose decoded path equals `path` (or, when it
    // starts with "^", matches it as a regular expression). Later routes win.
    void on(const std::string& method, const std::string& path, Handler handler);
    // Shorthand: a fixed status, body and content type.
    void reply(const std::string& method, const std::string& path, int status, std::string body,
               std::string contentType = "application/json");

    std::string url() const;  // http://127.0.0.1:PORT
    int port() const { return port_; }

    std::vector<RecordedRequest> requests() const;
    size_t count() const;
    void clear();

private:
    struct Route {
        std::string method;
        std::string path;
        Handler handler;
    };
    void dispatch(const httplib::Request& req, httplib::Response& res);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> working_{false};
    mutable std::mutex mutex_;
    std::vector<Route> routes_;
    std::vector<RecordedRequest> requests_;
};
