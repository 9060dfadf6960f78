// Checked reading of a picture held in memory: every read that would pass the end raises
// the kit's end-of-data error, so a decoder never reads outside its data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/picture/plexcept.h"

class PLReader {
public:
    PLReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Size() const { return size_; }
    size_t Pos() const { return pos_; }
    size_t Left() const { return size_ - pos_; }
    const uint8_t* Data() const { return data_; }

    void Seek(size_t pos)
    {
        if (pos > size_) Truncated();
        pos_ = pos;
    }
    void Skip(size_t n) { Need(n), pos_ += n; }
    // n bytes from the current position; the position moves past them.
    const uint8_t* Bytes(size_t n)
    {
        Need(n);
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    uint8_t U8()
    {
        Need(1);
        return data_[pos_++];
    }
    uint16_t U16LE()
    {
        const uint8_t* p = Bytes(2);
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    uint16_t U16BE()
    {
        const uint8_t* p = Bytes(2);
        return static_cast<uint16_t>((p[0] << 8) | p[1]);
    }
    uint32_t U32LE()
    {
        const uint8_t* p = Bytes(4);
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
    }
    uint32_t U32BE()
    {
        const uint8_t* p = Bytes(4);
        return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) |
               static_cast<uint32_t>(p[3]);
    }

    void Need(size_t n) const
    {
        if (n > size_ - pos_) Truncated();
    }
    [[noreturn]] static void Truncated() { throw PLTextException(PL_ERREND_OF_FILE, "picture data ends too early"); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
