// The picture kit's data source over a COM stream: the stream is read lazily, 4096 bytes at
// a time, into one buffer of its whole size, so a decoder that only looks at the header
// reads little and nothing is copied twice.
#pragma once

#include "platform/com/objidl.h"
#include "platform/picture/pldatasrc.h"

class PLStreamSource : public PLDataSource {
public:
    explicit PLStreamSource(PLIProgressNotification* progressSink = nullptr);
    ~PLStreamSource() override;

    void AssertValid() const override {}
    void Close() override;
    BYTE* GetBufferPtr(int minBytesInBuffer) override;
    BYTE* ReadNBytes(int n) override;
    BYTE* ReadEverything() override;
    int Seek(int offset, int origin) override;
    // 0, or -1 when the stream's size cannot be had or its buffer not allocated. A missing
    // stream raises the COM pointer error. The source holds its own reference; the
    // caller's stays the caller's.
    virtual int Open(IStream* stream, const char* name);

private:
    using PLDataSource::Open;
    // Reads up to n more bytes from the stream behind those loaded.
    void Load(long long n);
    void FreeBuffer();

    IStream* m_pStream = nullptr;
    BYTE* m_pLoadedEnd = nullptr;
    int m_nLoaded = 0;
    BYTE* m_pBuffer = nullptr;
    BYTE* m_pReadPos = nullptr;
};
