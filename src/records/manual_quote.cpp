#include "records/manual_quote.h"

#include <cmath>

#include "platform/dates.h"
#include "records/json_fields.h"

namespace {
// Beyond this many seconds from the reference date the milliseconds of a date
// no longer fit in 64 bits; no stored date comes near it.
constexpr double dateLimit = 9.0e15;
}  // namespace

std::optional<QJsonObject> ManualQuote::toJson() const {
    JsonOut out;
    out.number("price", price);
    out.text("currency", currency);
    if (date.isValid())
        out.number("date", Dates::toReference(date));
    else
        out.fail();
    out.optionalText("ref", ref);
    out.optionalNumber("refPrice", refPrice);
    out.optionalText("refName", refName);
    return out.result();
}

std::optional<ManualQuote> ManualQuote::fromJson(const QJsonValue& value) {
    JsonIn in(value);
    ManualQuote q;
    q.price = in.number("price");
    q.currency = in.text("currency");
    const double seconds = in.number("date");
    q.ref = in.optionalText("ref");
    q.refPrice = in.optionalNumber("refPrice");
    q.refName = in.optionalText("refName");
    if (!in.ok() || std::abs(seconds) > dateLimit) return std::nullopt;
    q.date = Dates::fromReference(seconds);
    // A date outside the calendar would never write back and would block
    // every later save of the manual prices.
    if (!q.date.isValid()) return std::nullopt;
    return q;
}
