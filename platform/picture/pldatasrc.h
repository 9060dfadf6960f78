// The picture kit's data sources: where a decoder reads its picture bytes from. A source
// knows its name and size and keeps the count of bytes read, reporting progress to a sink
// and raising the kit's end-of-data error when a decoder reads past the end.
#pragma once

#include <string>

#include "platform/picture/plbmp.h"
#include "platform/win/types.h"

// Receives the part of the data read so far (0 to 1).
class PLIProgressNotification {
public:
    virtual ~PLIProgressNotification() = default;
    virtual void OnProgress(double part) = 0;
};

class PLDataSource : public PLObject {
public:
    explicit PLDataSource(PLIProgressNotification* progressSink = nullptr);
    ~PLDataSource() override;

    virtual void AssertValid() const {}
    // Names the source and records its size; the read count starts at 0.
    virtual void Open(const char* name, int fileSize);
    virtual void Close();
    // The bytes at the read position; at least min of them are there unless the data ends
    // before (GetBytesLeft() says how many are).
    virtual BYTE* GetBufferPtr(int minBytesInBuffer) = 0;
    // Reads n bytes and returns where they start; reading past the end raises the kit's
    // end-of-data error.
    virtual BYTE* ReadNBytes(int n) = 0;
    // Everything from the read position to the end, in one block.
    virtual BYTE* ReadEverything() = 0;
    // origin 0: from the start, 1: from the current position, 2: offset back from the end.
    // The position stays within [0, size]; returns it.
    virtual int Seek(int offset, int origin) = 0;

    const char* GetName() const { return name_.c_str(); }
    int GetFileSize() const { return fileSize_; }
    int GetCurPos() const { return bytesRead_; }
    int GetBytesLeft() const { return fileSize_ - bytesRead_; }
    bool IsOpen() const { return open_; }

    BYTE ReadByte() { return *ReadNBytes(1); }

protected:
    // Bookkeeping of a read of n bytes: the count moves on, progress is reported each time
    // it passes a multiple of 1024, and reading past the end raises the end-of-data error.
    void ReadBookkeeping(int n);
    // Bookkeeping of a seek: the count moves the same way, limited to [0, size].
    int SeekBookkeeping(int offset, int origin);

private:
    std::string name_;
    int fileSize_ = 0;
    int bytesRead_ = 0;
    bool open_ = false;
    PLIProgressNotification* progressSink_;
};

// A source over a block of memory the caller keeps alive while the source is read.
class PLMemSource : public PLDataSource {
public:
    explicit PLMemSource(PLIProgressNotification* progressSink = nullptr) : PLDataSource(progressSink) {}

    // Raises the kit's error for a negative size or a missing block with a positive size.
    void Open(const BYTE* data, int size, const char* name = "memory");
    void Close() override;
    BYTE* GetBufferPtr(int minBytesInBuffer) override;
    BYTE* ReadNBytes(int n) override;
    BYTE* ReadEverything() override;
    int Seek(int offset, int origin) override;

private:
    using PLDataSource::Open;
    const BYTE* data_ = nullptr;
};
