#pragma once
// A service on 127.0.0.1 that answers with bytes the test wrote by hand, for
// the wire faults a real server never makes: a body cut short, a broken
// compression, a framing that lies. Each connection gets the answer of the
// path it asked for and is then closed.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class RawService {
public:
    RawService();
    ~RawService();
    RawService(const RawService&) = delete;
    RawService& operator=(const RawService&) = delete;

    // The bytes sent for GET `path`, status line and headers included. A path
    // without an answer gets a plain 404.
    void answer(const std::string& path, std::string bytes);

    std::string url() const;  // http://127.0.0.1:PORT

    // An HTTP/1.1 head with these headers and status 200, ready for a body.
    static std::string head(const std::string& headers);
    // The body as one chunk, then the last chunk unless `cut`.
    static std::string chunked(const std::string& body, bool cut);

private:
    void serve();
    void handle(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::thread thread_;
};
