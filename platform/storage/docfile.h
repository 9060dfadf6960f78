// Compound files (structured storage docfiles): creating, opening and recognising them.
// Paths are UTF-16, as the platform takes them; they reach the file system as UTF-8.
#pragma once

#include <vector>

#include "platform/com/objidl.h"

// Creates a compound file (version 3, 512-byte sectors). Without STGM_CREATE an existing
// file gives STG_E_FILEALREADYEXISTS; with it the file is replaced. Writing in direct mode
// needs STGM_SHARE_EXCLUSIVE.
HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);

// Opens the root storage of a compound file (version 3 or 4). A transacted root changes
// the file only when committed. A file without any write permission (the read-only
// attribute) opens for reading only: asking for write access gives STG_E_ACCESSDENIED.
HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                       DWORD reserved, IStorage** ppstgOpen);

// S_OK for a compound file, S_FALSE for another file, STG_E_FILENOTFOUND when missing.
HRESULT StgIsStorageFile(const OLECHAR* pwcsName);

namespace cfb {
// StgCreateDocfile with a chosen sector size: 9 (512 bytes, version 3) or 12 (4096
// bytes, version 4).
HRESULT CreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, unsigned sectorShift, IStorage** ppstgOpen);
// Opens, for reading, the compound file held in memory (as a storage kept inside another
// file's data is); the bytes are copied. Bytes that are no compound file give the error
// StgOpenStorage gives for such a file.
HRESULT OpenDocfileOnBytes(const void* data, size_t size, IStorage** ppstgOpen);
// As OpenDocfileOnBytes, taking the bytes over, in two halves so that the first may run on
// another thread: a memory file holding the bytes, each part of them given back to the
// system as soon as it is in the file so that they are never held twice (bytes is empty
// afterwards, whatever the result), or -1; then the compound file in it opened for reading,
// the file descriptor taken over (closed on failure).
int MemoryFileOfTakenBytes(std::vector<BYTE>&& bytes);
HRESULT OpenDocfileOnMemoryFile(int fd, IStorage** ppstgOpen);

}  // namespace cfb
