// FLV reading: a header, then tags of sound, video and script data, each followed by the
// size of the tag before.
#include "platform/flash/flv.h"

#include <algorithm>
#include <cstring>

namespace flash {

namespace {

// The cap keeps the largest frame index at 0xFFFE and the frame count at 0xFFFF, so both fit the
// uint16_t casts made below.
constexpr size_t kMaxFlvFrames = 0xFFFF;       // video frames a stream keeps
constexpr size_t kMaxAmfMembers = 4096;        // members or elements of one AMF value
// Limits per value would multiply through nesting, so this one bounds the work and memory of a
// whole tag.
constexpr size_t kMaxAmfValues = 1u << 16;     // values of one script tag, all together
constexpr int kMaxAmfDepth = 16;
constexpr uint8_t kTagSound = 8, kTagVideo = 9, kTagScript = 18;

uint32_t FlvU24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
uint32_t FlvU32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | FlvU24(p + 1); }

// Reads consecutive values from a buffer it borrows, which must outlive it. The position and the
// value count carry over from one Value call to the next. After a false the output may be half
// filled and the position is inside a value, so callers give up on the tag.
class AmfReader {
public:
    AmfReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool Value(AmfValue* out, int depth)
    {
        // The depth test bounds the recursion through Members and arrays; the outermost value has
        // depth 0.
        if (depth > kMaxAmfDepth || !Has(1) || ++values_ > kMaxAmfValues) return false;
        const uint8_t marker = p_[at_++];
        switch (marker) {
        case 0:
            out->type = AmfValue::Number;
            return Double(&out->n);
        case 1:
            if (!Has(1)) return false;
            out->type = AmfValue::Boolean;
            out->n = p_[at_++] ? 1 : 0;
            return true;
        case 2:
            out->type = AmfValue::String;
            return Text(false, &out->s);
        case 12:
            out->type = AmfValue::String;
            return Text(true, &out->s);
        case 3:
            out->type = AmfValue::Object;
            return Members(out, depth);
        case 8:  // an ECMA array: a count the members need not keep
            if (!Has(4)) return false;
            // The count is skipped because Members reads up to the end mark whatever the count
            // says.
            at_ += 4;
            out->type = AmfValue::Object;
            return Members(out, depth);
        case 10: {
            if (!Has(4)) return false;
            const uint32_t count = FlvU32(p_ + at_);
            at_ += 4;
            if (count > kMaxAmfMembers) return false;
            out->type = AmfValue::Array;
            // Each element is made as it is read: the count alone makes nothing.
            for (uint32_t i = 0; i < count; ++i) {
                AmfValue e;
                if (!Value(&e, depth + 1)) return false;
                out->elements.push_back(std::move(e));
            }
            return true;
        }
        case 11:
            out->type = AmfValue::Date;
            if (!Double(&out->n) || !Has(2)) return false;
            at_ += 2;  // the time zone, not used
            return true;
        case 5:
            out->type = AmfValue::Null;
            return true;
        case 6:
            out->type = AmfValue::Undefined;
            return true;
        default:
            return false;  // references, typed objects, XML: not in metadata
        }
    }

private:
    // Subtracting from n_ rather than adding to at_ keeps a huge length read from the file from
    // wrapping round and passing.
    bool Has(size_t k) const { return at_ <= n_ && n_ - at_ >= k; }
    bool Double(double* d)
    {
        if (!Has(8)) return false;
        uint64_t bits = 0;
        // The bytes come most significant first: 40 59 followed by six zeros gives
        // 0x4059000000000000, which is 100.0.
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | p_[at_ + i];
        std::memcpy(d, &bits, sizeof *d);
        at_ += 8;
        return true;
    }
    bool Text(bool longer, std::string* s)
    {
        const size_t width = longer ? 4 : 2;
        if (!Has(width)) return false;
        // A big-endian length in bytes, with no terminator: 00 0A announces the ten bytes of
        // "onMetaData".
        const size_t len = longer ? FlvU32(p_ + at_) : (size_t(p_[at_]) << 8 | p_[at_ + 1]);
        at_ += width;
        if (!Has(len)) return false;
        s->assign(reinterpret_cast<const char*>(p_ + at_), len);
        at_ += len;
        return true;
    }
    bool Members(AmfValue* out, int depth)
    {
        for (;;) {
            std::string name;
            if (!Text(false, &name)) return false;
            // An empty name ends the object only when the byte 9 follows. With another marker
            // after it, it is a member whose name is empty.
            if (name.empty() && Has(1) && p_[at_] == 9) {
                ++at_;
                return true;
            }
            if (out->members.size() >= kMaxAmfMembers) return false;
            AmfValue v;
            if (!Value(&v, depth + 1)) return false;
            out->members.emplace_back(std::move(name), std::move(v));
        }
    }

    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    size_t values_ = 0;
};

void FlvScriptTag(const uint8_t* p, size_t n, FlvMedia* out)
{
    AmfReader r(p, n);
    AmfValue name, value;
    // The tag holds two values in a row, a name and then its data, so the same reader must take
    // both in this order.
    if (!r.Value(&name, 0) || name.type != AmfValue::String || name.s != "onMetaData") return;
    // The first complete onMetaData object wins. A damaged one leaves hasMetaData false, so a
    // later tag can still supply it.
    if (!r.Value(&value, 0) || value.type != AmfValue::Object || out->hasMetaData) return;
    out->hasMetaData = true;
    out->metaData = std::move(value);
}

void FlvVideoTag(const uint8_t* p, size_t n, uint32_t time, FlvMedia* out)
{
    if (n < 2) return;
    const uint8_t frameType = p[0] >> 4, codec = p[0] & 15;
    if (frameType == 5) return;  // a command frame, no picture
    VideoStream& v = *out->video;
    // The first codec in the accepted range settles the stream's codec; tags before it with other
    // codecs leave it 0 and add no frame.
    if (v.codec == 0) {
        if (codec < VideoStream::H263 || codec > VideoStream::ScreenVideo2) return;
        v.codec = codec;
    }
    if (codec != v.codec || v.frames.size() >= kMaxFlvFrames) return;
    // VP6 frames of a file carry a byte of size adjustment a movie's do not.
    const size_t skip = codec == VideoStream::Vp6 || codec == VideoStream::Vp6Alpha ? 2 : 1;
    if (n <= skip) return;
    // The map's size before the insertion is the new frame's index, so frameTimes must grow in the
    // same step for entry i to be the time of frame i.
    v.frames.emplace(static_cast<uint16_t>(v.frames.size()), std::vector<uint8_t>(p + skip, p + n));
    out->frameTimes.push_back(time);
    if (frameType == 1) out->keyTimes.push_back(time);
}

void FlvSoundTag(const uint8_t* p, size_t n, FlvMedia* out)
{
    if (n < 2) return;
    SoundFormat f;
    f.codec = p[0] >> 4;
    f.rateCode = (p[0] >> 2) & 3;
    f.sixteen = (p[0] >> 1) & 1;
    f.stereo = p[0] & 1;
    // The first sound tag fixes the format, and later tags that differ in codec, rate or channels
    // are dropped.
    if (!out->hasSound) {
        out->hasSound = true;
        out->soundFormat = f;
    }
    const SoundFormat& first = out->soundFormat;
    if (f.codec != first.codec || f.rateCode != first.rateCode || f.stereo != first.stereo) return;
    // MP3 data is joined into a single packet across tags, while for other codecs each tag stays a
    // packet of its own.
    if (f.codec == SoundFormat::Mp3 && !out->soundPackets.empty())
        out->soundPackets.back().insert(out->soundPackets.back().end(), p + 1, p + n);
    else
        out->soundPackets.emplace_back(p + 1, p + n);
}

}  // namespace

bool ReadFlv(const uint8_t* p, size_t n, FlvMedia* out, std::string* error)
{
    *out = FlvMedia();
    // Made before the checks, so that out->video is set even when the reading fails.
    out->video = std::make_shared<VideoStream>();
    if (n < 9 || std::memcmp(p, "FLV", 3) != 0) {
        *error = "not an FLV file";
        return false;
    }
    const uint32_t headerSize = FlvU32(p + 5);
    if (headerSize < 9 || headerSize > n) {
        *error = "damaged FLV header";
        return false;
    }
    size_t at = headerSize + 4;  // past the first tag's zero previous size
    uint32_t last = 0;
    // 11 is the size of a tag's header. Testing at <= n first matters because at may have stepped
    // past the end, where n - at would wrap.
    while (at <= n && n - at >= 11) {
        const uint8_t type = p[at] & 0x1F;
        const uint32_t size = FlvU24(p + at + 1);
        // The low 24 bits of the time come first and its top byte after them: 00 03 E8 00 is 1000
        // ms.
        const uint32_t time = FlvU24(p + at + 4) | (uint32_t(p[at + 7]) << 24);
        at += 11;
        if (n - at < size) break;  // cut: keep what came
        const uint8_t* body = p + at;
        if (type == kTagVideo) FlvVideoTag(body, size, time, out);
        else if (type == kTagSound) FlvSoundTag(body, size, out);
        else if (type == kTagScript) FlvScriptTag(body, size, out);
        // Script tags do not count towards the duration, and the maximum is kept in case times go
        // backwards.
        if (type == kTagVideo || type == kTagSound) last = std::max(last, time);
        // Steps over the body and the size field behind it: with a body of 100 bytes the whole tag
        // takes 11 + 100 + 4 = 115.
        at += size + 4;
    }
    out->durationMs = last;
    if (out->hasMetaData)
        for (const auto& [name, v] : out->metaData.members) {
            if (v.type != AmfValue::Number) continue;
            // The metadata gives seconds: 12.5 becomes 12500 ms, and replaces the last tag's time
            // only when longer. A NaN fails these comparisons and is ignored.
            if (name == "duration" && v.n * 1000 > out->durationMs && v.n < 1e7) out->durationMs = v.n * 1000;
            // The range test comes before the cast so that the value fits uint16_t.
            if (name == "width" && v.n > 0 && v.n < 8192) out->video->width = static_cast<uint16_t>(v.n);
            if (name == "height" && v.n > 0 && v.n < 8192) out->video->height = static_cast<uint16_t>(v.n);
        }
    out->video->declaredFrames = static_cast<uint16_t>(out->video->frames.size());
    return true;
}

}  // namespace flash
