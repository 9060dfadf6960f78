// Streams on memory: a growable block shared by a stream and its clones, freed with the
// last of them.
#pragma once

#include "platform/com/objidl.h"

typedef HANDLE HGLOBAL;

// A new stream holding a copy of cbInit bytes (pInit may be null for zeros); null when
// out of memory.
IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit);

// A new empty stream. Only a null hGlobal is supported here (the stream then owns its
// memory, whatever fDeleteOnRelease says); another handle gives E_INVALIDARG.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm);
