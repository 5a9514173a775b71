#pragma once
// Gives the shared preferences a fresh, empty file for the life of the object
// and points the clock back at the system clock afterwards.
#include <QTemporaryDir>

#include "platform/prefs.h"

class TempPrefs {
public:
    TempPrefs();
    ~TempPrefs();
    QString dir() const { return dir_.path(); }
    QString file() const;

private:
    QTemporaryDir dir_;
    QString previous_;
};
