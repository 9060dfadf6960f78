// Streams on memory: a growable block shared by a stream and its clones, freed with the
// last of them.
#pragma once

#include <memory>
#include <vector>

#include "platform/com/objidl.h"

typedef HANDLE HGLOBAL;

// A new stream holding a copy of cbInit bytes (pInit may be null for zeros); null when
// out of memory.
IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit);

// A new stream on bytes it takes over, not copied (at position 0). keep stays alive as long
// as the bytes do: until the last of the stream and its clones is released, or until
// TakeMemStreamBytes takes both out. Null when out of memory.
IStream* CreateMemStreamOnBytes(std::vector<BYTE>&& bytes, std::shared_ptr<void> keep);

// Takes the bytes of a stream of SHCreateMemStream or CreateMemStreamOnBytes out, with
// what they keep, without copying them, when no clone shares them; the stream is empty
// afterwards. False for any other stream (then it is unchanged).
bool TakeMemStreamBytes(IStream* stream, std::vector<BYTE>* bytes, std::shared_ptr<void>* keep);

// The bytes of a stream of SHCreateMemStream or CreateMemStreamOnBytes (or of a clone),
// shared without copying: they stay alive, with what they keep, as long as the result
// does. From then on the stream and its clones are read-only (writing fails with
// STG_E_ACCESSDENIED). Null for any other stream.
std::shared_ptr<const std::vector<BYTE>> ShareMemStreamBytes(IStream* stream);

// How many holders the bytes of a stream of SHCreateMemStream or CreateMemStreamOnBytes
// have: the stream, its clones and the results of ShareMemStreamBytes; 0 for any other
// stream.
long MemStreamUsers(IStream* stream);

// A new empty stream. Only a null hGlobal is supported here (the stream then owns its
// memory, whatever fDeleteOnRelease says); another handle gives E_INVALIDARG.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm);
