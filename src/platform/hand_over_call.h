#pragma once
// A later launch's message to the running Vendane: one D-Bus call on the
// session bus, made with libdbus alone and no Qt, so that the `vendane`
// launcher loads little more than that library before it either hands its
// request over or becomes the application. HandOver::forward (hand_over.h)
// is the same call for Qt callers.
#include <string>
#include <vector>

namespace HandOver {
inline constexpr char busName[] = "app.vendane.Vendane";
inline constexpr char objectPath[] = "/app/vendane/Vendane";
inline constexpr char interfaceName[] = "app.vendane.Vendane";
// How long a later launch waits for the running instance's answer. The
// instance answers at once unless its GUI thread is stuck.
inline constexpr int answerMs = 10000;

enum class Answer {
    answered,    // the running instance took the request
    noInstance,  // nobody holds the name (any more), or there is no session bus
    silent,      // the name is held but its owner did not answer in time
    refused,     // the owner answered with an error
};

// Toggle() when `toggle`, else Open(files) (an empty list toggles too), to
// whoever holds `name`. When that owner leaves the bus before it answers (it
// ended while busy), the request goes to the one that took the name since,
// or the answer is noInstance when none did. Only noInstance lets the caller
// become the application: after any other answer an instance runs. Files are
// absolute paths in UTF-8.
Answer send(const std::vector<std::string>& files, bool toggle, const char* name = busName, int timeoutMs = answerMs);

// The line a later launch prints when the running instance did not take its
// request (silent or refused); it ends the launch without a second instance.
const char* notTaken(Answer answer);
}  // namespace HandOver
