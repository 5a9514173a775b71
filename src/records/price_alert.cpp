#include "records/price_alert.h"

#include "records/json_fields.h"

QString PriceAlert::toString(Kind kind) {
    switch (kind) {
    case Kind::above: return QStringLiteral("above");
    case Kind::below: return QStringLiteral("below");
    case Kind::move: return QStringLiteral("move");
    }
    return {};
}

std::optional<PriceAlert::Kind> PriceAlert::kindFromString(const QString& text) {
    for (Kind k : allKinds)
        if (toString(k) == text) return k;
    return std::nullopt;
}

size_t qHash(const PriceAlert& a, size_t seed) noexcept {
    return qHashMulti(seed, a.id, a.symbol, a.name, int(a.kind), a.value, a.active);
}

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> uuidFromText(const QString& text) {
    // QUuid also takes braces and stray forms; the stored form is stricter.
    if (text.size() != 36) return std::nullopt;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex) return std::nullopt;
    }
    return QUuid::fromString(text);
}

std::optional<QJsonObject> PriceAlert::toJson() const {
    JsonOut out;
    out.text("id", uuidText(id));
    out.text("symbol", symbol);
    out.text("name", name);
    out.text("kind", toString(kind));
    out.number("value", value);
    out.flag("active", active);
    return out.result();
}

std::optional<PriceAlert> PriceAlert::fromJson(const QJsonValue& value, JsonProblem* problem) {
    JsonIn in(value);
    const std::optional<QUuid> id = uuidFromText(in.text("id"));
    if (!id) in.fail("id");
    const std::optional<Kind> kind = kindFromString(in.text("kind"));
    if (!kind) in.fail("kind");
    PriceAlert a;
    a.symbol = in.text("symbol");
    a.name = in.text("name");
    a.value = in.number("value");
    a.active = in.flag("active");
    if (!in.ok(problem)) return std::nullopt;
    a.id = *id;
    a.kind = *kind;
    return a;
}
