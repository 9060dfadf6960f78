// Threads as kernel objects: a thread handle is signalled when the thread ends and
// then holds its exit code.
#pragma once

#include <cstddef>

#include "platform/win/handle.h"
#include "platform/win/types.h"

#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);

// The stack size is left to the system. With CREATE_SUSPENDED the routine starts at the
// first ResumeThread. Returns NULL when the thread cannot be started.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, size_t dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId);

// The C run-time's thread start: the same thread, returned as an integer handle (0 on failure).
uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start_address)(void*),
                         void* arglist, unsigned initflag, unsigned* thrdaddr);

// Previous suspend count (1 for a thread created suspended, 0 otherwise), or
// 0xFFFFFFFF for a handle that is not a thread.
DWORD ResumeThread(HANDLE hThread);

// STILL_ACTIVE while the thread runs, then the value its routine returned.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

// Unique per thread for the life of the process, never 0; threads not started here
// (the main thread) get one on first use.
DWORD GetCurrentThreadId();
