#include "platform/launch_args.h"

#include <cstdlib>

namespace {
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Well-formed UTF-8: no overlong forms, surrogates or values beyond U+10FFFF.
bool isUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        unsigned min = 0;
        unsigned v = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xe0) == 0xc0) {
            n = 1, min = 0x80, v = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            n = 2, min = 0x800, v = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            n = 3, min = 0x10000, v = c & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            v = (v << 6) | (d & 0x3f);
        }
        if (v < min || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff)) return false;
        i += n + 1;
    }
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// Percent-decoding; nothing for a malformed escape or an encoded NUL.
std::optional<std::string> decoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = hexValue(s[i + 1]);
        const int lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// RFC 3986 characters that stand for themselves in a path, query or
// fragment: unreserved, sub-delims, ":", "@", "/" and "?".
bool isPathChar(char c) {
    return isAlpha(c) || isDigit(c) || std::string_view("-._~!$&'()*+,;=:@/?").find(c) != std::string_view::npos;
}

bool validEscapes(std::string_view s, bool (*allowed)(char)) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            if (i + 2 >= s.size()) return false;
            if (hexValue(s[i + 1]) < 0 || hexValue(s[i + 2]) < 0) return false;
            i += 2;
        } else if (!allowed(s[i])) {
            return false;
        }
    }
    return true;
}

bool isHostChar(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
}  // namespace

std::optional<std::string> Launch::cleanPath(std::string_view path) {
    std::vector<std::string_view> kept;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "..") {
            if (kept.empty()) return std::nullopt;  // Qt keeps a ".." above the root
            kept.pop_back();
        } else if (!segment.empty() && segment != ".") {
            kept.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string_view s : kept) {
        out += '/';
        out += s;
    }
    return out.empty() ? std::string("/") : out;
}

std::optional<std::string> Launch::absolutePath(std::string_view arg, const std::string& cwd) {
    if (arg.empty()) return std::string();
    if (!isUtf8(arg)) return std::nullopt;
    if (arg.starts_with("file:") || arg.find("://") != std::string_view::npos) {
        const size_t colon = arg.find(':');
        if (!equalsNoCase(arg.substr(0, colon), "file")) return std::string();  // another scheme, or none
        // file:///path, the form desktops hand over; the rest is Qt's to read.
        std::string_view rest = arg.substr(colon + 1);
        if (!rest.starts_with("///")) return std::nullopt;
        rest.remove_prefix(2);
        rest = rest.substr(0, rest.find_first_of("?#"));
        const std::optional<std::string> path = decoded(rest);
        if (!path || !isUtf8(*path) || !path->starts_with('/')) return std::nullopt;
        return cleanPath(*path);
    }
    if (arg.front() == '/') return cleanPath(arg);
    if (cwd.empty() || cwd.front() != '/') return std::nullopt;
    return cleanPath(cwd + '/' + std::string(arg));
}

std::optional<Launch::Request> Launch::read(int argc, const char* const* argv, const std::string& cwd) {
    Request request;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && arg == "--toggle") {
            request.toggle = true;
            continue;
        }
        if (options && arg.starts_with('-')) return std::nullopt;
        const std::optional<std::string> path = absolutePath(arg, cwd);
        if (!path) return std::nullopt;
        if (!path->empty()) request.files.push_back(*path);
    }
    return request;
}

const char* const Launch::overrideVariables[9] = {
    "VENDANE_EODHD_URL",        "VENDANE_FINNHUB_URL",  "VENDANE_COINGECKO_URL",
    "VENDANE_ECB_URL",          "VENDANE_OPENFIGI_URL", "VENDANE_GOOGLE_AUTH_URL",
    "VENDANE_GOOGLE_TOKEN_URL", "VENDANE_SHEETS_URL",   "VENDANE_UPDATE_URL",
};

bool Launch::acceptableAddress(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(url[0])) return false;
    const std::string_view scheme = url.substr(0, colon);
    for (const char c : scheme)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    const bool https = equalsNoCase(scheme, "https");
    if (!https && !equalsNoCase(scheme, "http")) return false;
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return false;
    rest.remove_prefix(2);
    const size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    const std::string_view tail =
        authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        if (at != 0) return false;  // user info
        authority.remove_prefix(1);
    }
    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
        }
        const std::string_view inner = host.substr(1, host.size() - 2);
        if (inner.find(':') == std::string_view::npos) return false;
        for (const char c : inner)
            if (hexValue(c) < 0 && c != ':' && c != '.') return false;
    } else {
        if (const size_t p = authority.find(':'); p != std::string_view::npos) {
            host = authority.substr(0, p);
            port = authority.substr(p + 1);
        }
        for (const char c : host)
            if (!isHostChar(c)) return false;
    }
    if (host.empty() || port.size() > 5) return false;
    for (const char c : port)
        if (!isDigit(c)) return false;
    if (!port.empty() && std::atoi(std::string(port).c_str()) > 65535) return false;

    const size_t hash = tail.find('#');
    if (!validEscapes(tail.substr(0, hash), isPathChar)) return false;
    if (hash != std::string_view::npos && !validEscapes(tail.substr(hash + 1), isPathChar)) return false;
    return https || host == "127.0.0.1";
}

std::vector<std::string> Launch::refusals() {
    std::vector<std::string> lines;
    for (const char* variable : overrideVariables) {
        const char* value = std::getenv(variable);
        std::string_view url = value ? value : "";
        while (!url.empty() && (url.front() == ' ' || (url.front() >= '\t' && url.front() <= '\r')))
            url.remove_prefix(1);
        while (!url.empty() && (url.back() == ' ' || (url.back() >= '\t' && url.back() <= '\r'))) url.remove_suffix(1);
        if (!url.empty() && !acceptableAddress(url))
            lines.push_back(std::string("vendane: ") + variable +
                            " refused (only https, or http to 127.0.0.1); the service stays unreachable");
    }
    return lines;
}
