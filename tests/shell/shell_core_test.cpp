#include <gtest/gtest.h>

#include "platform/appearance.h"
#include "platform/hot_key.h"
#include "records/broker.h"
#include "shell/core/import_handoff.h"

TEST(Broker, FiveBrokersInPickerOrderWithSecureLoginPages) {
    QStringList ids, names;
    for (const Broker& b : Broker::all()) {
        ids << b.id;
        names << b.name;
        EXPECT_EQ(b.loginURL.scheme(), "https") << b.id.toStdString();
    }
    EXPECT_EQ(ids, (QStringList{"tr", "scalable", "ing", "comdirect", "flatex"}));
    EXPECT_EQ(names, (QStringList{"Trade Republic", "Scalable Capital", "ING", "comdirect", "flatex"}));
    EXPECT_EQ(Broker::all()[2].loginURL.path(), "/app/obligo");
    EXPECT_EQ(Broker::all()[4].loginURL.path(), "/banking-flatex/loginFormAction.do");
}

TEST(Broker, AnUnknownIdResolvesToTheFirstBroker) {
    EXPECT_EQ(Broker::forId("comdirect").name, "comdirect");
    EXPECT_EQ(Broker::forId("nobank").id, "tr");
    EXPECT_EQ(Broker::forId("").id, "tr");
}

namespace {
// Records what the hot-key backend was asked and answers as told.
struct FakeGrab {
    int grabs = 0, releases = 0;
    bool works = true;
    bool held = false;
    HotKey::Backend backend() {
        return [this](bool on) {
            if (on) {
                ++grabs;
                held = works;
                return works;
            }
            ++releases;
            held = false;
            return true;
        };
    }
};
}  // namespace

TEST(HotKey, SwitchingOffAndOnLeavesExactlyOneRegistration) {
    HotKey key;
    FakeGrab grab;
    key.setBackend(grab.backend());
    key.setEnabled(true);
    key.setEnabled(true);
    EXPECT_EQ(grab.grabs, 1);
    key.setEnabled(false);
    key.setEnabled(false);  // twice: harmless
    EXPECT_EQ(grab.releases, 1);
    key.setEnabled(true);
    EXPECT_EQ(grab.grabs, 2);
    EXPECT_TRUE(key.registered());
    EXPECT_TRUE(grab.held);
}

TEST(HotKey, AWishMadeBeforeTheBackendIsAppliedWhenItArrives) {
    HotKey key;
    key.setEnabled(true);
    EXPECT_TRUE(key.wanted());
    EXPECT_FALSE(key.registered());
    FakeGrab grab;
    key.setBackend(grab.backend());
    EXPECT_EQ(grab.grabs, 1);
    EXPECT_TRUE(key.registered());
}

TEST(HotKey, AFailedGrabIsReportedAndTriedAgainOnTheNextEnable) {
    HotKey key;
    FakeGrab grab;
    grab.works = false;
    key.setBackend(grab.backend());
    key.setEnabled(true);
    EXPECT_FALSE(key.registered());
    grab.works = true;
    key.setEnabled(true);
    EXPECT_EQ(grab.grabs, 2);
    EXPECT_TRUE(key.registered());
}

TEST(HotKey, ALaterLossIsRecorded) {
    HotKey key;
    FakeGrab grab;
    key.setBackend(grab.backend());
    key.setEnabled(true);
    key.lost();
    EXPECT_FALSE(key.registered());
    EXPECT_TRUE(key.wanted());
    key.setEnabled(true);  // tries again
    EXPECT_EQ(grab.grabs, 2);
}

TEST(ImportHandoff, FilesWaitForTheImportAndArriveInOrder) {
    QList<QStringList> got;
    ImportHandoff::setReceiver({});
    ImportHandoff::hand({"/a.csv"});
    ImportHandoff::hand({});
    ImportHandoff::hand({"/b.pdf", "/c.json"});
    EXPECT_EQ(ImportHandoff::pending().size(), 3);
    ImportHandoff::setReceiver([&](const QStringList& files) { got.append(files); });
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], (QStringList{"/a.csv", "/b.pdf",
                                   "/c.json"}));
    ImportHandoff::hand({"/d.txt", "/e.xlsx"});
    ASSERT_EQ(got.size(), 2);  // both files of one launch in one call
    EXPECT_EQ(got[1].size(), 2);
    EXPECT_TRUE(ImportHandoff::pending().isEmpty());
    ImportHandoff::setReceiver({});
}

TEST(Appearance, TheModeIsRecordedUntilTheBackendArrives) {
    Appearance::setBackend({});
    Appearance::apply("dark");
    QStringList applied;
    Appearance::setBackend([&](const QString& mode) { applied << mode; });
    Appearance::apply("light");
    EXPECT_EQ(applied, (QStringList{"dark", "light"}));
    EXPECT_EQ(Appearance::mode(), "light");
    Appearance::setBackend({});
    Appearance::apply("system");
}
