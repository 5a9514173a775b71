// The command that users, the desktop and key bindings start. When Vendane
// already runs, this small program hands the request over D-Bus and ends
// without loading a GUI library, so that `vendane --toggle` stays quick;
// otherwise it becomes the application, which lies beside it.
#include <QDir>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "platform/hand_over.h"
#include "sources/endpoints.h"

namespace {
struct Request {
    QStringList files;
    bool toggle = false;
};

// "--toggle" and file names; any other option (help, version, mistakes) is
// the application's to answer.
std::optional<Request> request(int argc, char** argv) {
    Request r;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!optionsEnd && arg == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && arg.startsWith(u'-')) {
            if (arg != QLatin1String("--toggle")) return std::nullopt;
            r.toggle = true;
        } else {
            r.files << arg;
        }
    }
    return r;
}
}  // namespace

int main(int argc, char** argv) {
    if (const auto r = request(argc, argv);
        r && HandOver::forward(HandOver::absolute(r->files, QDir::currentPath()), r->toggle)) {
        for (const QString& line : Endpoint::refusals()) std::fprintf(stderr, "%s\n", qPrintable(line));
        return 0;
    }
    // Nobody answered: this process becomes the application. Its path comes
    // from the kernel, never from the environment.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "vendane: cannot find its own program: %s\n", error.message().c_str());
        return 127;
    }
    const std::string app = (self.parent_path() / "vendane-gui").string();
    ::execv(app.c_str(), argv);
    std::fprintf(stderr, "vendane: cannot start %s: %s\n", app.c_str(), std::strerror(errno));
    return 127;
}
