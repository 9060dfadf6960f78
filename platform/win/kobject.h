// Internal to platform/win: the objects behind kernel handles. Every signal state
// changes under one lock, so that a wait on several objects sees them atomically.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/win/types.h"

namespace zvkernel {

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Both called with Lock() held.
    virtual bool IsSignalled() const = 0;
    // A wait was satisfied by this object (an auto-reset event clears itself).
    virtual void OnWaitSatisfied() {}

    // The waits that look at this object, counted while they run (Lock() held): a change
    // that no wait looks at wakes no thread.
    void AddWaiter() { ++waiters_; }
    void RemoveWaiter() { --waiters_; }
    bool Awaited() const { return waiters_ > 0; }

    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

protected:
    virtual ~Object() = default;

private:
    std::atomic<long> refs_{1};
    int waiters_ = 0;
};

// The lock over every signal state and the handle table.
std::mutex& Lock();

// Call with Lock() held after any change a waiter may be waiting for; wakes the waiters.
void StateChanged();
// The waits whose end depends on the clock (a deadline or a timeout), counted while they
// run, with Lock() held: a manual clock's step that no wait looks at wakes no thread.
void CountClockWaiter(int delta);
bool ClockAwaited();
// Bumped by every StateChanged; lets a waiter that dropped the lock see that it missed one.
uint64_t ChangeCount();
// Waiters sleep on this with Lock() held.
std::condition_variable& Changed();

// Enters obj in the handle table, which takes over the caller's reference.
HANDLE Insert(Object* obj);
// The object of an open handle with one more reference, or nullptr.
Object* Reference(HANDLE handle);

template <class T>
T* ReferenceAs(HANDLE handle)
{
    Object* obj = Reference(handle);
    if (!obj) return nullptr;
    T* typed = dynamic_cast<T*>(obj);
    if (!typed) obj->Release();
    return typed;
}

// Holds one reference for a scope.
template <class T>
class Ref {
public:
    explicit Ref(T* obj) : obj_(obj) {}
    ~Ref()
    {
        if (obj_) obj_->Release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* operator->() const { return obj_; }
    T* get() const { return obj_; }
    explicit operator bool() const { return obj_ != nullptr; }

private:
    T* obj_;
};

}  // namespace zvkernel
