#include <gtest/gtest.h>

#include "support/fake_service.h"

TEST(FakeService, RecordsRawTargetAndAnswersFromScript) {
    FakeService svc;
    svc.reply("GET", "/api/x", 200, R"({"ok":true})");
    httplib::Client client("127.0.0.1", svc.port());
    auto res = client.Get("/api/x?q=a%2Fb&k=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, R"({"ok":true})");
    auto missing = client.Get("/nothing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    const auto reqs = svc.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].target, "/api/x?q=a%2Fb&k=1");
    EXPECT_EQ(reqs[0].query, "q=a%2Fb&k=1");
    EXPECT_EQ(reqs[0].param("q"), "a/b");
}
