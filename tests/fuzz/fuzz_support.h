#pragma once
// What the fuzz targets share: a Qt application, preferences in a private
// folder, and a local service that answers every request with the input
// under test. A broken rule inside a target is reported with check(), which
// aborts so that libFuzzer keeps the input.
#include <QByteArray>
#include <QException>
#include <QString>
#include <exception>
#include <cstddef>
#include <cstdint>

#include "records/history.h"
#include "records/quote.h"
#include "sources/endpoints.h"

namespace Fuzz {
// Once per process: the application object, the shared preferences in a
// private folder, every service address pointing at nothing.
void start();
// A private folder of this process.
QString scratch();
// From now on every request to that service gets this body with this status.
void serve(Endpoint::Service service, const QByteArray& body, int status = 200);
// An error status for the input (4xx or 5xx), picked from its bytes so that
// every status meets every kind of body.
int errorStatus(const QByteArray& input);

QByteArray bytes(const uint8_t* data, size_t size);
// Writes the file whole; false when it could not.
bool put(const QString& path, const QByteArray& bytes);
// Aborts with the message when the condition fails.
void check(bool condition, const char* message);

// Runs a reader, letting the errors a reader may throw pass.
template <class F>
void guarded(F&& read) {
    try {
        read();
    } catch (const QException&) {
    } catch (const std::exception&) {
    }
}
// Runs a reader under the status: a server error must fail it (never a
// quote, a series or a list of hits, empty or not); any other status lets
// it read as guarded() does.
template <class F>
void readAt(int status, F&& read) {
    if (status < 500) {
        guarded(read);
        return;
    }
    bool failed = false;
    try {
        read();
    } catch (const QException&) {
        failed = true;
    } catch (const std::exception&) {
        failed = true;
    }
    check(failed, "a server error read as an answer");
}
// What every answer reader promises of its results.
void checkQuote(const Quote& quote);
void checkPoints(const QList<PricePoint>& points);
}  // namespace Fuzz
