// COleStreamFile: a CFile over a counted IStream, so that archives read and write
// compound-file streams.
#pragma once

#include "platform/com/objidl.h"
#include "platform/mfc/CFile.h"

class COleStreamFile : public CFile {
public:
    COleStreamFile() = default;
    explicit COleStreamFile(IStream* pStream) { Attach(pStream); }
    ~COleStreamFile() override;
    COleStreamFile(const COleStreamFile&) = delete;
    COleStreamFile& operator=(const COleStreamFile&) = delete;

    // Takes over the caller's reference.
    void Attach(IStream* pStream);
    IStream* Detach();
    IStream* GetStream() const { return m_lpStream; }

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void Close();
    void Abort() override { Close(); }

private:
    IStream* m_lpStream = nullptr;
};
