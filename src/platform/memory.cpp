#include "platform/memory.h"

#include <malloc.h>

#include <atomic>

namespace {
std::atomic<int> given{0};
}  // namespace

void Memory::giveBack() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    ++given;
}

int Memory::givenBack() { return given.load(); }
