#include "records/item.h"

#include <cmath>

#include "records/json_fields.h"
#include "records/record_lists.h"

size_t qHash(const Position& p, size_t seed) noexcept {
    return qHashMulti(seed, p.shares, p.buyPrice.has_value(), p.buyPrice.value_or(0));
}

std::optional<Position> Position::sum(const QList<Position>& positions) {
    double shares = 0;
    double cost = 0;
    bool everyPrice = true;
    bool any = false;
    for (const Position& p : positions) {
        if (!(p.shares > 0)) continue;
        any = true;
        shares += p.shares;
        if (p.buyPrice)
            cost += *p.buyPrice * p.shares;
        else
            everyPrice = false;
    }
    if (!any) return std::nullopt;
    if (!everyPrice) return Position{shares, std::nullopt};
    return Position{shares, cost / shares};
}

namespace {
// NaN and infinity are within no bound.
bool within(double amount) { return std::fabs(amount) <= Position::kLimit; }
}  // namespace

bool Position::sound() const {
    return within(shares) && (!buyPrice || (within(*buyPrice) && within(shares * *buyPrice)));
}

bool Position::soundAt(double perShare) const { return within(perShare) && within(shares * perShare); }

std::optional<QJsonObject> Position::toJson() const {
    JsonOut out;
    out.number("shares", shares);
    out.optionalNumber("buyPrice", buyPrice);
    return out.result();
}

std::optional<Position> Position::fromJson(const QJsonValue& value) {
    JsonIn in(value);
    Position p;
    p.shares = in.number("shares");
    p.buyPrice = in.optionalNumber("buyPrice");
    if (!in.ok()) return std::nullopt;
    return p;
}

const char* Item::key(Key k) {
    switch (k) {
    case Key::symbol: return "symbol";
    case Key::name: return "name";
    case Key::favorite: return "favorite";
    case Key::pinned: return "pinned";
    case Key::positions: return "positions";
    case Key::shares: return "shares";
    case Key::buyPrice: return "buyPrice";
    }
    return "";
}

bool Item::held() const {
    for (const Position& p : positions)
        if (p.shares > 0) return true;
    return false;
}

size_t qHash(const Item& item, size_t seed) noexcept {
    // QMap iterates in key order, so equal maps hash alike.
    seed = qHashMulti(seed, item.symbol, item.name, item.favorite, item.pinned);
    for (auto it = item.positions.begin(); it != item.positions.end(); ++it)
        seed = qHashMulti(seed, it.key(), it.value());
    return seed;
}

std::optional<QJsonObject> Item::toJson() const {
    JsonOut out;
    out.text(key(Key::symbol), symbol);
    out.text(key(Key::name), name);
    out.flag(key(Key::favorite), favorite);
    out.flag(key(Key::pinned), pinned);
    out.value(key(Key::positions), mapToJson(positions));
    return out.result();
}

std::optional<Item> Item::fromJson(const QJsonValue& value, JsonProblem* problem) {
    JsonIn in(value);
    Item item;
    item.symbol = in.text(key(Key::symbol));
    item.name = in.text(key(Key::name));
    item.favorite = in.optionalFlag(key(Key::favorite)).value_or(true);
    item.pinned = in.optionalFlag(key(Key::pinned)).value_or(false);
    if (!in.isAbsent(key(Key::positions))) {
        auto positions = mapFromJson<Position>(in.value(key(Key::positions)));
        if (positions)
            item.positions = std::move(*positions);
        else
            in.fail(key(Key::positions));
    }
    // The form before portfolios: one holding at the top level, which now
    // belongs to the first portfolio.
    if (item.positions.isEmpty()) {
        const std::optional<double> shares = in.optionalNumber(key(Key::shares));
        if (shares && *shares > 0)
            item.positions.insert(QStringLiteral("main"), {*shares, in.optionalNumber(key(Key::buyPrice))});
    }
    if (!in.ok(problem)) return std::nullopt;
    return item;
}
