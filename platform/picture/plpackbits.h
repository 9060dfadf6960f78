// PackBits run-length decoding (Macintosh, also used by PSD): one coded row of exactly the
// size asked for; runs that would overflow the row are damage.
#pragma once

#include <cstring>

#include "platform/picture/plreader.h"

inline void PLUnpackBits(PLReader& in, uint8_t* out, size_t size)
{
    size_t n = 0;
    while (n < size) {
        const int code = static_cast<int8_t>(in.U8());
        if (code >= 0) {
            const size_t count = static_cast<size_t>(code) + 1;
            if (count > size - n) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PackBits run beyond its row");
            std::memcpy(out + n, in.Bytes(count), count);
            n += count;
        } else if (code != -128) {
            const size_t count = static_cast<size_t>(1 - code);
            if (count > size - n) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PackBits run beyond its row");
            std::memset(out + n, in.U8(), count);
            n += count;
        }
    }
}
