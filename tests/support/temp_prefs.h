#pragma once
// Gives the shared preferences a fresh, empty file for the life of the object
// and points the clock back at the system clock afterwards, and the retries
// of failed writes back at their usual delays.
#include <QTemporaryDir>

#include "platform/prefs.h"

class TempPrefs {
public:
    TempPrefs();
    ~TempPrefs();
    QString dir() const { return dir_.path(); }
    QString file() const;
    // Failed writes are tried again within a fraction of a second (until
    // the end of the object's life).
    void retrySoon();

private:
    QTemporaryDir dir_;
    QString previous_;
};
