// The sign-in listener's reading of a browser's request head.
#include "fuzz_support.h"
#include "sources/loopback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    const QByteArray head = Fuzz::bytes(data, size);
    const QByteArray target = LoopbackListener::answerTarget(head);
    if (!target.isEmpty()) Fuzz::check(head.contains(target), "a target that is not in the request");
    return 0;
}
