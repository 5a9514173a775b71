#include "ui/broker_open.h"

#include "ui/links.h"

namespace {
std::function<void()>& leaveStep() {
    static std::function<void()> step;
    return step;
}
}  // namespace

void BrokerLogin::open(const Broker& broker) {
    if (leaveStep()) leaveStep()();
    Links::open(broker.loginURL);
}

void BrokerLogin::setLeave(std::function<void()> leave) { leaveStep() = std::move(leave); }
