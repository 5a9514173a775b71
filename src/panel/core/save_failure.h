#pragma once
// The banner text for a change the store could not write: "Could not save
// your <what>: <reason>", with <what> named after the preferences key.
#include <QString>

namespace SaveFailure {
// What the key holds, in words, translated.
QString what(const QString& key);
QString message(const QString& key);
}  // namespace SaveFailure
