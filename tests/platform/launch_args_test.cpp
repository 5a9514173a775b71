// The launcher reads its command line and environment without Qt; what it
// reads must be what the application reads with Qt, or it leaves the reading
// to the application.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/hand_over.h"
#include "platform/launch_args.h"
#include "sources/endpoints.h"

TEST(LaunchArgs, FileArgumentsBecomeTheApplicationsAbsolutePaths) {
    const char* const args[] = {
        "a.csv",
        "../x/b.json",
        "./c.txt",
        "d//e/../f.csv",
        "/abs/./c.txt",
        "/a/../b.csv",
        "/a/b/",
        "dir/..",
        "file:///tmp/d%20e.csv",
        "file:///tmp/x.csv?query#part",
        "FILE:///tmp/y.csv",
        "file:///a/%C3%A4.csv",
        "Depot ä.CSV",
        "https://example.com/x.csv",
        "smb://server/share/x.csv",
        "",
        "x/file:///y",
    };
    for (const char* arg : args) {
        const std::optional<std::string> plain = Launch::absolutePath(arg, "/home/u");
        ASSERT_TRUE(plain.has_value()) << arg;
        const QStringList qt = HandOver::absolute({QString::fromUtf8(arg)}, QStringLiteral("/home/u"));
        EXPECT_EQ(QString::fromStdString(*plain), qt.value(0)) << arg;
    }
    // Left to the application, which reads them with Qt.
    for (const char* arg : {"file:/tmp/a.csv", "file://host/a.csv", "file:///a/%zz.csv", "file:///a/%FF.csv",
                            "\xff\xfe.csv", "file:a.csv", "/../up.csv", "../../../x.csv"})
        EXPECT_EQ(Launch::absolutePath(arg, "/home/u"), std::nullopt) << arg;
    EXPECT_EQ(Launch::absolutePath("a.csv", ""), std::nullopt);  // no working folder to resolve it in
}

TEST(LaunchArgs, OnlyTheToggleAndFilesAreReadByTheLauncher) {
    struct Case {
        std::vector<const char*> args;
        bool read;
        bool toggle;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {{}, true, false, {}},
        {{"--toggle"}, true, true, {}},
        {{"a.csv", "--toggle", "/b.json"}, true, true, {"/home/u/a.csv", "/b.json"}},
        {{"--", "--toggle", "-x.csv"}, true, false, {"/home/u/--toggle", "/home/u/-x.csv"}},
        {{"https://example.com/x.csv"}, true, false, {}},
        {{"--help"}, false, false, {}},
        {{"-v"}, false, false, {}},
        {{"--version"}, false, false, {}},
        {{"--toggle=1"}, false, false, {}},
        {{"-"}, false, false, {}},
        {{"a.csv", "--bogus"}, false, false, {}},
        {{"file://host/a.csv"}, false, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"vendane"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto request = Launch::read(int(argv.size()), argv.data(), "/home/u");
        ASSERT_EQ(request.has_value(), c.read) << (c.args.empty() ? "" : c.args.front());
        if (!request) continue;
        EXPECT_EQ(request->toggle, c.toggle);
        EXPECT_EQ(request->files, c.files);
    }
}

TEST(LaunchArgs, ServiceOverridesAreJudgedAsTheApplicationJudgesThem) {
    const Endpoint::Service all[] = {Endpoint::eodhd,       Endpoint::finnhub,  Endpoint::coingecko,
                                     Endpoint::ecb,         Endpoint::openfigi, Endpoint::googleAuth,
                                     Endpoint::googleToken, Endpoint::sheets,   Endpoint::update};
    ASSERT_EQ(std::size(all), std::size(Launch::overrideVariables));
    for (size_t i = 0; i < std::size(all); ++i)
        EXPECT_EQ(Endpoint::variable(all[i]), QByteArray(Launch::overrideVariables[i]));

    const char* const urls[] = {
        "https://eodhd.com",
        "https://api.coingecko.com/",
        "https://x.example:8443/base/path?k=v#f",
        "HTTPS://Example.COM",
        "http://127.0.0.1:9",
        "http://127.0.0.1",
        "HTTP://127.0.0.1:8080/x",
        "http://ecb.example.com",
        "http://localhost:8080",
        "http://127.0.0.2",
        "ftp://example.com",
        "https://user:pw@example.com",
        "https://user@example.com",
        "https://",
        "https:///path",
        "https:example.com",
        "not a url",
        "",
        "https://exa mple.com",
        "https://example.com/a b",
        "https://example.com:99999",
        "https://example.com:x",
        "https://[::1]:8443/",
        "http://[::1]/",
        "https://example.com/%zz",
        "https://example.com/%41",
        "//example.com",
        "https://ex%41mple.com",
    };
    for (const char* url : urls) EXPECT_EQ(Launch::acceptableAddress(url), Endpoint::acceptable(url)) << url;
}

TEST(LaunchArgs, RefusedOverridesAreNamedWithoutTheirValue) {
    const std::optional<QByteArray> previous =
        qEnvironmentVariableIsSet("VENDANE_ECB_URL") ? std::optional(qgetenv("VENDANE_ECB_URL")) : std::nullopt;
    qputenv("VENDANE_ECB_URL", " http://ecb.example.com/secret ");
    const std::vector<std::string> plain = Launch::refusals();
    const QStringList qt = Endpoint::refusals();
    if (previous)
        qputenv("VENDANE_ECB_URL", *previous);
    else
        qunsetenv("VENDANE_ECB_URL");
    ASSERT_EQ(plain.size(), size_t(qt.size()));
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(QString::fromStdString(plain[i]), qt[int(i)]);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain.back().find("secret"), std::string::npos);
}
