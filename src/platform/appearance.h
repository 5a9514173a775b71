#pragma once
// The one owner of the application's appearance: "light", "dark", or anything
// else for the desktop's own choice. The store applies its setting here; the
// shell installs the backend that restyles the widgets. Until a backend is
// installed the wish is only recorded.
#include <QString>
#include <functional>

namespace Appearance {
using Backend = std::function<void(const QString& mode)>;

void apply(const QString& mode);
// The mode last applied, "system" at first.
QString mode();
// Installs the backend and applies the recorded mode to it.
void setBackend(Backend backend);
}  // namespace Appearance
