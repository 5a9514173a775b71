#include "support/fake_service.h"

#include <chrono>
#include <regex>
#include <stdexcept>

std::string RecordedRequest::header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string RecordedRequest::param(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

FakeService::FakeService(int workers) {
    // The server makes its workers once it runs and takes no connection
    // before: a test's first requests would wait for them on their own
    // clocks, and making them takes a while under the sanitizers on a loaded
    // machine. So the fake is ready only once they are.
    const size_t pool = workers > 0 ? size_t(workers) : size_t(CPPHTTPLIB_THREAD_POOL_COUNT);
    server_.new_task_queue = [this, pool] {
        auto* queue = new httplib::ThreadPool(pool);
        working_ = true;
        return queue;
    };
    auto handle = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    server_.Put(".*", handle);
    server_.Delete(".*", handle);
    server_.Patch(".*", handle);
    // One request per connection, so that stopping never waits on an idle
    // keep-alive connection of a client.
    server_.set_keep_alive_max_count(1);
    socket_t listening = INVALID_SOCKET;
    server_.set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("fake service: no port");
    // The library listens with room for 5 waiting connections; a burst of
    // clients would lose connects to one-second retries. Listening again
    // only widens the queue.
    if (listening != INVALID_SOCKET) ::listen(listening, 512);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running() || !working_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeService::~FakeService() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void FakeService::on(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard guard(mutex_);
    routes_.push_back({method, path, std::move(handler)});
}

void FakeService::reply(const std::string& method, const std::string& path, int status, std::string body,
                        std::string contentType) {
    on(method, path, [status, body = std::move(body), contentType = std::move(contentType)](
                         const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, contentType.c_str());
    });
}

std::string FakeService::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeService::dispatch(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec;
    rec.method = req.method;
    rec.path = req.path;
    rec.target = req.target;
    auto q = req.target.find('?');
    if (q != std::string::npos) rec.query = req.target.substr(q + 1);
    for (const auto& [k, v] : req.params) rec.params.emplace(k, v);
    for (const auto& [k, v] : req.headers) rec.headers.emplace(k, v);
    rec.body = req.body;

    Handler handler;
    {
        std::lock_guard guard(mutex_);
        requests_.push_back(rec);
        for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
            if (it->method != req.method) continue;
            const bool match = !it->path.empty() && it->path[0] == '^'
                                   ? std::regex_match(req.path, std::regex(it->path))
                                   : it->path == req.path;
            if (match) {
                handler = it->handler;
                break;
            }
        }
    }
    if (handler) {
        handler(req, res);
    } else {
        res.status = 404;
        res.set_content("not found", "text/plain");
    }
}

std::vector<RecordedRequest> FakeService::requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
}

size_t FakeService::count() const {
    std::lock_guard guard(mutex_);
    return requests_.size();
}

void FakeService::clear() {
    std::lock_guard guard(mutex_);
    requests_.clear();
}

void hangUp(httplib::Response& res) {
    res.set_content_provider(1000, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
}

void drip(httplib::Response& res, std::atomic<int>& sent) {
    // With a charset the library sends it as it is: compressed, the bytes
    // would gather in its compressor and never drip.
    res.set_chunked_content_provider("application/json; charset=utf-8", [&sent](size_t, httplib::DataSink& sink) {
        for (int i = 0; i < 600; ++i) {
            if (!sink.write(" ", 1)) return false;
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        sink.done();
        return true;
    });
}

bool Hold::wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.wait_for(lock, patience_, [this] { return released_ || ended_; });
    --waiting_;
    return !ended_;
}

void Hold::setPatience(std::chrono::milliseconds patience) {
    std::lock_guard lock(mutex_);
    patience_ = patience;
}

void Hold::release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

void Hold::end() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
}

int Hold::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}
