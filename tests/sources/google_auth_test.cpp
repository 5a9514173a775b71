/*
 * Runs GoogleAuth and the keychain against FakeGoogle, which plays the browser and the token
 * endpoint, and judges them by the requests it recorded, the errors thrown and what the keychain
 * holds. The fixture signs out before each of its tests, because the cached access token and the
 * keychain entry outlive a single test. connect() gives a test a stored refresh token, while
 * signIn() earns one through the whole browser flow. Later calls to accessToken() show whether a
 * token was cached, fetched again or lost. The last two tests sign in within a child process that
 * has no keyring.
 */
#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "support/google_fakes.h"
#include "platform/prefs.h"
#include "sources/errors.h"
#include "sources/google_auth.h"
#include "sources/google_sheet.h"
#include "sources/keychain.h"
#include "sources/pkce.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/temp_prefs.h"

using namespace std::chrono_literals;

namespace {
const QString kAccount = QStringLiteral("google.refresh");

class GoogleAuthTest : public ::testing::Test {
protected:
    // The sign-out comes first because, with a token stored, it posts a revoke request of its own.
    // Clearing the log afterwards lets tests compare request counts with absolute numbers such as
    // 0 or 2.
    void SetUp() override {
        awaitTask(GoogleAuth::signOut());  // no token, no keyring item, no sheet from an earlier test
        google.oauth.clear();
    }
    void TearDown() override { Keychain::set(std::nullopt, kAccount); }

    // Stores a refresh token and makes the fake accept that same string, since a refresh needs
    // both halves. A failed ASSERT_TRUE leaves this helper but not the calling test.
    void connect() {
        ASSERT_TRUE(Keychain::set(QStringLiteral("1//0rt-stored"), kAccount));
        google.acceptRefresh("1//0rt-stored");
    }

    // Runs the task to its end and returns the exception as a value, so that the caller can
    // compare its kind. The type is part of the check: an exception other than E passes through
    // and fails the test.
    template <class E>
    static E failure(QCoro::Task<> task) {
        try {
            awaitTask(std::move(task));
        } catch (const E& e) {
            return e;
        }
        throw std::runtime_error("expected error not thrown");
    }

    TempPrefs prefs;
    FakeGoogle google;
};

// Decodes a form body as a URL query, so 4%2F0Atest-code comes back as 4/0Atest-code. A repeated
// key keeps its last value, and at() in the callers throws for an absent field.
std::map<std::string, std::string> formOf(const RecordedRequest& r) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : QUrlQuery(QString::fromStdString(r.body)).queryItems(QUrl::FullyDecoded))
        out[k.toStdString()] = v.toStdString();
    return out;
}
}  // namespace

TEST(Pkce, ChallengeOfTheRfc7636Example) {
    EXPECT_EQ(Pkce::challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, RandomStringsUseTheUnreservedAlphabet) {
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    // 52 letters, 10 digits and four signs make 66 characters. With 200 strings of 64, each is
    // drawn about 194 times on average, so one that never turns up points to a wrong alphabet and
    // not to chance.
    QSet<QChar> seen;
    for (int i = 0; i < 200; ++i) {
        const QString s = Pkce::randomString(64);
        ASSERT_EQ(s.size(), 64);
        for (QChar c : s) {
            ASSERT_TRUE(alphabet.contains(c)) << int(c.unicode());
            seen.insert(c);
        }
    }
    EXPECT_EQ(seen.size(), 66);  // every character turns up in 12,800 draws
    EXPECT_NE(Pkce::randomString(24), Pkce::randomString(24));
    EXPECT_TRUE(Pkce::randomString(0).isEmpty());
}

TEST(GoogleAuthForm, KeysStayValuesAreEncoded) {
    // The space must become %20 and the plus sign %2B, because a form decoder reads a bare plus as
    // a space and the code would arrive changed.
    EXPECT_EQ(GoogleAuth::formBody({{"code", "4/0A b+c=d"}, {"redirect_uri", "http://127.0.0.1:5/"}, {"x", "a-._~Z9"}}),
              "code=4%2F0A%20b%2Bc%3Dd&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2F&x=a-._~Z9");
}

TEST_F(GoogleAuthTest, SignInFollowsTheBrowserBackAndKeepsTheRefreshToken) {
    awaitTask(GoogleAuth::signIn());

    const auto requests = google.oauth.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The authorization address: the items in order, the redirect to the listener.
    const RecordedRequest& authorize = requests[0];
    EXPECT_EQ(authorize.path, "/o/oauth2/v2/auth");
    const auto items = QUrlQuery(QString::fromStdString(authorize.query)).queryItems(QUrl::FullyDecoded);
    QStringList names;
    for (const auto& item : items) names << item.first;
    EXPECT_EQ(names, QStringList({"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                  "code_challenge_method", "state"}));
    EXPECT_EQ(authorize.param("client_id"), FakeGoogle::clientID);
    EXPECT_TRUE(std::regex_match(authorize.param("redirect_uri"), std::regex(R"(http://127\.0\.0\.1:\d+)")));
    EXPECT_EQ(authorize.param("response_type"), "code");
    EXPECT_EQ(authorize.param("scope"), "https://www.googleapis.com/auth/drive.file");
    EXPECT_EQ(authorize.param("code_challenge_method"), "S256");
    // A SHA-256 digest has 256 bits; at 6 bits per base64url character that takes 43 characters
    // without padding.
    EXPECT_EQ(authorize.param("code_challenge").size(), 43u);
    EXPECT_EQ(authorize.param("state").size(), 24u);

    // The exchange proves the challenge with its verifier.
    const auto form = formOf(requests[1]);
    EXPECT_EQ(requests[1].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(form.at("grant_type"), "authorization_code");
    EXPECT_EQ(form.at("code"), "4/0Atest-code");
    EXPECT_EQ(form.at("redirect_uri"), authorize.param("redirect_uri"));
    EXPECT_EQ(form.at("client_id"), FakeGoogle::clientID);
    EXPECT_EQ(form.at("client_secret"), "GOCSPX-test-secret");
    EXPECT_EQ(form.at("code_verifier").size(), 64u);
    EXPECT_EQ(Pkce::challenge(QByteArray::fromStdString(form.at("code_verifier"))).toStdString(),
              authorize.param("code_challenge"));

    EXPECT_EQ(Keychain::get(kAccount), QStringLiteral("1//0rt-signed-in"));
    // The access token of the answer is cached: no refresh grant.
    EXPECT_EQ(awaitTask(GoogleAuth::accessToken()), QStringLiteral("ya29.at-1"));
    EXPECT_EQ(google.tokenRequests().size(), 1u);
}

TEST_F(GoogleAuthTest, ASignInEndsThePauseOfAGoogleThatDidNotAnswer) {
    connect();
    google.listings["AAPL"] = QJsonObject{{"price", 190.5}, {"closeyest", 188.0}, {"currency", "USD"}};
    // signIn() is static and takes no sheet, so the pause it is expected to end is that of the
    // shared instance.
    GoogleSheet& sheet = GoogleSheet::shared();
    sheet.setSleep([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    std::atomic<bool> down = true;
    google.failSheets([&down](const httplib::Request&) { return down ? 503 : 0; });
    EXPECT_EQ(caseOf([&] { awaitTask(sheet.row("AAPL")); }), MarketError::googleUnreachable);
    down = false;
    // The fake would answer now, yet the next call fails with the same error and sends nothing:
    // the sheet is still waiting after the first failure.
    const size_t sent = google.sheets.count();
    EXPECT_EQ(caseOf([&] { awaitTask(sheet.row("AAPL")); }), MarketError::googleUnreachable);
    EXPECT_EQ(google.sheets.count(), sent);  // paused
    awaitTask(GoogleAuth::signIn());
    EXPECT_EQ(awaitTask(sheet.row("AAPL")).price, 190.5);
    sheet.setSleep({});
}

TEST_F(GoogleAuthTest, CallbacksThatDoNotCompleteTheSignInChangeNothing) {
    // A wrong state or a missing code asks for a new sign-in, while a refusal on the consent page
    // counts as the user's own cancellation. In all cases the exchange must not begin.
    const struct {
        FakeGoogle::Consent consent;
        GoogleError::Kind expected;
    } cases[] = {
        {FakeGoogle::Consent::wrongState, GoogleError::authenticationRequired},
        {FakeGoogle::Consent::stateInOtherCase, GoogleError::authenticationRequired},
        {FakeGoogle::Consent::wrongStateFirst, GoogleError::authenticationRequired},  // the first "state" counts
        {FakeGoogle::Consent::noCode, GoogleError::authenticationRequired},
        {FakeGoogle::Consent::deny, GoogleError::cancelled},
    };
    for (const auto& c : cases) {
        google.oauth.clear();
        google.setConsent(c.consent);
        EXPECT_EQ(failure<GoogleError>(GoogleAuth::signIn()).kind(), c.expected) << int(c.consent);
        EXPECT_TRUE(google.tokenRequests().empty());
        EXPECT_FALSE(Keychain::get(kAccount));
    }
    // The first "state" is the one that counts, also when it is the right one.
    google.setConsent(FakeGoogle::Consent::rightStateFirst);
    awaitTask(GoogleAuth::signIn());
    EXPECT_EQ(Keychain::get(kAccount), QStringLiteral("1//0rt-signed-in"));
}

TEST_F(GoogleAuthTest, CancelAndTimeOutEndTheSignInAsCancelled) {
    google.setBrowserIdle(true);
    EXPECT_EQ(failure<GoogleError>(GoogleAuth::signIn(100ms)).kind(), GoogleError::cancelled);

    // A QCoro task starts when it is called, so the sign-in is already waiting here. The timer
    // fires once failure() runs the event loop, which puts the cancel in the middle of the wait.
    auto running = GoogleAuth::signIn();
    QTimer::singleShot(0, [] { GoogleAuth::cancelSignIn(); });
    EXPECT_EQ(failure<GoogleError>(std::move(running)).kind(), GoogleError::cancelled);
    EXPECT_FALSE(Keychain::get(kAccount));
}

TEST_F(GoogleAuthTest, ASecondSignInCancelsTheFirst) {
    google.setBrowserIdle(true);
    auto first = GoogleAuth::signIn();
    auto second = GoogleAuth::signIn();
    EXPECT_EQ(failure<GoogleError>(std::move(first)).kind(), GoogleError::cancelled);
    // The second is still waiting for a browser that stays idle and needs a cancel of its own.
    QTimer::singleShot(0, [] { GoogleAuth::cancelSignIn(); });
    EXPECT_EQ(failure<GoogleError>(std::move(second)).kind(), GoogleError::cancelled);
}

// The missing refresh token is tested first, because oauth.reply() then replaces the fake's own
// token route. A refused grant is a MarketError, whereas the 503, which says nothing about the
// credentials, is a GoogleError.
TEST_F(GoogleAuthTest, ExchangeFailures) {
    google.setOmitRefreshToken(true);
    EXPECT_EQ(failure<GoogleError>(GoogleAuth::signIn()).kind(), GoogleError::authenticationRequired);
    EXPECT_FALSE(Keychain::get(kAccount));
    EXPECT_THROW(awaitTask(GoogleAuth::accessToken()), MarketError);  // no token was cached either

    google.setOmitRefreshToken(false);
    google.oauth.reply("POST", "/token", 400, R"({"error":"invalid_grant","error_description":"Bad Request"})");
    EXPECT_EQ(failure<MarketError>(GoogleAuth::signIn()).kind(), MarketError::invalidKey);
    google.oauth.reply("POST", "/token", 503, "<html>unavailable</html>", "text/html");
    EXPECT_EQ(failure<GoogleError>(GoogleAuth::signIn()).kind(), GoogleError::badServerResponse);
    // A 200 that is not JSON reads as an answer without refresh token.
    google.oauth.reply("POST", "/token", 200, "<html>captive portal</html>", "text/html");
    EXPECT_EQ(failure<GoogleError>(GoogleAuth::signIn()).kind(), GoogleError::authenticationRequired);
    EXPECT_FALSE(Keychain::get(kAccount));
}

TEST_F(GoogleAuthTest, WithoutClientIdentifierTheConnectionIsNotSetUp) {
    // Both ids count as not configured. signIn() must refuse before it sends anything, which the
    // empty request log after the loop confirms.
    for (const char* id : {"", "PLATZHALTER-000000000000.apps.googleusercontent.com"}) {
        qputenv("VENDANE_GOOGLE_CLIENT_ID", id);
        EXPECT_FALSE(GoogleAuth::configured()) << id;
        EXPECT_EQ(failure<MarketError>(GoogleAuth::signIn()).kind(), MarketError::unsupported);
    }
    EXPECT_EQ(google.oauth.count(), 0u);
    // The preferences may carry it instead of the environment.
    qunsetenv("VENDANE_GOOGLE_CLIENT_ID");
    Prefs::shared().setText("googleClientID", FakeGoogle::clientID);
    EXPECT_TRUE(GoogleAuth::configured());
    EXPECT_EQ(GoogleAuth::clientID(), FakeGoogle::clientID);
}

TEST_F(GoogleAuthTest, AccessTokenLifetimes) {
    FakeClock clock(QDateTime(QDate(2026, 3, 27), QTime(12, 0), Qt::UTC));
    connect();
    // The cache gives up a token 120 s before it expires: 3599 becomes 3479, and 100 would be
    // negative, so the next call already needs a new grant. A missing or non-numeric lifetime
    // counts as 3600, which leaves 3480.
    const struct {
        std::optional<QJsonValue> expiresIn;
        qint64 cachedFor;  // seconds until a new grant is needed
    } cases[] = {
        {QJsonValue(3599), 3479},
        {QJsonValue(100), 0},  // expired on arrival
        {std::nullopt, 3480},
        {QJsonValue("3599"), 3480},  // not a number: the default
    };
    for (const auto& c : cases) {
        google.setExpiresIn(c.expiresIn);
        // Forced, because the token from the previous case could still be valid and would hide the
        // new lifetime.
        const QString first = awaitTask(GoogleAuth::accessToken(true));
        const size_t grants = google.tokenRequests().size();
        if (c.cachedFor > 0) {
            clock.advance(c.cachedFor - 1);
            EXPECT_EQ(awaitTask(GoogleAuth::accessToken()), first);
            EXPECT_EQ(google.tokenRequests().size(), grants);
            clock.advance(1);
        }
        EXPECT_NE(awaitTask(GoogleAuth::accessToken()), first);
        EXPECT_EQ(google.tokenRequests().size(), grants + 1);
    }
    const auto form = formOf(google.tokenRequests().back());
    EXPECT_EQ(form.at("grant_type"), "refresh_token");
    EXPECT_EQ(form.at("refresh_token"), "1//0rt-stored");
    EXPECT_EQ(form.at("client_id"), FakeGoogle::clientID);
}

TEST_F(GoogleAuthTest, ForcedRefreshIgnoresTheCache) {
    connect();
    const QString first = awaitTask(GoogleAuth::accessToken());
    EXPECT_EQ(awaitTask(GoogleAuth::accessToken()), first);
    EXPECT_NE(awaitTask(GoogleAuth::accessToken(true)), first);
    EXPECT_EQ(google.tokenRequests().size(), 2u);
}

// Without a refresh token the call gives noSource and sends nothing. A refused token gives
// googleLost and its entry is removed, so that the dead token is not tried again.
TEST_F(GoogleAuthTest, RejectedRefreshTokenLosesTheConnection) {
    try {
        awaitTask(GoogleAuth::accessToken());
        FAIL() << "not signed in";
    } catch (const MarketError& e) {
        EXPECT_EQ(e.kind(), MarketError::noSource);
    }
    EXPECT_EQ(google.oauth.count(), 0u);

    connect();
    google.rejectAllRefresh();
    try {
        awaitTask(GoogleAuth::accessToken());
        FAIL() << "refresh token was rejected";
    } catch (const MarketError& e) {
        EXPECT_EQ(e.kind(), MarketError::googleLost);
    }
    EXPECT_FALSE(Keychain::get(kAccount));
}

// A strange page, a server error or a dead network says nothing about the refresh token itself, so
// the keychain entry must survive all three, unlike after a rejection.
TEST_F(GoogleAuthTest, OtherRefreshFailuresKeepTheConnection) {
    connect();
    google.oauth.reply("POST", "/token", 200, "<html>captive portal</html>", "text/html");
    try {
        awaitTask(GoogleAuth::accessToken());
        FAIL();
    } catch (const MarketError& e) {
        EXPECT_EQ(e.kind(), MarketError::googleLost);  // no access token in the answer
    }
    EXPECT_TRUE(Keychain::get(kAccount));
    google.oauth.reply("POST", "/token", 500, R"({"error":"internal_failure"})");
    EXPECT_THROW(awaitTask(GoogleAuth::accessToken()), GoogleError);
    // The new address takes effect at the next call. Nothing is expected to listen on that port,
    // so the request fails in the transport, before there is an HTTP status.
    qputenv("VENDANE_GOOGLE_TOKEN_URL", "http://127.0.0.1:9");
    EXPECT_THROW(awaitTask(GoogleAuth::accessToken()), TransportError);
    EXPECT_TRUE(Keychain::get(kAccount));
}

TEST_F(GoogleAuthTest, SignOutRevokesAndForgets) {
    connect();
    awaitTask(GoogleAuth::accessToken());
    Prefs::shared().setText("googleSheetID", "sheet-9");
    Prefs::shared().setJson("googleSheetRows", QJsonArray{"AAPL"});

    awaitTask(GoogleAuth::signOut());
    const auto last = google.oauth.requests().back();
    EXPECT_EQ(last.path, "/revoke");
    EXPECT_EQ(formOf(last).at("token"), "1//0rt-stored");
    EXPECT_FALSE(Keychain::get(kAccount));
    EXPECT_FALSE(Prefs::shared().contains("googleSheetID"));
    // The identifier is removed, but the list of rows remains as an empty array.
    EXPECT_EQ(Prefs::shared().json("googleSheetRows"), QJsonValue(QJsonArray()));
    EXPECT_FALSE(GoogleSheet::shared().sheetURL());
    EXPECT_THROW(awaitTask(GoogleAuth::accessToken()), MarketError);  // the cached token is gone too
}

TEST_F(GoogleAuthTest, SignOutWithoutNetworkStillForgets) {
    connect();
    awaitTask(GoogleAuth::accessToken());
    qputenv("VENDANE_GOOGLE_TOKEN_URL", "http://127.0.0.1:9");
    awaitTask(GoogleAuth::signOut());
    EXPECT_FALSE(Keychain::get(kAccount));
    try {
        awaitTask(GoogleAuth::accessToken());
        FAIL();
    } catch (const MarketError& e) {
        // noSource and not TransportError: accessToken() finds no refresh token and stops before
        // it would try the dead address.
        EXPECT_EQ(e.kind(), MarketError::noSource);
    }
}

// Runs only as the child of the next test, with no reachable keyring.
TEST(GoogleAuthKeyring, UnreachableKeyringChild) {
    if (qEnvironmentVariableIsEmpty("VENDANE_GOOGLE_KEYRING_CHILD")) GTEST_SKIP() << "child of the test below";
    // A plain TEST with its own preferences and fake, since the fixture's SetUp and TearDown both
    // use the keyring.
    TempPrefs prefs;
    FakeGoogle google;
    try {
        awaitTask(GoogleAuth::signIn());
        ADD_FAILURE() << "a sign-in whose token was not kept reported success";
    } catch (const GoogleError& e) {
        EXPECT_EQ(e.kind(), GoogleError::notStored);
    }
    EXPECT_EQ(google.tokenRequests().size(), 1u);
    // Not connected, and no access token was cached for a connection that is not there.
    try {
        awaitTask(GoogleAuth::accessToken());
        ADD_FAILURE();
    } catch (const MarketError& e) {
        EXPECT_EQ(e.kind(), MarketError::noSource);
    }
}

TEST(GoogleAuthKeyring, SignInFailsWhenTheKeyringRefusesTheToken) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VENDANE_GOOGLE_KEYRING_CHILD", "1");
    // The path names a socket that does not exist in the new, empty directory, so the child cannot
    // reach a session bus. A separate process keeps this change away from the other tests.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path() + "/no-bus");
    env.insert("HOME", home.path());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=GoogleAuthKeyring.UnreachableKeyringChild"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough: a skipped test or a filter that matches nothing also gives
    // 0, but then the summary counts 0 passed tests.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
