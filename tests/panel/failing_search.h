#pragma once
// The ways a search fails in the panel's world: EODHD (chosen with its key)
// answering with a failure, or, without the key, OpenFIGI and CoinGecko
// refusing at the closed port they point at.
#include <optional>

#include "market/market_sources.h"

struct SearchFailure {
    const char* name;
    int status;
    const char* body;
    const char* type;
};
inline constexpr SearchFailure kSearchFailures[] = {
    {"502 page", 502, "<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>", "text/html"},
    {"500 with JSON", 500, R"({"error":"Internal Server Error"})", "application/json"},
    {"error object", 200, R"({"error":"Service temporarily unavailable"})", "application/json"},
    {"429", 429, R"({"message":"Too Many Requests"})", "application/json"},
};

inline constexpr const char* kSearchFailed = "The search could not be made: the data source did not answer.";

// The keyring holds no key: the key-less sources search.
inline void forgetTheKey() {
    Market::Sources sources;
    sources.secret = [](const QString&) { return std::optional<QString>(); };
    Market::setSources(sources);
}
