#pragma once
// A keyring daemon whose login keyring is locked and whose unlock prompt
// stays open: it opens plain sessions and finds nothing, and every item it is
// asked to store waits on a prompt that never completes, dismissed or not.
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <atomic>

class PromptingKeyring : public QDBusVirtualObject {
public:
    // Owns the Secret Service's name and objects on the bus.
    bool serve(QDBusConnection& bus);
    // Gives up the name and the objects, as a daemon that ended; what it was
    // asked stays unanswered.
    void leave(QDBusConnection& bus);
    // How many prompts have been shown.
    int prompts() const { return prompts_.load(); }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    std::atomic<int> prompts_{0};
};
