#include "support/raw_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

RawService::RawService() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("raw service: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("raw service: no port");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

RawService::~RawService() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

void RawService::answer(const std::string& path, std::string bytes) {
    std::lock_guard guard(mutex_);
    answers_[path] = std::move(bytes);
}

std::string RawService::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string RawService::head(const std::string& headers) { return "HTTP/1.1 200 OK\r\n" + headers + "\r\n"; }

std::string RawService::chunked(const std::string& body, bool cut) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    return size + body + (cut ? "" : "\r\n0\r\n\r\n");
}

void RawService::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        handle(connection);
        ::close(connection);
    }
}

void RawService::handle(int connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, 2000) <= 0) return;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, size_t(n));
    }
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    std::string bytes = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    {
        std::lock_guard guard(mutex_);
        if (const auto it = answers_.find(path); it != answers_.end()) bytes = it->second;
    }
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
    // A clean end of the connection, not a reset: what a server that stops
    // midway looks like to the client.
    ::shutdown(connection, SHUT_WR);
    while (true) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, 500) <= 0 || ::recv(connection, buffer, sizeof buffer, 0) <= 0) return;
    }
}
