/*
 * Keeps the process-wide table from handle values to reference-counted objects, with the lock,
 * condition variable and counters that waits share. Insert stores the creator's reference,
 * Reference adds one for its caller, and CloseHandle removes the entry and drops the table's
 * reference. StateChanged and the counter functions do not lock: they rely on the caller holding
 * Lock().
 */
#include "platform/win/handle.h"

#include <unordered_map>

#include "platform/win/error.h"
#include "platform/win/kobject.h"

namespace zvkernel {
namespace {

struct State {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t changes = 0;
    int clockWaiters = 0;
    // Handle values are never reused, so a stale handle cannot reach a newer object.
    uintptr_t nextHandle = 0x1000;
    std::unordered_map<uintptr_t, Object*> table;
};

State& TheState()
{
    static State* state = new State;  // never destroyed: detached threads may outlive main
    return *state;
}

}  // namespace

std::mutex& Lock() { return TheState().lock; }

void StateChanged()
{
    State& s = TheState();
    ++s.changes;
    s.changed.notify_all();
}

uint64_t ChangeCount() { return TheState().changes; }

void CountClockWaiter(int delta) { TheState().clockWaiters += delta; }

bool ClockAwaited() { return TheState().clockWaiters > 0; }

std::condition_variable& Changed() { return TheState().changed; }

HANDLE Insert(Object* obj)
{
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    uintptr_t value = s.nextHandle;
    // The first handles are 0x1000, 0x1004 and 0x1008.
    s.nextHandle += 4;
    s.table.emplace(value, obj);
    return reinterpret_cast<HANDLE>(value);
}

Object* Reference(HANDLE handle)
{
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.table.find(reinterpret_cast<uintptr_t>(handle));
    if (it == s.table.end()) return nullptr;
    // Added before the lock is dropped; otherwise a CloseHandle on another thread could free the
    // object first.
    it->second->AddRef();
    return it->second;
}

}  // namespace zvkernel

BOOL CloseHandle(HANDLE handle)
{
    zvkernel::Object* obj = nullptr;
    {
        std::lock_guard<std::mutex> guard(zvkernel::Lock());
        auto& table = zvkernel::TheState().table;
        auto it = table.find(reinterpret_cast<uintptr_t>(handle));
        if (it != table.end()) {
            obj = it->second;
            table.erase(it);
        }
    }
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Released outside the lock, since this may run the object's destructor and the mutex is not
    // recursive.
    obj->Release();
    return TRUE;
}
