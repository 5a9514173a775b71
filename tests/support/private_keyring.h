#pragma once
// A keyring daemon of its own on a PrivateBus: gnome-keyring's Secret Service
// with a login keyring unlocked by a throw-away password, its files under the
// given home (kept between starts, so that a second start finds what the
// first stored).
#include <QProcess>
#include <QProcessEnvironment>

#include "support/private_bus.h"

class PrivateKeyring {
public:
    PrivateKeyring(PrivateBus& bus, QProcessEnvironment env) : bus_(bus), env_(std::move(env)) {}
    ~PrivateKeyring() { (void)stop(); }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Starts the daemon and waits until it holds the Secret Service's name.
    bool start();
    // Ends the daemon; false when its name stayed taken.
    bool stop();
    // Kills the daemon at once, paused or not, as a crash would.
    bool kill();
    // Stops and continues the daemon, as a keyring that hangs for a while.
    void pause();
    void resume();

private:
    bool nameGone();

    PrivateBus& bus_;
    QProcessEnvironment env_;
    QProcess daemon_;
};
