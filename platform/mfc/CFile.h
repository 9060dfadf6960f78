// CFile: the byte file an archive reads and writes. Only the operations archives use;
// the storage layer supplies a file over a stream (COleStreamFile).
#pragma once

#include "platform/win/types.h"

class CFile {
public:
    virtual ~CFile() = default;
    // Bytes read, fewer at the end; failures raise CFileException.
    virtual UINT Read(void* buffer, UINT count) = 0;
    virtual void Write(const void* buffer, UINT count) = 0;
    virtual ULONGLONG GetPosition() const = 0;
    virtual ULONGLONG GetLength() const = 0;
    virtual void Flush() {}
    virtual void Abort() {}
};
