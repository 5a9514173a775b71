#include "platform/appearance.h"

namespace {
struct State {
    QString mode = QStringLiteral("system");
    Appearance::Backend backend;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void Appearance::apply(const QString& mode) {
    state().mode = mode;
    if (state().backend) state().backend(mode);
}

QString Appearance::mode() { return state().mode; }

void Appearance::setBackend(Backend backend) {
    state().backend = std::move(backend);
    if (state().backend) state().backend(state().mode);
}
