#include "support/temp_prefs.h"

TempPrefs::TempPrefs() : previous_(Prefs::shared().path()) {
    Prefs::shared().setPath(file());
}

TempPrefs::~TempPrefs() {
    Prefs::shared().setPath(previous_);
    Prefs::shared().setRetryDelays(Prefs::kRetryFirst, Prefs::kRetryLongest);
}

void TempPrefs::retrySoon() {
    Prefs::shared().setRetryDelays(std::chrono::milliseconds(50), std::chrono::milliseconds(400));
}

QString TempPrefs::file() const {
    return dir_.path() + QStringLiteral("/preferences.json");
}
