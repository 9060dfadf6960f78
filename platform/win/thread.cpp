/*
 * Runs each thread on a detached std::thread, with a reference-counted kernel object standing for
 * it. The object's changing state is guarded by zvkernel::Lock(), and each change is announced
 * through StateChanged so that waiting threads look again. Suspension exists only before the
 * routine starts: Run waits for Resume, calls the routine, then records the exit code and signals
 * the object. _beginthreadex packs its differently typed routine into a small block and goes
 * through CreateThread.
 */
#include "platform/win/thread.h"

#include <atomic>
#include <new>
#include <system_error>
#include <thread>

#include "platform/win/error.h"
#include "platform/win/kobject.h"

namespace {

std::atomic<DWORD> g_nextThreadId{1};
// Zero means that no id has been given yet, which is why NewThreadId skips zero when the counter
// wraps.
thread_local DWORD t_threadId = 0;

DWORD NewThreadId()
{
    DWORD id = g_nextThreadId.fetch_add(1);
    if (id == 0) id = g_nextThreadId.fetch_add(1);  // after 2^32 threads
    return id;
}

class Thread : public zvkernel::Object {
public:
    Thread(LPTHREAD_START_ROUTINE routine, LPVOID param, DWORD id, bool suspended)
        : routine_(routine), param_(param), id_(id), suspended_(suspended)
    {
    }
    bool IsSignalled() const override { return finished_; }

    // Thread body; holds its own reference until the end.
    void Run()
    {
        // Set before the routine runs, so that GetCurrentThreadId inside it gives the id
        // CreateThread reported.
        t_threadId = id_;
        {
            std::unique_lock<std::mutex> lock(zvkernel::Lock());
            zvkernel::Changed().wait(lock, [this] { return !suspended_; });
        }
        // Called without the lock, so the routine can itself create, resume or query threads.
        DWORD code = routine_(param_);
        {
            std::lock_guard<std::mutex> guard(zvkernel::Lock());
            // Code and flag change under one lock, so GetExitCodeThread cannot see a finished
            // thread without its code.
            exitCode_ = code;
            finished_ = true;
            zvkernel::StateChanged();
        }
        // Must come last, since this may be the final reference and the object may be gone
        // afterwards.
        Release();
    }

    // With Lock() held.
    DWORD Resume()
    {
        // The answer is the earlier suspend count, 1 or 0; resuming a running thread changes
        // nothing.
        if (!suspended_) return 0;
        suspended_ = false;
        zvkernel::StateChanged();
        return 1;
    }
    DWORD ExitCode() const { return finished_ ? exitCode_ : STILL_ACTIVE; }

private:
    LPTHREAD_START_ROUTINE routine_;
    LPVOID param_;
    DWORD id_;
    bool suspended_;
    bool finished_ = false;
    DWORD exitCode_ = STILL_ACTIVE;
};

struct BeginThreadStart {
    unsigned (*routine)(void*);
    void* arg;
};

DWORD BeginThreadTrampoline(LPVOID p)
{
    // Copied and freed before the call, so the block does not depend on the routine ever
    // returning.
    BeginThreadStart start = *static_cast<BeginThreadStart*>(p);
    delete static_cast<BeginThreadStart*>(p);
    return start.routine(start.arg);
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD id = NewThreadId();
    Thread* thread = new (std::nothrow)
        Thread(lpStartAddress, lpParameter, id, (dwCreationFlags & CREATE_SUSPENDED) != 0);
    if (!thread) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Taken before the start, because the new thread may finish and release its reference before
    // this function goes on.
    thread->AddRef();  // the running thread's own reference
    try {
        std::thread([thread] { thread->Run(); }).detach();
    } catch (const std::system_error&) {
        // No thread runs, so the body's reference is dropped here along with the creator's.
        thread->Release();
        thread->Release();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpThreadId) *lpThreadId = id;
    return zvkernel::Insert(thread);
}

uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start_address)(void*),
                         void* arglist, unsigned initflag, unsigned* thrdaddr)
{
    if (!start_address) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BeginThreadStart* start = new (std::nothrow) BeginThreadStart{start_address, arglist};
    if (!start) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    DWORD id = 0;
    HANDLE h = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stack_size,
                            BeginThreadTrampoline, start, initflag, &id);
    if (!h) {
        delete start;
        return 0;
    }
    if (thrdaddr) *thrdaddr = id;
    return reinterpret_cast<uintptr_t>(h);
}

DWORD ResumeThread(HANDLE hThread)
{
    zvkernel::Ref<Thread> thread(zvkernel::ReferenceAs<Thread>(hThread));
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    std::lock_guard<std::mutex> guard(zvkernel::Lock());
    return thread->Resume();
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    zvkernel::Ref<Thread> thread(zvkernel::ReferenceAs<Thread>(hThread));
    if (!thread || !lpExitCode) {
        SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(zvkernel::Lock());
    *lpExitCode = thread->ExitCode();
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    // Threads not started through CreateThread, such as the main one, get their id on the first
    // call and keep it.
    if (t_threadId == 0) t_threadId = NewThreadId();
    return t_threadId;
}
