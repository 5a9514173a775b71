#include "support/odd_files.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool makePipe(const QString& path) { return ::mkfifo(native(path).constData(), 0600) == 0; }

bool makeSocket(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = native(path);
    if (size_t(name.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The socket file outlives the socket.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

mode_t type(const QString& path, bool follow) {
    struct stat st {};
    const int result = follow ? ::stat(native(path).constData(), &st) : ::lstat(native(path).constData(), &st);
    return result == 0 ? st.st_mode & S_IFMT : 0;
}
}  // namespace

const char* name(OddFile kind) {
    switch (kind) {
    case OddFile::pipe: return "a named pipe";
    case OddFile::socket: return "a socket";
    case OddFile::folder: return "a folder";
    case OddFile::linkToPipe: return "a link to a named pipe";
    }
    return "";
}

std::optional<QStringList> makeOddFile(OddFile kind, const QString& path) {
    switch (kind) {
    case OddFile::pipe:
        if (makePipe(path)) return QStringList{path};
        break;
    case OddFile::socket:
        if (makeSocket(path)) return QStringList{};
        break;
    case OddFile::folder:
        if (QDir().mkpath(path)) return QStringList{};
        break;
    case OddFile::linkToPipe: {
        const QString pipe = path + QStringLiteral(".pipe");
        if (makePipe(pipe) && QFile::link(pipe, path)) return QStringList{pipe};
        break;
    }
    }
    return std::nullopt;
}

bool isOddFile(OddFile kind, const QString& path) {
    switch (kind) {
    case OddFile::pipe: return type(path, false) == S_IFIFO;
    case OddFile::socket: return type(path, false) == S_IFSOCK;
    case OddFile::folder: return type(path, false) == S_IFDIR;
    case OddFile::linkToPipe: return type(path, false) == S_IFLNK && type(path, true) == S_IFIFO;
    }
    return false;
}

bool returnsWithin(const std::function<void()>& work, const QStringList& pipes, int timeoutMs) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&] {
        work();
        done.set_value();
    });
    const auto ready = [&](std::chrono::milliseconds wait) {
        return finished.wait_for(wait) == std::future_status::ready;
    };
    const bool inTime = ready(std::chrono::milliseconds(timeoutMs));
    std::vector<int> readers;
    if (!inTime) {
        for (const QString& pipe : pipes) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) readers.push_back(fd);
        }
    }
    // Held open until the work ends: a writer never meets a pipe without a
    // reader, and every open for reading meets a writer that is gone.
    while (!ready(std::chrono::milliseconds(10))) {
        char buffer[4096];
        for (const int fd : readers)
            while (::read(fd, buffer, sizeof buffer) > 0) {}
        for (const QString& pipe : pipes) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    }
    worker.join();
    for (const int fd : readers) ::close(fd);
    return inTime;
}
