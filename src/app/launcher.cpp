// The command that users, the desktop and key bindings start. When Vendane
// already runs, this small program hands the request over D-Bus and ends;
// otherwise it becomes the application, which lies beside it. It links no
// Qt: libdbus is all it loads, so that `vendane --toggle` costs a round trip
// and a start costs next to nothing before the exec.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/hand_over_call.h"
#include "platform/launch_args.h"

namespace {
std::string currentDirectory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// The folder of this program, from the kernel, never from the environment.
std::string ownFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    const std::string self(buffer, size_t(n));
    return self.substr(0, self.rfind('/'));
}
}  // namespace

int main(int argc, char** argv) {
    // Help, the version, mistakes and unusual arguments are the
    // application's to read; it hands them over itself when Vendane runs.
    if (const auto r = Launch::read(argc, argv, currentDirectory())) {
        const HandOver::Answer answer = HandOver::send(r->files, r->toggle);
        if (answer == HandOver::Answer::answered) {
            for (const std::string& line : Launch::refusals()) std::fprintf(stderr, "%s\n", line.c_str());
            return 0;
        }
        // An instance runs, busy or not: a second one would save its own
        // lists over the first one's.
        if (answer != HandOver::Answer::noInstance) {
            std::fprintf(stderr, "%s\n", HandOver::notTaken(answer));
            return 1;
        }
    }
    // Nobody runs (or the instance ended while this launch waited): this
    // process becomes the application.
    const std::string folder = ownFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "vendane: cannot find its own program: %s\n", std::strerror(errno));
        return 127;
    }
    const std::string app = folder + "/vendane-gui";
    ::execv(app.c_str(), argv);
    std::fprintf(stderr, "vendane: cannot start %s: %s\n", app.c_str(), std::strerror(errno));
    return 127;
}
