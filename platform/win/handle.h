// Kernel object handles: closing them, and the security attributes their creators accept.
#pragma once

#include "platform/win/types.h"

// Accepted by the creators and ignored: there is only one user and no inheritance.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Drops the handle; the object lives on while a wait or a running thread still uses it.
// A handle that is not open gives FALSE with ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE handle);
