/*
 * Keeps a read position within [0, size] and serves reads from a block of memory. PLDataSource
 * does the counting, the end check and the progress reports; PLMemSource turns the position into a
 * pointer into the caller's block, without copying. Open must come before any read.
 */
#include "platform/picture/pldatasrc.h"

#include "platform/picture/plexcept.h"

namespace {
const int kProgressStep = 1024;
}

PLDataSource::PLDataSource(PLIProgressNotification* progressSink) : progressSink_(progressSink) {}

PLDataSource::~PLDataSource() = default;

void PLDataSource::Open(const char* name, int fileSize)
{
    name_ = name ? name : "";
    fileSize_ = fileSize < 0 ? 0 : fileSize;
    bytesRead_ = 0;
    open_ = true;
}

void PLDataSource::Close()
{
    open_ = false;
}

void PLDataSource::ReadBookkeeping(int n)
{
    if (n < 0) throw PLTextException(PL_ERRINTERNAL, "negative read length");
    // Checked before the count moves, so a refused read leaves the position where it was.
    if (n > fileSize_ - bytesRead_)
        throw PLTextException(PL_ERREND_OF_FILE, "end of data reached while reading " + name_);
    const int before = bytesRead_;
    bytesRead_ += n;
    // Reports when a 1024 boundary is crossed: going from 1000 to 1100 does. One large read
    // reports once, however many it crosses.
    if (progressSink_ && fileSize_ > 0 && before / kProgressStep != bytesRead_ / kProgressStep)
        progressSink_->OnProgress(static_cast<double>(bytesRead_) / fileSize_);
}

int PLDataSource::SeekBookkeeping(int offset, int origin)
{
    // Wide enough that position plus offset cannot overflow before the clamp.
    long long pos;
    switch (origin) {
    case 0: pos = offset; break;
    case 1: pos = static_cast<long long>(bytesRead_) + offset; break;
    // The offset counts backwards: 10 in a source of 100 gives 90.
    case 2: pos = static_cast<long long>(fileSize_) - offset; break;
    default: pos = bytesRead_; break;
    }
    if (pos < 0) pos = 0;
    if (pos > fileSize_) pos = fileSize_;
    bytesRead_ = static_cast<int>(pos);
    return bytesRead_;
}

void PLMemSource::Open(const BYTE* data, int size, const char* name)
{
    if (size < 0 || (size > 0 && !data)) throw PLTextException(PL_ERRINTERNAL, "bad memory block");
    data_ = data;
    PLDataSource::Open(name, size);
}

void PLMemSource::Close()
{
    data_ = nullptr;
    PLDataSource::Close();
}

BYTE* PLMemSource::GetBufferPtr(int minBytesInBuffer)
{
    return const_cast<BYTE*>(data_) + GetCurPos();
}

BYTE* PLMemSource::ReadNBytes(int n)
{
    // Taken before the bookkeeping moves the position, else it would point behind the bytes read.
    BYTE* p = const_cast<BYTE*>(data_) + GetCurPos();
    ReadBookkeeping(n);
    return p;
}

BYTE* PLMemSource::ReadEverything()
{
    // The position stays put, so a later read starts at the same byte.
    return const_cast<BYTE*>(data_) + GetCurPos();
}

int PLMemSource::Seek(int offset, int origin)
{
    return SeekBookkeeping(offset, origin);
}
