#pragma once
// The banner text for changes the store could not write: "Could not save
// your <what>: <reason>", with <what> named after the preferences keys.
#include <QString>
#include <QStringList>

namespace SaveFailure {
// What the key holds, in words, translated.
QString what(const QString& key);
// One text for every key that failed: they share the one cause.
QString message(const QStringList& keys);
}  // namespace SaveFailure
