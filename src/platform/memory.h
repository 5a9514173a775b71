#pragma once
// The heap's free pages back to the system.
namespace Memory {
// The allocator keeps the pages a burst of work (a refresh, its replies and
// their parsing) freed, in every thread's arena; this returns them, so that a
// resting process holds only what it uses. Takes well under a millisecond.
void giveBack();
// How many times giveBack() ran in this process.
int givenBack();
}  // namespace Memory
