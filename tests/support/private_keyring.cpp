#include "support/private_keyring.h"

#include <QDBusConnectionInterface>
#include <QTest>
#include <signal.h>

namespace {
const QString kName = QStringLiteral("org.freedesktop.secrets");
}

bool PrivateKeyring::start() {
    daemon_.setProcessEnvironment(env_);
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!daemon_.waitForStarted(10000)) return false;
    daemon_.write("vendane-test");
    daemon_.closeWriteChannel();
    return QTest::qWaitFor([&] { return bus_.bus().interface()->isServiceRegistered(kName).value(); }, 20000);
}

bool PrivateKeyring::stop() {
    if (daemon_.state() == QProcess::NotRunning) return true;
    resume();  // a paused daemon would not hear the request to end
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000)) {
        daemon_.kill();
        daemon_.waitForFinished(10000);
    }
    return nameGone();
}

bool PrivateKeyring::kill() {
    if (daemon_.state() == QProcess::NotRunning) return true;
    daemon_.kill();
    daemon_.waitForFinished(10000);
    return nameGone();
}

bool PrivateKeyring::nameGone() {
    return QTest::qWaitFor([&] { return !bus_.bus().interface()->isServiceRegistered(kName).value(); }, 10000);
}

void PrivateKeyring::pause() {
    if (daemon_.state() != QProcess::NotRunning) ::kill(pid_t(daemon_.processId()), SIGSTOP);
}

void PrivateKeyring::resume() {
    if (daemon_.state() != QProcess::NotRunning) ::kill(pid_t(daemon_.processId()), SIGCONT);
}
