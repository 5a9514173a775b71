#pragma once
// What every store benchmark needs: an event loop, and preferences and a
// config home of its own so that nothing touches the user's files.
#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/prefs.h"

class BenchEnv {
public:
    BenchEnv() {
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        Prefs::shared().setPath(home_.path() + "/preferences.json");
    }
    QString dir() const { return home_.path(); }

private:
    QTemporaryDir home_;
};
