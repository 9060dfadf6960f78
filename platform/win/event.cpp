/*
 * Implements events as kernel objects behind handles: creation enters the object in the handle
 * table, and setting or resetting looks it up there, then changes its flag under the shared kernel
 * lock.
 */
#include "platform/win/event.h"

#include <new>

#include "platform/win/error.h"
#include "platform/win/kobject.h"

namespace {

class Event : public zvkernel::Object {
public:
    Event(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
    bool IsSignalled() const override { return signalled_; }
    void OnWaitSatisfied() override
    {
        if (!manualReset_) signalled_ = false;
    }
    void Set(bool signalled) { signalled_ = signalled; }

private:
    const bool manualReset_;
    bool signalled_;
};

BOOL SetState(HANDLE hEvent, bool signalled)
{
    // Holds a reference so that a CloseHandle on another thread cannot free the event meanwhile; a
    // handle to another kind of object also ends up null here.
    zvkernel::Ref<Event> event(zvkernel::ReferenceAs<Event>(hEvent));
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(zvkernel::Lock());
    event->Set(signalled);
    // A reset can end no wait, so it wakes nobody.
    if (signalled && event->Awaited()) zvkernel::StateChanged();
    return TRUE;
}

}  // namespace

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR)
{
    Event* event = new (std::nothrow) Event(bManualReset != FALSE, bInitialState != FALSE);
    if (!event) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return zvkernel::Insert(event);
}

BOOL SetEvent(HANDLE hEvent) { return SetState(hEvent, true); }

BOOL ResetEvent(HANDLE hEvent) { return SetState(hEvent, false); }
