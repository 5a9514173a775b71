#pragma once
// The ways a search fails in the panel's world: EODHD (chosen with its key)
// answering with a failure, or, without the key, OpenFIGI and CoinGecko
// refusing at the closed port they point at, the share sources failing
// beside CoinGecko's answer, or CoinGecko failing beside theirs.
#include <optional>
#include <string>

#include "market/market_sources.h"
#include "sources/settings.h"
#include "support/fake_finnhub.h"
#include "support/fake_service.h"
#include "support/point_at.h"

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

// The share sources failing while CoinGecko answers: OpenFIGI and, with a
// Finnhub key, Finnhub at their limits (429) or refusing the connection (0).
struct SharesDown {
    const char* name;
    int figi;
    bool finnhubKey;
    int finnhub;
};
inline constexpr SharesDown kSharesDown[] = {
    {"OpenFIGI limited", 429, false, 0},
    {"OpenFIGI refused", 0, false, 0},
    {"OpenFIGI and Finnhub limited", 429, true, 429},
    {"OpenFIGI and Finnhub refused", 0, true, 0},
};

// OpenFIGI, CoinGecko and Finnhub on 127.0.0.1 in place of EODHD, whose key
// the keyring no longer holds.
class KeylessSources {
public:
    KeylessSources() { answer(false); }
    // Every source answers: CoinGecko with one coin where `coin`, the others
    // (Finnhub with its key) with nothing found.
    void answer(bool coin) { serve(nullptr, coin); }
    // The share sources fail as `down` tells; CoinGecko answers.
    void fail(const SharesDown& down, bool coin = false) { serve(&down, coin); }
    // CoinGecko refuses the connection; OpenFIGI finds nothing and Finnhub
    // (with its key) answers what its fake holds.
    void coinsDown() { serve(nullptr, false, true); }

    FakeService figi;
    FakeService gecko;
    FakeFinnhub finnhub;

private:
    void serve(const SharesDown* down, bool coin, bool geckoDown = false) {
        const bool finnhubKey = !down || down->finnhubKey;
        Settings::dataProvider.set(QString::fromLatin1(finnhubKey ? "finnhub" : "eodhd"));
        Market::Sources sources;
        sources.secret = [finnhubKey](const QString& account) -> std::optional<QString> {
            if (finnhubKey && account == QLatin1String("finnhub")) return QStringLiteral("finnhub-key");
            return std::nullopt;
        };
        Market::setSources(sources);

        const auto point = [](std::optional<PointAt>& at, const char* variable, const std::string& url, bool refused) {
            at.reset();
            at.emplace(variable, refused ? std::string("http://127.0.0.1:9") : url);
        };
        point(figiAt_, "VENDANE_OPENFIGI_URL", figi.url(), down && !down->figi);
        point(geckoAt_, "VENDANE_COINGECKO_URL", gecko.url(), geckoDown);
        point(finnhubAt_, "VENDANE_FINNHUB_URL", finnhub.url(), down && !down->finnhub);
        if (down && down->figi)
            figi.reply("POST", "/v3/search", down->figi, R"({"error":"Too many requests"})");
        else
            figi.reply("POST", "/v3/search", 200, R"({"data":[]})");
        gecko.reply(
            "GET", "/api/v3/search", 200,
            coin
                ? R"({"coins":[{"id":"amazon-token","name":"Amazon Token","symbol":"amzt","market_cap_rank":900}],"exchanges":[],"icos":[],"categories":[],"nfts":[]})"
                : R"({"coins":[],"exchanges":[],"icos":[],"categories":[],"nfts":[]})");
        if (down && down->finnhub)
            finnhub.failWith(down->finnhub,
                             R"({"error":"API limit reached. Please try again later. Remaining Limit: 0"})");
        else
            finnhub.failWith(0, "");
    }

    std::optional<PointAt> figiAt_;
    std::optional<PointAt> geckoAt_;
    std::optional<PointAt> finnhubAt_;
};
