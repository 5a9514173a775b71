#include "support/temp_prefs.h"

TempPrefs::TempPrefs() : previous_(Prefs::shared().path()) {
    Prefs::shared().setPath(file());
}

TempPrefs::~TempPrefs() {
    Prefs::shared().setPath(previous_);
}

QString TempPrefs::file() const {
    return dir_.path() + QStringLiteral("/preferences.json");
}
