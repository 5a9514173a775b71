#pragma once
// One Vendane per desktop session. The first launch owns a name on the session
// bus; a later launch hands its files to it (for the import) or, without
// files, asks it to toggle the panel, and then ends (HandOver::forward). `vendane --toggle` does
// the same on purpose: it is the command to bind to a key where no global
// hot key can be registered.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <optional>

#include "platform/hand_over.h"

class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.vendane.Vendane")

public:
    static constexpr const char* defaultName = HandOver::busName;
    static constexpr const char* objectPath = HandOver::objectPath;

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(),
                            QString name = QString::fromLatin1(defaultName), QObject* parent = nullptr);

    // Takes the name and serves the calls below; false when another instance
    // holds it already or there is no session bus.
    bool claim();

public Q_SLOTS:
    // Toggles the panel.
    Q_SCRIPTABLE void Toggle();
    // Hands absolute file paths to the import; an empty list toggles the panel.
    Q_SCRIPTABLE void Open(const QStringList& paths);

Q_SIGNALS:
    void toggleRequested();
    // Absolute, cleaned local paths, in the order given.
    void filesOpened(const QStringList& paths);

private:
    // Calls from another user's connection are refused. On a bus that only
    // our user may join, every call is taken, also one whose caller has left
    // the bus by the time it is served.
    bool fromOurUser();

    QDBusConnection bus_;
    QString name_;
    std::optional<bool> busIsOurs_;
};
