#pragma once
// The toolbar's refresh time: hours and minutes in the short style of the
// interface language's locale ("en_US" for a language without a row), in
// the local time zone.
#include <QDateTime>
#include <QString>

namespace ToolbarText {
QString updated(const QDateTime& when);
}
