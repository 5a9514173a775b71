#pragma once
// What detail pages fetched, shared by every page of one store and gone with
// it: charts by "symbol|range", the ten-year history and the summary by
// symbol, each with the moment it was stored.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include "records/history.h"

// A cache entry with the moment it was stored, on Clock::monotonicMs().
template <class T>
struct Stamped {
    qint64 storedMs = 0;
    T value;
};

class DetailCaches : public QObject {
    Q_OBJECT
public:
    // The caches of that store, made on first use as its child.
    static DetailCaches& of(QObject& store);

    QHash<QString, Stamped<History>> history;
    QHash<QString, Stamped<QJsonObject>> summary;
    QHash<QString, Stamped<QList<PricePoint>>> longHistory;

private:
    explicit DetailCaches(QObject* parent) : QObject(parent) {}
};
