#include "records/portfolio.h"

#include "records/json_fields.h"

std::optional<QJsonObject> Portfolio::toJson() const {
    JsonOut out;
    out.text("id", id);
    out.text("name", name);
    return out.result();
}

std::optional<Portfolio> Portfolio::fromJson(const QJsonValue& value, JsonProblem* problem) {
    JsonIn in(value);
    Portfolio p{in.text("id"), in.text("name")};
    if (!in.ok(problem)) return std::nullopt;
    return p;
}
