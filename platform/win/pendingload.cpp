/*
 * Keeps one registry for the whole process, in which each load belongs to the thread that began
 * it. A load is entered, marked as arrived and then erased, all under one mutex, while the count
 * and the wait look only at the calling thread's loads. One condition variable serves all waiting
 * threads, so a change wakes them all and each checks its own loads again.
 */
#include "platform/win/pendingload.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace zvclock {

namespace {

struct Load {
    std::string what;
    std::thread::id owner;
    bool arrived = false;
};

struct Registry {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t nextId = 1;
    std::map<uint64_t, Load> loads;  // in the order begun
};

// Never destroyed: threads may end loads while the process exits.
Registry& Loads()
{
    static Registry* registry = new Registry;
    return *registry;
}

// The calling thread's oldest load still on its way, or null. Under the lock.
const Load* OldestInFlight(const Registry& r)
{
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& entry : r.loads)
        if (entry.second.owner == self && !entry.second.arrived) return &entry.second;
    return nullptr;
}

}  // namespace

uint64_t BeginLoad(const std::string& what)
{
    Registry& r = Loads();
    std::lock_guard<std::mutex> guard(r.lock);
    const uint64_t id = r.nextId++;
    r.loads.emplace(id, Load{what, std::this_thread::get_id(), false});
    return id;
}

void LoadArrived(uint64_t id)
{
    Registry& r = Loads();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.loads.find(id);
        if (it == r.loads.end() || it->second.arrived) return;
        // The entry stays until EndLoad: PendingLoads still counts it, but WaitForLoadArrivals no
        // longer waits for it.
        it->second.arrived = true;
    }
    r.changed.notify_all();
}

void EndLoad(uint64_t id)
{
    Registry& r = Loads();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        if (r.loads.erase(id) == 0) return;
    }
    r.changed.notify_all();
}

size_t PendingLoads(std::string* oldest)
{
    Registry& r = Loads();
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(r.lock);
    size_t count = 0;
    for (const auto& entry : r.loads) {
        if (entry.second.owner != self) continue;
        // Ids rise, so the first match is the oldest load. With no match, oldest is left
        // unchanged.
        if (count++ == 0 && oldest) *oldest = entry.second.what;
    }
    return count;
}

bool WaitForLoadArrivals(int timeoutMs, std::string* late)
{
    Registry& r = Loads();
    std::unique_lock<std::mutex> guard(r.lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    // The condition is tested before any waiting, so a timeout of zero or less is a plain check.
    if (r.changed.wait_until(guard, deadline, [&] { return OldestInFlight(r) == nullptr; })) return true;
    // The lock is held again and the condition has just failed, so the pointer cannot be null.
    if (late) *late = OldestInFlight(r)->what;
    return false;
}

}  // namespace zvclock
