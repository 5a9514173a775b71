#pragma once
// Opening a broker's web login in the browser. The desktop is needed, so it
// lives with the widgets rather than with the broker table.
#include <functional>

#include "records/broker.h"

namespace BrokerLogin {
// Runs the leave step, then shows the broker's login page in the browser.
void open(const Broker& broker);
// What happens in the application before the browser opens; the shell
// installs it to close an open, focused panel. Empty removes it.
void setLeave(std::function<void()> leave);
}  // namespace BrokerLogin
