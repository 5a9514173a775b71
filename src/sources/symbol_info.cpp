#include "sources/symbol_info.h"

#include <QHash>
#include <QJsonValue>
#include <algorithm>
#include <mutex>

#include "platform/locked.h"
#include "sources/settings.h"

namespace {
using Map = QHash<QString, SymbolInfo::Entry>;

// One unreadable member makes the whole stored map unreadable: start empty
// rather than keep half of it.
Map load() {
    const auto stored = Settings::symbolInfo.stored();
    if (!stored || !stored->isObject()) return {};
    const QJsonObject object = stored->toObject();
    Map map;
    map.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto entry = SymbolInfo::Entry::fromJson(it.value());
        if (!entry) return {};
        map.insert(it.key(), *entry);
    }
    return map;
}

Locked<Map>& store() {
    static Locked<Map> box(load());
    return box;
}

// Writers take turns, and each writes the map as it stands when its turn
// comes, so the stored value is never older than memory once they return.
std::mutex& writeTurn() {
    static std::mutex m;
    return m;
}
}  // namespace

QJsonObject SymbolInfo::Entry::toJson() const {
    return {{QStringLiteral("currency"), currency},
            {QStringLiteral("name"), name},
            {QStringLiteral("type"), type},
            {QStringLiteral("exchange"), exchange}};
}

std::optional<SymbolInfo::Entry> SymbolInfo::Entry::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    Entry e;
    const std::pair<const char*, QString*> fields[] = {
        {"currency", &e.currency}, {"name", &e.name}, {"type", &e.type}, {"exchange", &e.exchange}};
    for (const auto& [key, field] : fields) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString()) return std::nullopt;
        *field = v.toString();
    }
    return e;
}

std::optional<SymbolInfo::Entry> SymbolInfo::get(const QString& symbol) {
    return store().with([&](const Map& map) -> std::optional<Entry> {
        const auto it = map.constFind(symbol);
        if (it == map.constEnd()) return std::nullopt;
        return *it;
    });
}

void SymbolInfo::remember(const QString& symbol, const Entry& entry) {
    remember({{symbol, entry}});
}

void SymbolInfo::remember(const QList<QPair<QString, Entry>>& entries) {
    if (entries.isEmpty()) return;
    const qsizetype n = std::min(entries.size(), kMaxPerAnswer);
    store().with([&](Map& map) {
        for (qsizetype i = 0; i < n; ++i) map.insert(entries[i].first, entries[i].second);
    });

    std::lock_guard turn(writeTurn());
    const Map snapshot = store().get();  // implicitly shared: a cheap copy
    QJsonObject object;
    for (auto it = snapshot.constBegin(); it != snapshot.constEnd(); ++it) object.insert(it.key(), it->toJson());
    Settings::symbolInfo.set(object);
}

void SymbolInfo::reload() {
    std::lock_guard turn(writeTurn());
    store().set(load());
}
