#pragma once
// A real Store over the real market layer for the panel's tests: EODHD (with
// a key as the keyring would hand it out) and the ECB answer from fakes on
// 127.0.0.1, every other service points at a closed port. Preferences and
// the config home are fresh for each test.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "records/search_result.h"
#include "store/store.h"
#include "support/fake_eodhd.h"
#include "support/fake_service.h"
#include "support/spin.h"
#include "support/temp_prefs.h"

class PanelEnv {
public:
    PanelEnv();
    ~PanelEnv();
    FakeEodhd eodhd;
    FakeService ecb;
    TempPrefs& prefs() { return prefs_; }

private:
    TempPrefs prefs_;
    QTemporaryDir home_;
    QList<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

class PanelTest : public ::testing::Test {
protected:
    // A store over the current preferences; settled: its first refresh done.
    std::unique_ptr<Store> makeStore(bool settle = true);
    // No tiles, so that only what the test adds is fetched.
    void emptyBar();

    PanelEnv env;
};
