#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/prefs.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    // Nothing a test does may touch the real user's preferences.
    QTemporaryDir home;
    Prefs::shared().setPath(home.path() + QStringLiteral("/preferences.json"));
    return RUN_ALL_TESTS();
}
