// Loads a headless run waits for before it moves the manual clock, so that what a page
// fetched (downloads, and media streams) is there in the same frame on every run.
//
// Whoever starts a load on behalf of a thread registers it here:
//   - BeginLoad on the thread that will handle the result (the control's thread), with a
//     text naming the load for messages (its address, UTF-8);
//   - LoadArrived, from any thread, once the result is on its way to that thread (posted
//     to its message queue) and no more work elsewhere is needed for it;
//   - EndLoad, from any thread, once the result has been handled or dropped (an ended load
//     need not have arrived first). A load that has arrived must end when the thread has
//     handled its messages.
// A load must arrive without help from the thread that began it: the clock driver waits
// for arrivals without taking that thread's messages (zvui::SettleLoads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zvclock {

// The load's id (never 0).
uint64_t BeginLoad(const std::string& what);
// Unknown and ended ids are ignored.
void LoadArrived(uint64_t id);
void EndLoad(uint64_t id);

// Loads begun on the calling thread and not yet ended; oldest, when given, gets the text
// of the oldest of them.
size_t PendingLoads(std::string* oldest = nullptr);

// Waits in real time, at most timeoutMs, until every load begun on the calling thread has
// arrived or ended. On time out answers false and, when late is given, the text of the
// oldest load still on its way.
bool WaitForLoadArrivals(int timeoutMs, std::string* late = nullptr);

}  // namespace zvclock
