/*
 * Turns a stream into one shared, read-only byte vector. The memory stream layer is asked for the
 * stream's own bytes first; failing that, the stream is read in chunks into a copy whose budget
 * share is kept beside it.
 */
#include "platform/media/streambytes.h"

#include "platform/picture/plbudget.h"
#include "platform/storage/memstream.h"

namespace zvmedia {
namespace {

constexpr ULONG kStreamChunk = 65536;

// A copy with its share of the budget.
struct Copied {
    std::vector<uint8_t> bytes;
    PLBudgetShare share;
};

}  // namespace

std::shared_ptr<const std::vector<uint8_t>> StreamBytes(IStream* stream, uint64_t max)
{
    if (!stream) return nullptr;
    LARGE_INTEGER none{};
    ULARGE_INTEGER at{};
    // Sharing hands over the whole vector, which is right only at position 0; from elsewhere the
    // remaining bytes are copied.
    const bool fromStart = SUCCEEDED(stream->Seek(none, STREAM_SEEK_CUR, &at)) && at.QuadPart == 0;
    if (fromStart) {
        if (std::shared_ptr<const std::vector<uint8_t>> shared = ShareMemStreamBytes(stream))
            return shared->size() <= max ? shared : nullptr;
    }
    auto copy = std::make_shared<Copied>();
    STATSTG st{};
    if (SUCCEEDED(stream->Stat(&st, STATFLAG_NONAME)) && st.cbSize.QuadPart >= at.QuadPart) {
        const uint64_t left = st.cbSize.QuadPart - at.QuadPart;
        if (left > max) return nullptr;
        if (!copy->share.Hold(static_cast<long long>(left))) return nullptr;
        copy->bytes.reserve(static_cast<size_t>(left));
    }
    uint8_t chunk[kStreamChunk];
    for (;;) {
        ULONG got = 0;
        if (FAILED(stream->Read(chunk, sizeof(chunk), &got)) || got == 0) break;
        // The copy's size stays within max, so the subtraction cannot wrap: with max 100000 and
        // 65536 held, 34464 more fit.
        if (got > max - copy->bytes.size()) return nullptr;
        if (copy->bytes.size() + got > copy->bytes.capacity() &&
            !copy->share.Hold(static_cast<long long>(copy->bytes.size() + got)))
            return nullptr;
        copy->bytes.insert(copy->bytes.end(), chunk, chunk + got);
    }
    if (copy->bytes.empty()) return nullptr;
    copy->share.Hold(static_cast<long long>(copy->bytes.size()));
    // Points at the vector but counts the whole Copied, so the share lives as long as the bytes.
    return std::shared_ptr<const std::vector<uint8_t>>(copy, &copy->bytes);
}

}  // namespace zvmedia
