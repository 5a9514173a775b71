#pragma once
// The brokers whose web login the panel's broker button opens. The settings
// store the chosen broker's id.
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

struct Broker {
    QString id;    // stable, what the settings store
    QString name;  // shown as it stands, never translated
    QUrl loginURL;

    // Trade Republic, Scalable Capital, ING, comdirect, flatex: the order of
    // the settings picker. Built once, read without locks.
    static const QList<Broker>& all();
    // The entry with this id, else the first one.
    static const Broker& forId(const QString& id);

    friend bool operator==(const Broker&, const Broker&) = default;
};

inline size_t qHash(const Broker& b, size_t seed = 0) noexcept {
    return qHashMulti(seed, b.id, b.name, b.loginURL);
}
