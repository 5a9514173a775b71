#pragma once
// What the `vendane` launcher reads before it hands a request over, without
// Qt: its command line and the service overrides of its environment. Where
// it cannot be sure to read an argument as the application would, it leaves
// the whole command line to the application (the caller execs it), which
// reads it with Qt and hands it over itself.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Launch {
struct Request {
    std::vector<std::string> files;  // absolute, cleaned paths in UTF-8
    bool toggle = false;
};

// "--toggle" and file arguments. Nothing for any other option (help, the
// version, mistakes), which are the application's to answer, and for a
// file argument only Qt's reading gives exactly.
std::optional<Request> read(int argc, const char* const* argv, const std::string& cwd);

// One file argument as HandOver::absolute reads it: the absolute path, empty
// when it is left out (an address that is no local file), nothing when the
// application must read it (an unusual file: URL, text that is not UTF-8).
std::optional<std::string> absolutePath(std::string_view arg, const std::string& cwd);

// QDir::cleanPath for an absolute path; nothing when a ".." would climb
// above the root, which Qt keeps.
std::optional<std::string> cleanPath(std::string_view path);

// The service overrides Endpoint knows, by variable name, in its order.
extern const char* const overrideVariables[9];
// Endpoint::acceptable: https, or http to 127.0.0.1, with no user info.
bool acceptableAddress(std::string_view url);
// Endpoint::refusals: one line for each override set and refused.
std::vector<std::string> refusals();
}  // namespace Launch
