#pragma once
// Builds the query string of a provider request. Every value is
// percent-encoded on its own, so a key or a search text can never add,
// end or replace a parameter.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "sources/endpoints.h"

namespace Query {
using Items = QList<QPair<QString, QString>>;

inline QByteArray join(const Items& items) {
    QByteArray out;
    for (const auto& [name, value] : items) {
        if (!out.isEmpty()) out += '&';
        out += Endpoint::encode(name) + '=' + Endpoint::encode(value);
    }
    return out;
}
}  // namespace Query
