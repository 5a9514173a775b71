#include "platform/hand_over_call.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {
using Clock = std::chrono::steady_clock;

// How often the request follows the name to a new owner before it counts
// as not taken: each owner left without answering.
constexpr int maxOwners = 4;

struct Error {
    DBusError e;
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    bool is(const char* name) const { return dbus_error_has_name(&e, name); }
};

struct Message {
    DBusMessage* m;
    explicit Message(DBusMessage* message) : m(message) {}
    ~Message() {
        if (m) dbus_message_unref(m);
    }
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
};

struct Bus {
    DBusConnection* c;
    explicit Bus(DBusConnection* connection) : c(connection) {}
    ~Bus() {
        if (!c) return;
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;
};

// The unique name that holds `name` now, empty when nobody does; nothing
// when the bus itself gave no answer.
std::optional<std::string> owner(DBusConnection* bus, const char* name, int timeoutMs) {
    Message call(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetNameOwner"));
    if (!call.m || !dbus_message_append_args(call.m, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) return std::nullopt;
    Error error;
    Message reply(dbus_connection_send_with_reply_and_block(bus, call.m, timeoutMs, &error.e));
    if (!reply.m)
        return error.is(DBUS_ERROR_NAME_HAS_NO_OWNER) ? std::optional<std::string>(std::string()) : std::nullopt;
    const char* unique = nullptr;
    if (!dbus_message_get_args(reply.m, nullptr, DBUS_TYPE_STRING, &unique, DBUS_TYPE_INVALID) || !unique)
        return std::nullopt;
    return std::string(unique);
}

DBusMessage* request(const std::string& destination, const std::vector<std::string>& files, bool toggle) {
    DBusMessage* call = dbus_message_new_method_call(destination.c_str(), HandOver::objectPath, HandOver::interfaceName,
                                                     toggle ? "Toggle" : "Open");
    if (!call) return nullptr;
    if (toggle) return call;
    DBusMessageIter args;
    DBusMessageIter list;
    dbus_message_iter_init_append(call, &args);
    bool ok = dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &list);
    for (const std::string& file : files) {
        // libdbus aborts on a string that is not UTF-8; such a path is left out.
        if (!ok || !dbus_validate_utf8(file.c_str(), nullptr)) continue;
        const char* text = file.c_str();
        ok = dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &text);
    }
    ok = ok && dbus_message_iter_close_container(&args, &list);
    if (ok) return call;
    dbus_message_unref(call);
    return nullptr;
}
}  // namespace

HandOver::Answer HandOver::send(const std::vector<std::string>& files, bool toggle, const char* name, int timeoutMs) {
    Error error;
    Bus bus(dbus_bus_get_private(DBUS_BUS_SESSION, &error.e));
    if (!bus.c) return Answer::noInstance;
    dbus_connection_set_exit_on_disconnect(bus.c, false);

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto left = [&] {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    };
    std::string asked;
    for (int attempt = 0; attempt < maxOwners; ++attempt) {
        // Sent to the owner's unique name, so that an owner that leaves
        // unanswered is told apart from one that is still busy.
        const std::optional<std::string> holder = owner(bus.c, name, std::max(left(), 1000));
        if (!holder) return Answer::refused;
        if (holder->empty()) return Answer::noInstance;
        if (*holder == asked || left() <= 0) return Answer::silent;
        asked = *holder;

        Message call(request(asked, files, toggle || files.empty()));
        if (!call.m) return Answer::refused;
        // No auto-start: with nobody holding the name the call fails at once.
        dbus_message_set_auto_start(call.m, false);
        Error failure;
        Message reply(dbus_connection_send_with_reply_and_block(bus.c, call.m, left(), &failure.e));
        if (reply.m) return Answer::answered;
        // No answer in time, or the owner left first: who holds the name now
        // says which (the next turn).
        if (failure.is(DBUS_ERROR_NO_REPLY) || failure.is(DBUS_ERROR_TIMEOUT) || failure.is(DBUS_ERROR_TIMED_OUT) ||
            failure.is(DBUS_ERROR_SERVICE_UNKNOWN) || failure.is(DBUS_ERROR_NAME_HAS_NO_OWNER))
            continue;
        return Answer::refused;
    }
    return Answer::silent;
}

const char* HandOver::notTaken(Answer answer) {
    switch (answer) {
    case Answer::silent:
        return "vendane: the running Vendane did not answer (it is busy); it will take the request once it is "
               "free. No second Vendane was started.";
    case Answer::refused: return "vendane: the running Vendane refused the request. No second Vendane was started.";
    default: return "";
    }
}
