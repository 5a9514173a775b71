// Broker::open needs the panel and the desktop, so it lives with the widgets.
#include "shell/core/broker.h"
#include "shell/links.h"
#include "shell/shell.h"

void Broker::open() const {
    // An open, focused panel closes first, as the user leaves for the browser.
    if (Shell* shell = Shell::current(); shell && shell->panel()->focused()) shell->toggle();
    Links::open(loginURL);
}
