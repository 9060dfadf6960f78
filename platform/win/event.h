// Event objects: manual-reset events stay signalled until reset; auto-reset events
// are cleared by the one wait they satisfy.
#pragma once

#include "platform/win/handle.h"
#include "platform/win/types.h"

// lpName is ignored: events are never shared by name. Returns NULL only when out of memory.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                   LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
