#include <QJsonArray>
#include <QLocale>
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "sources/endpoints.h"
#include "sources/errors.h"
#include "sources/figi.h"
#include "platform/group.h"
#include "sources/net.h"
#include "support/await.h"
#include "support/fake_service.h"
#include "support/point_at.h"
#include "support/raw_service.h"

namespace {
QByteArray at(const FakeService& svc, const char* path) { return QByteArray::fromStdString(svc.url()) + path; }

std::string gzip(const std::string& plain) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&z, uLong(plain.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    return packed;
}

// A zstd frame of RLE blocks: a few hundred bytes that unpack to 50 MB.
std::string zstdBomb() {
    std::string frame("\x28\xB5\x2F\xFD\x00\x38", 6);  // magic, no size, 128 KB window
    const int blocks = 400;
    for (int i = 0; i < blocks; ++i) {
        const unsigned header = (131072u << 3) | (1u << 1) | (i + 1 == blocks ? 1u : 0u);
        frame += {char(header & 0xff), char((header >> 8) & 0xff), char((header >> 16) & 0xff), 'x'};
    }
    return frame;
}

std::string length(size_t n) { return "Content-Length: " + std::to_string(n) + "\r\n"; }

MarketError::Case jsonCase(const FakeService& svc, const char* path) {
    try {
        awaitTask(Net::json(at(svc, path)));
    } catch (const MarketError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no MarketError for " << path;
    return MarketError::noKey;
}
}  // namespace

TEST(Net, StatusCodesMapToMarketErrors) {
    FakeService svc;
    const struct {
        const char* path;
        int status;
        MarketError::Case expected;
    } cases[] = {
        {"/401", 401, MarketError::invalidKey}, {"/402", 402, MarketError::notInPlan},
        {"/403", 403, MarketError::notInPlan},  {"/404", 404, MarketError::unsupported},
        {"/429", 429, MarketError::limit},
    };
    for (const auto& c : cases) {
        svc.reply("GET", c.path, c.status, R"({"error":"x"})");
        EXPECT_EQ(jsonCase(svc, c.path), c.expected) << c.path;
    }
}

// A rate-limited answer carries the wait it asks for: Retry-After in seconds
// or as a date, else the limit's reset as a Unix time or in seconds.
TEST(Net, ARateLimitCarriesTheWaitItAsksFor) {
    using std::chrono::seconds;
    FakeService svc;
    const qint64 now = Clock::now().toSecsSinceEpoch();
    const QByteArray date = QLocale::c()
                                .toString(Clock::now().addSecs(90).toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
                                .toLatin1() +
                            " GMT";
    const struct {
        const char* header;
        std::string value;
        std::optional<seconds> wait;
    } cases[] = {
        {"Retry-After", "30", seconds(30)},     {"X-Ratelimit-Reset", std::to_string(now + 45), seconds(45)},
        {"RateLimit-Reset", "12", seconds(12)}, {"X-Ratelimit-Reset", std::to_string(now - 5), seconds(0)},
        {"Retry-After", "soon", std::nullopt},  {"X-Other", "1", std::nullopt},
    };
    for (const auto& c : cases) {
        svc.on("GET", "/429", [&c](const httplib::Request&, httplib::Response& res) {
            res.status = 429;
            res.set_header(c.header, c.value);
            res.set_content(R"({"error":"API limit reached. Please try again later. Remaining Limit: 0"})",
                            "application/json");
        });
        std::optional<MarketError> error;
        try {
            awaitTask(Net::json(at(svc, "/429")));
        } catch (const MarketError& e) {
            error = e;
        }
        ASSERT_TRUE(error) << c.header;
        EXPECT_EQ(error->kind(), MarketError::limit);
        // A second may pass between the answer and the reading.
        if (c.wait)
            EXPECT_NEAR(double(error->retryAfter().value_or(seconds(-100)).count()), double(c.wait->count()), 1)
                << c.header << " " << c.value;
        else
            EXPECT_FALSE(error->retryAfter()) << c.header << " " << c.value;
    }
    const auto wait = Net::retryAfter(Net::Response{429, {}, {{"retry-after", date}}});
    ASSERT_TRUE(wait);
    EXPECT_NEAR(double(wait->count()), 90, 1);
}

TEST(Net, JsonBodiesOfOtherStatusesReachTheCaller) {
    FakeService svc;
    svc.reply("GET", "/400", 400, R"({"message":"bad query"})");
    svc.reply("GET", "/empty", 200, "[]");
    EXPECT_EQ(awaitTask(Net::json(at(svc, "/400"))).toObject().value("message").toString(), "bad query");
    EXPECT_EQ(awaitTask(Net::json(at(svc, "/empty"))).toArray().size(), 0);
}

// A server error is the service failing, whatever its body: never data, never
// a MarketError about what was asked, on every kind of request.
TEST(Net, ServerErrorsAreFailuresWhateverTheirBody) {
    FakeService svc;
    const struct {
        int status;
        const char* body;
        const char* type;
    } cases[] = {
        {503, R"({"type":"about:blank","title":"Service Unavailable","status":503,"detail":"try later"})",
         "application/problem+json"},
        {503, "{}", "application/json"},
        {500, R"({"error":"Internal Server Error"})", "application/json"},
        {500, R"({"message":"Server Error"})", "application/json"},
        {503, R"({"status":{"error_code":503,"error_message":"Service unavailable"}})", "application/json"},
        {502, "<html><body>Bad gateway</body></html>", "text/html"},
        {504, "[]", "application/json"},
    };
    for (const auto& c : cases) {
        svc.reply("GET", "/down", c.status, c.body, c.type);
        svc.reply("POST", "/v3/mapping", c.status, c.body, c.type);
        const auto server = [&](auto&& request) {
            try {
                request();
            } catch (const TransportError& e) {
                return e.kind() == TransportError::server;
            } catch (...) {}
            return false;
        };
        EXPECT_TRUE(server([&] { awaitTask(Net::json(at(svc, "/down"))); })) << c.status << " " << c.body;
        EXPECT_TRUE(server([&] { awaitTask(Net::text(at(svc, "/down"))); })) << c.status << " " << c.body;
        PointAt figi("VENDANE_OPENFIGI_URL", svc.url());
        EXPECT_TRUE(server([&] { awaitTask(FIGI::post("/v3/mapping", QJsonArray{})); })) << c.status << " " << c.body;
    }
}

TEST(Net, UnreadableBodiesThrowParseError) {
    FakeService svc;
    svc.reply("GET", "/html", 200, "<html>oops</html>", "text/html");
    svc.reply("GET", "/blank", 200, "");
    svc.reply("GET", "/scalar", 200, "42");
    svc.reply("GET", "/cut", 200, R"({"a": [1, 2)");
    for (const char* path : {"/html", "/blank", "/scalar", "/cut"})
        EXPECT_THROW(awaitTask(Net::json(at(svc, path))), ParseError) << path;
}

TEST(Net, TextKeepsErrorPagesAndReplacesBadBytes) {
    FakeService svc;
    svc.reply("GET", "/missing", 404, "<html>gone</html>", "text/html");
    svc.reply("GET", "/latin1", 200, std::string("caf\xe9"), "text/plain");
    EXPECT_EQ(awaitTask(Net::text(at(svc, "/missing"))), "<html>gone</html>");
    EXPECT_EQ(awaitTask(Net::text(at(svc, "/latin1"))), QString::fromUtf8("caf\xEF\xBF\xBD"));
    EXPECT_EQ(svc.requests().front().header("User-Agent"), "Vendane/1.0 (Linux)");
}

TEST(Net, TransportFailuresAreNotMarketErrors) {
    EXPECT_THROW(awaitTask(Net::json("http://127.0.0.1:9/x")), TransportError);
}

// An answer that comes after the time-out is a time-out, whether the request
// sent a body or not: a sent body does not count as data still moving.
TEST(Net, AnswersAfterTheTimeOutAreTimeOuts) {
    FakeService svc;
    const auto slow = [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        res.set_content("{}", "application/json");
    };
    svc.on("GET", "/slow", slow);
    svc.on("POST", "/slow", slow);
    for (const char* method : {"GET", "POST"}) {
        Net::Request request;
        request.method = method;
        request.url = at(svc, "/slow");
        if (request.method == "POST") request.body = QByteArray(2000, 'x');
        request.timeoutSeconds = 1;
        try {
            awaitTask(Net::send(request));
            ADD_FAILURE() << method << ": no time-out";
        } catch (const TransportError& e) {
            EXPECT_EQ(e.kind(), TransportError::timeout) << method;
        }
    }
}

TEST(Net, PlainHttpOnlyToLoopback) {
    FakeService svc;
    svc.reply("GET", "/x", 200, "{}");
    const QByteArray port = QByteArray::number(svc.port());
    // The host that counts is the one after "@": localhost here, not 127.0.0.1.
    for (const QByteArray& url : {"http://127.0.0.1:" + port + "@localhost:" + port + "/x",
                                  "http://localhost:" + port + "/x", "ftp://127.0.0.1:" + port + "/x",
                                  QByteArray("not a url")})
        EXPECT_THROW(awaitTask(Net::text(url)), TransportError) << url.constData();
    EXPECT_EQ(svc.count(), 0u);
    EXPECT_EQ(awaitTask(Net::text(at(svc, "/x"))), "{}");
}

TEST(Net, RedirectsAreFollowedOnlyToHttps) {
    FakeService svc;
    const std::string target = svc.url() + "/elsewhere";
    svc.on("GET", "/moved", [target](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", target);
    });
    svc.reply("GET", "/elsewhere", 200, "{}");
    EXPECT_THROW(awaitTask(Net::text(at(svc, "/moved"))), TransportError);
    ASSERT_EQ(svc.count(), 1u);
    EXPECT_EQ(svc.requests().front().path, "/moved");
}

TEST(Net, PostSendsBodyAndHeaders) {
    FakeService svc;
    svc.reply("POST", "/v3/mapping", 200, "[]");
    Net::Request r;
    r.method = "POST";
    r.url = at(svc, "/v3/mapping");
    r.headers = {{"Content-Type", "application/json"}};
    r.body = R"([{"idType":"ID_ISIN"}])";
    EXPECT_EQ(awaitTask(Net::send(r)).status, 200);
    const auto req = svc.requests().front();
    EXPECT_EQ(req.body, R"([{"idType":"ID_ISIN"}])");
    EXPECT_EQ(req.header("Content-Type"), "application/json");
}

TEST(Net, NumberReader) {
    const QJsonObject o{{"n", 12.5}, {"i", 7}, {"s", "12.5"}, {"e", "1e3"}, {"neg", "-0.5"},
                        {"lead", " 1"}, {"trail", "1 "}, {"comma", "1,5"}, {"empty", ""},
                        {"null", QJsonValue::Null}, {"inf", "inf"}, {"nan", "nan"}, {"hex", "0x10"},
                        {"big", "1e999"}, {"arr", QJsonArray{1}}};
    EXPECT_EQ(Net::number(o, "n"), 12.5);
    EXPECT_EQ(Net::number(o, "i"), 7.0);
    EXPECT_EQ(Net::number(o, "s"), 12.5);
    EXPECT_EQ(Net::number(o, "e"), 1000.0);
    EXPECT_EQ(Net::number(o, "neg"), -0.5);
    for (const char* none : {"lead", "trail", "comma", "empty", "null", "inf", "nan", "hex", "big", "arr", "absent"})
        EXPECT_FALSE(Net::number(o, none)) << none;
}

TEST(Endpoint, OverridesAndEncoding) {
    qputenv("VENDANE_ECB_URL", "http://127.0.0.1:1234/");
    EXPECT_EQ(Endpoint::base(Endpoint::ecb), "http://127.0.0.1:1234");
    qunsetenv("VENDANE_ECB_URL");
    EXPECT_EQ(Endpoint::base(Endpoint::ecb), "https://www.ecb.europa.eu");
    EXPECT_TRUE(Endpoint::acceptable("https://api.coingecko.com"));
    EXPECT_FALSE(Endpoint::acceptable("http://localhost:80"));
    EXPECT_EQ(Endpoint::encode("a/../../x?y#z&k=v"), "a%2F..%2F..%2Fx%3Fy%23z%26k%3Dv");
    EXPECT_EQ(Endpoint::encode(".."), "%2E%2E");
    EXPECT_EQ(Endpoint::encode("BRK-B.US"), "BRK-B.US");
}

TEST(Endpoint, ARefusedOverrideLeavesItsServiceUnreachable) {
    const QByteArray previous = qgetenv("VENDANE_OPENFIGI_URL");
    const char* refused[] = {"http://example.com", "ftp://127.0.0.1/x", "http://localhost:80", "https://u:p@host",
                             "not an address"};
    for (const char* value : refused) {
        qputenv("VENDANE_OPENFIGI_URL", value);
        try {
            Endpoint::base(Endpoint::openfigi);
            ADD_FAILURE() << value << " fell back to an address";
        } catch (const TransportError& e) {
            EXPECT_EQ(e.kind(), TransportError::connection) << value;
        }
        // The start-up line names the variable and never shows the value.
        const QStringList lines = Endpoint::refusals();
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [](const QString& l) { return l.contains("VENDANE_OPENFIGI_URL"); });
        ASSERT_NE(line, lines.end()) << value;
        EXPECT_FALSE(line->contains(QString::fromLatin1(value))) << value;
    }
    // A request to the service fails as unreachable, without touching the network.
    EXPECT_THROW(awaitTask(FIGI::post("/v3/search", QJsonObject{{"query", "Apple"}})), TransportError);

    qputenv("VENDANE_OPENFIGI_URL", "http://127.0.0.1:9");
    for (const QString& line : Endpoint::refusals()) EXPECT_FALSE(line.contains("VENDANE_OPENFIGI_URL"));
    if (previous.isEmpty())
        qunsetenv("VENDANE_OPENFIGI_URL");
    else
        qputenv("VENDANE_OPENFIGI_URL", previous);
}

// A service that keeps sending a little never holds a request past its
// deadline, however long it would go on.
TEST(Net, AnAnswerThatDripsEndsAtItsDeadline) {
    FakeService svc;
    std::atomic<int> sent{0};
    svc.on("GET", "/drip", [&sent](const httplib::Request&, httplib::Response& res) { drip(res, sent); });
    Net::Request request;
    request.url = at(svc, "/drip");
    request.deadline = std::chrono::seconds(1);
    try {
        awaitTask(Net::send(request));
        ADD_FAILURE() << "no time-out";
    } catch (const TransportError& e) {
        EXPECT_EQ(e.kind(), TransportError::timeout);
    }
    EXPECT_LT(sent.load(), 600);
}

// An answer over the size limit is an error, whether its length is announced
// or it comes in chunks, and the rest of it is never read.
TEST(Net, AnAnswerOverTheLimitIsAnError) {
    const Net::Limits before = Net::limits();
    Net::setLimits({before.deadline, 64 * 1024});
    FakeService svc;
    // With a charset the fake sends the body as it is, uncompressed.
    svc.reply("GET", "/announced", 200, "[" + std::string(100 * 1024, ' ') + "]", "application/json; charset=utf-8");
    std::atomic<int> chunks{0};
    svc.on("GET", "/chunked", [&chunks](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json; charset=utf-8", [&chunks](size_t, httplib::DataSink& sink) {
            const std::string piece(16 * 1024, ' ');
            for (int i = 0; i < 4096; ++i) {  // 64 MB in all
                if (!sink.write(piece.data(), piece.size())) return false;
                ++chunks;
            }
            sink.done();
            return true;
        });
    });
    svc.reply("GET", "/small", 200, "[1]", "application/json; charset=utf-8");
    for (const char* path : {"/announced", "/chunked"}) {
        try {
            awaitTask(Net::json(at(svc, path)));
            ADD_FAILURE() << path << ": no error";
        } catch (const TransportError& e) {
            EXPECT_EQ(e.kind(), TransportError::tooLarge) << path;
        }
    }
    EXPECT_LT(chunks.load(), 4096);
    EXPECT_EQ(awaitTask(Net::json(at(svc, "/small"))).toArray().size(), 1);
    Net::setLimits(before);
}

// More requests to one host than go out at once: the others wait their turn,
// and their clocks start only when they go, so each is answered within its
// limits although, timed from when it was queued, it would be past them.
TEST(Net, RequestsWaitingTheirTurnAreTimedFromWhenTheyGo) {
    FakeService svc(64);
    std::atomic<int> holding{0};
    std::atomic<int> most{0};
    // Each answer comes after the time its path asks for, in milliseconds.
    svc.on("GET", "^/slow/.*", [&](const httplib::Request& req, httplib::Response& res) {
        const int now = ++holding;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {}
        const int ms = std::stoi(req.path.substr(req.path.find('/', 1) + 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        --holding;
        res.set_content("{}", "application/json");
    });
    // Qt starts its network the first time it sends, and that counts on the
    // first request's clocks: no part of what is timed here.
    svc.reply("GET", "/start", 200, "{}");
    Net::Request start;
    start.url = at(svc, "/start");
    ASSERT_EQ(awaitTask(Net::send(start)).status, 200);

    // Each limit leaves a loaded machine room over the answer's time.
    const struct {
        int count;
        int answerMs;
        int timeoutSeconds;
        int deadlineMs;
    } cases[] = {
        // The seventh waits a whole turn: its deadline would pass.
        {7, 1000, 2, 1500},
        // The last wait eight turns: no data would come for longer than the
        // time-out, and the deadline would pass.
        {50, 300, 2, 1500},
    };
    for (const auto& c : cases) {
        std::vector<QCoro::Task<Net::Response>> sending;
        for (int i = 0; i < c.count; ++i) {
            Net::Request request;
            request.url = at(svc, "/slow/") + QByteArray::number(c.answerMs) + '/' + QByteArray::number(i);
            request.timeoutSeconds = c.timeoutSeconds;
            request.deadline = std::chrono::milliseconds(c.deadlineMs);
            sending.push_back(Net::send(request));
        }
        const auto answers = awaitTask(Group::all(std::move(sending), std::chrono::seconds(60)), 70000);
        int answered = 0;
        for (const auto& a : answers) answered += a && a->status == 200;
        EXPECT_EQ(answered, c.count) << c.count << " requests";
    }
    // Over HTTP/1.1 at most six at once, as many as Qt has connections.
    EXPECT_LE(most.load(), 6);
}

// A body that is not whole is no answer: cut short against its length, a
// compressed stream that is corrupt, cut or a bomb, a coding not asked for.
// Each is a TransportError for every caller, never a short or empty body.
TEST(Net, AnswersThatAreNotWholeAreTransportErrors) {
    RawService raw;
    const std::string body = R"({"price":12.5,"note":")" + std::string(300, 'n') + R"("})";
    const std::string packed = gzip(body);
    const std::string cutPacked = packed.substr(0, packed.size() - 12);
    const std::string bomb = gzip(std::string(64 * 1024 * 1024, ' '));
    const std::string zstd = zstdBomb();
    const std::string gz = "Content-Encoding: gzip\r\n";
    const std::string chunked = "Transfer-Encoding: chunked\r\n";
    const struct {
        const char* path;
        std::string bytes;
        TransportError::Kind kind;
    } faults[] = {
        {"/length-cut", RawService::head(length(body.size())) + body.substr(0, 40), TransportError::connection},
        {"/gzip-corrupt", RawService::head(gz + length(40)) + std::string(40, 'j'), TransportError::other},
        {"/gzip-cut", RawService::head(gz + length(cutPacked.size())) + cutPacked, TransportError::other},
        {"/gzip-trailing-junk", RawService::head(gz + length(packed.size() + 4)) + packed + "junk",
         TransportError::other},
        {"/gzip-bomb", RawService::head(gz + length(bomb.size())) + bomb, TransportError::tooLarge},
        {"/zstd-bomb", RawService::head("Content-Encoding: zstd\r\n" + length(zstd.size())) + zstd,
         TransportError::other},
    };
    for (const auto& f : faults) {
        raw.answer(f.path, f.bytes);
        const QByteArray url = QByteArray::fromStdString(raw.url() + f.path);
        try {
            const QString text = awaitTask(Net::text(url));
            ADD_FAILURE() << f.path << ": taken as an answer of " << text.size() << " characters";
        } catch (const TransportError& e) {
            EXPECT_EQ(e.kind(), f.kind) << f.path;
        }
        EXPECT_THROW(awaitTask(Net::json(url)), TransportError) << f.path;
    }
    // Cut in the middle of its chunks: Qt notices the closed connection or
    // the stream misses its end, whichever comes first.
    raw.answer("/gzip-chunked-cut", RawService::head(gz + chunked) + RawService::chunked(cutPacked, true));
    EXPECT_THROW(awaitTask(Net::text(QByteArray::fromStdString(raw.url() + "/gzip-chunked-cut"))), TransportError);

    // The whole answers, in each framing, come through.
    raw.answer("/gzip", RawService::head(gz + length(packed.size())) + packed);
    raw.answer("/gzip-chunked", RawService::head(gz + chunked) + RawService::chunked(packed, false));
    raw.answer("/chunked", RawService::head(chunked) + RawService::chunked(body, false));
    raw.answer("/plain", RawService::head(length(body.size())) + body);
    for (const char* path : {"/gzip", "/gzip-chunked", "/chunked", "/plain"})
        EXPECT_EQ(awaitTask(Net::text(QByteArray::fromStdString(raw.url() + path))).toStdString(), body) << path;
}
