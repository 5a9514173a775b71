#include "shell/core/import_handoff.h"

namespace {
struct State {
    ImportHandoff::Receiver receiver;
    QStringList pending;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void ImportHandoff::setReceiver(Receiver receiver) {
    State& s = state();
    s.receiver = std::move(receiver);
    if (s.receiver && !s.pending.isEmpty()) {
        const QStringList waiting = std::exchange(s.pending, {});
        s.receiver(waiting);
    }
}

void ImportHandoff::hand(const QStringList& files) {
    if (files.isEmpty()) return;
    State& s = state();
    if (s.receiver)
        s.receiver(files);
    else
        s.pending.append(files);
}

QStringList ImportHandoff::pending() { return state().pending; }
