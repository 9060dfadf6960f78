// SWF video frames through libavcodec, deblocked through libpostproc as the stream asks,
// converted to 0xAARRGGBB pixels.
#include "platform/flash/swfvideo.h"

#include <algorithm>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
#include <libpostproc/postprocess.h>
}

namespace flash {

namespace {

// Frames one FrameAt call may feed to the decoder.
constexpr int kMaxVideoFramesPerCall = 300;

AVCodecID SwfVideoCodecId(uint8_t codec)
{
    switch (codec) {
    case VideoStream::H263: return AV_CODEC_ID_FLV1;
    case VideoStream::ScreenVideo: return AV_CODEC_ID_FLASHSV;
    case VideoStream::Vp6: return AV_CODEC_ID_VP6F;
    case VideoStream::Vp6Alpha: return AV_CODEC_ID_VP6A;
    case VideoStream::ScreenVideo2: return AV_CODEC_ID_FLASHSV2;
    default: return AV_CODEC_ID_NONE;
    }
}

// What a coded frame's header says: whether the frame stands on its own, and its quantiser
// (H.263 1 to 31, coarser upwards; VP6 0 to 63, coarser downwards). Screen video says
// nothing there: only the stream's first frame counts as a key frame.
struct SwfVideoHeader {
    bool key = false;
    int quantiser = -1;
};

SwfVideoHeader SwfVideoReadHeader(uint8_t codec, const std::vector<uint8_t>& data)
{
    SwfVideoHeader h;
    size_t bit = 0;
    auto bits = [&](unsigned n) {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i, ++bit) v = (v << 1) | ((data[bit / 8] >> (7 - bit % 8)) & 1);
        return v;
    };
    switch (codec) {
    case VideoStream::H263: {
        // Start code 17, version 5, temporal reference 8, size 3 (+16 or +32), type 2,
        // deblocking 1, quantiser 5.
        if (data.size() < 5) return h;
        bit = 30;
        uint32_t size = bits(3);
        bit += size == 0 ? 16 : size == 1 ? 32 : 0;
        if (data.size() * 8 < bit + 8) return h;
        h.key = bits(2) == 0;
        bit += 1;  // deblocking: the decoder's loop filter
        h.quantiser = static_cast<int>(bits(5));
        return h;
    }
    case VideoStream::Vp6:
    case VideoStream::Vp6Alpha: {
        const size_t at = codec == VideoStream::Vp6Alpha ? 3 : 0;  // after the offset of the alpha data
        if (data.size() <= at) return h;
        h.key = !(data[at] & 0x80);
        h.quantiser = (data[at] >> 1) & 0x3F;
        return h;
    }
    default:
        return h;
    }
}

// The post-processing the stream asks for: 0 none, else 1 to 4. At 0 the frame decides:
// an H.263 frame's deblocking flag turns on the decoder's own loop filter.
int SwfVideoDeblockLevel(const VideoStream& stream)
{
    return stream.deblocking >= 2 && stream.deblocking <= 5 ? stream.deblocking - 1 : 0;
}

// The filters of each level and how many times the frame's quantiser they work with.
struct SwfVideoPostProc {
    const char* filters;
    int strength;
};
constexpr SwfVideoPostProc kSwfVideoPostProc[4] = {
    {"hb/vb", 1}, {"hb/vb", 2}, {"hb/vb/dr", 1}, {"hb/vb/dr", 2}};

// The frame's quantiser on the 1 to 31 scale the post-processing reads.
int SwfVideoPostProcQuantiser(uint8_t codec, int quantiser)
{
    const int q = codec == VideoStream::H263 ? quantiser : 31 - quantiser / 2;
    return std::clamp(q, 1, 31);
}

void SwfVideoQuietLibav()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

uint8_t SwfVideoClamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// One pixel from luma and chroma, ITU-R BT.601, limited or full range; 16.16 fixed point.
uint32_t SwfVideoYuvToArgb(int y, int u, int v, bool fullRange)
{
    u -= 128, v -= 128;
    int c = fullRange ? y * 65536 : (y - 16) * 76309;
    int r = c + (fullRange ? 91881 : 104597) * v;
    int g = c - (fullRange ? 22554 : 25675) * u - (fullRange ? 46802 : 53279) * v;
    int b = c + (fullRange ? 116130 : 132201) * u;
    auto ch = [](int x) { return uint32_t(SwfVideoClamp((x + 32768) >> 16)); };
    return 0xFF000000u | (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

// The decoded picture into out; false for a layout this does not convert.
bool SwfVideoToBitmap(const AVFrame& f, Bitmap* out)
{
    const int w = f.width, h = f.height;
    if (w <= 0 || h <= 0 || static_cast<size_t>(w) * h > kMaxBitmapPixels) return false;
    const auto fmt = static_cast<AVPixelFormat>(f.format);
    const bool yuv = fmt == AV_PIX_FMT_YUV420P || fmt == AV_PIX_FMT_YUVJ420P || fmt == AV_PIX_FMT_YUVA420P;
    if (!yuv && fmt != AV_PIX_FMT_BGR24) return false;
    out->width = w, out->height = h;
    out->pixels.resize(static_cast<size_t>(w) * h);
    const bool full = fmt == AV_PIX_FMT_YUVJ420P || f.color_range == AVCOL_RANGE_JPEG;
    for (int y = 0; y < h; ++y) {
        uint32_t* line = out->pixels.data() + static_cast<size_t>(y) * w;
        if (!yuv) {
            const uint8_t* p = f.data[0] + static_cast<ptrdiff_t>(y) * f.linesize[0];
            for (int x = 0; x < w; ++x, p += 3)
                line[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            continue;
        }
        const uint8_t* py = f.data[0] + static_cast<ptrdiff_t>(y) * f.linesize[0];
        const uint8_t* pu = f.data[1] + static_cast<ptrdiff_t>(y / 2) * f.linesize[1];
        const uint8_t* pv = f.data[2] + static_cast<ptrdiff_t>(y / 2) * f.linesize[2];
        const uint8_t* pa = fmt == AV_PIX_FMT_YUVA420P ? f.data[3] + static_cast<ptrdiff_t>(y) * f.linesize[3] : nullptr;
        for (int x = 0; x < w; ++x) {
            uint32_t c = SwfVideoYuvToArgb(py[x], pu[x / 2], pv[x / 2], full);
            line[x] = pa ? (c & 0x00FFFFFFu) | (uint32_t(pa[x]) << 24) : c;
        }
    }
    return true;
}

}  // namespace

struct VideoDecoder::Impl {
    std::shared_ptr<const VideoStream> stream;
    AVCodecContext* ctx = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::vector<uint8_t> padded;
    // Post-processing: the context for one picture size, a mode per level, the planes
    // it writes and the quantiser of each macroblock column.
    pp_context* pp = nullptr;
    int ppWidth = 0, ppHeight = 0;
    pp_mode* ppModes[4] = {};
    std::vector<uint8_t> ppPlanes[3];
    std::vector<int8_t> ppQuantisers;
    bool open = false;
    int fed = -1;          // the last frame number given to the decoder
    bool shown = false;    // picture holds a decoded frame
    Bitmap picture;

    ~Impl()
    {
        for (pp_mode* mode : ppModes) pp_free_mode(mode);
        if (pp) pp_free_context(pp);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
    }

    bool Open()
    {
        const AVCodec* codec = avcodec_find_decoder(SwfVideoCodecId(stream->codec));
        if (!codec) return false;
        ctx = avcodec_alloc_context3(codec);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!ctx || !packet || !frame) return false;
        ctx->thread_count = 1;
        ctx->max_pixels = kMaxBitmapPixels;
        ctx->width = stream->width;
        ctx->height = stream->height;
        return avcodec_open2(ctx, codec, nullptr) == 0;
    }

    // Back to the state before any frame.
    void Restart()
    {
        avcodec_flush_buffers(ctx);
        fed = -1;
        shown = false;
    }

    void Decode(const std::vector<uint8_t>& data)
    {
        if (data.empty() || data.size() > static_cast<size_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) return;
        padded.assign(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        std::copy(data.begin(), data.end(), padded.begin());
        packet->data = padded.data();
        packet->size = static_cast<int>(data.size());
        int sent = avcodec_send_packet(ctx, packet);
        packet->data = nullptr;
        packet->size = 0;
        if (sent < 0) return;
        const SwfVideoHeader header = SwfVideoReadHeader(stream->codec, data);
        const int level = SwfVideoDeblockLevel(*stream);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            AVFrame view = *frame;  // the decoder's planes, or the post-processed ones
            if (level > 0) PostProcess(level, header.quantiser, &view);
            Bitmap next;
            if (SwfVideoToBitmap(view, &next)) {
                picture = std::move(next);
                shown = true;
            }
            av_frame_unref(frame);
        }
    }

    // The Y, U and V planes of view deblocked (and deringed) into planes of our own; the
    // alpha plane stays. Nothing done for pictures of other layouts.
    void PostProcess(int level, int quantiser, AVFrame* view)
    {
        const auto fmt = static_cast<AVPixelFormat>(view->format);
        if (fmt != AV_PIX_FMT_YUV420P && fmt != AV_PIX_FMT_YUVJ420P && fmt != AV_PIX_FMT_YUVA420P) return;
        const int w = view->width, h = view->height;
        if (w <= 0 || h <= 0 || static_cast<size_t>(w) * h > kMaxBitmapPixels) return;
        if (!pp || w != ppWidth || h != ppHeight) {
            if (pp) pp_free_context(pp);
            pp = pp_get_context(w, h, PP_FORMAT_420 | PP_CPU_CAPS_AUTO);
            ppWidth = w, ppHeight = h;
        }
        const SwfVideoPostProc& how = kSwfVideoPostProc[level - 1];
        pp_mode*& mode = ppModes[level - 1];
        if (!mode) mode = pp_get_mode_by_name_and_quality(how.filters, PP_QUALITY_MAX);
        if (!pp || !mode) return;
        const int q = SwfVideoPostProcQuantiser(stream->codec, quantiser < 0 ? 1 : quantiser) * how.strength;
        // One row of macroblock quantisers, read again for every row (stride 0).
        ppQuantisers.assign(static_cast<size_t>((w + 15) / 16), static_cast<int8_t>(std::min(q, 31)));
        const uint8_t* src[3];
        uint8_t* dst[3];
        int srcStride[3], dstStride[3];
        for (int i = 0; i < 3; ++i) {
            const int pw = i ? (w + 1) / 2 : w, ph = i ? (h + 1) / 2 : h;
            dstStride[i] = (pw + 15) & ~15;
            // libpostproc reads the line above a picture shorter than 16 lines, and writes
            // up to 16 lines below the last: a spare line above, 16 below.
            ppPlanes[i].resize(static_cast<size_t>(dstStride[i]) * (ph + 17));
            src[i] = view->data[i];
            srcStride[i] = view->linesize[i];
            dst[i] = ppPlanes[i].data() + dstStride[i];
        }
        pp_postprocess(src, srcStride, dst, dstStride, w, h, ppQuantisers.data(), 0, mode, pp, 0);
        for (int i = 0; i < 3; ++i) {
            view->data[i] = dst[i];
            view->linesize[i] = dstStride[i];
        }
    }

    // The last key frame at or before n; the first frame when none is known.
    int KeyFrameAtOrBefore(uint16_t n) const
    {
        const auto& frames = stream->frames;
        auto it = frames.upper_bound(n);
        while (it != frames.begin()) {
            --it;
            if (SwfVideoReadHeader(stream->codec, it->second).key) return it->first;
        }
        return frames.empty() ? 0 : frames.begin()->first;
    }
};

VideoDecoder::VideoDecoder(std::shared_ptr<const VideoStream> stream) : d_(std::make_unique<Impl>())
{
    SwfVideoQuietLibav();
    d_->stream = std::move(stream);
    d_->open = d_->Open();
}

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Plays(uint8_t codec)
{
    return SwfVideoCodecId(codec) != AV_CODEC_ID_NONE && avcodec_find_decoder(SwfVideoCodecId(codec));
}

const Bitmap* VideoDecoder::FrameAt(uint16_t n)
{
    Impl& d = *d_;
    if (!d.open) return nullptr;
    if (n != d.fed) {
        // Going on from the frame reached is enough unless n lies behind it or a key frame
        // lies between.
        int key = d.KeyFrameAtOrBefore(n);
        if (n < d.fed || key > d.fed) d.Restart();
        const int from = d.fed < 0 ? key : d.fed + 1;
        int budget = kMaxVideoFramesPerCall;
        auto it = d.stream->frames.lower_bound(static_cast<uint16_t>(std::max(0, from)));
        for (; it != d.stream->frames.end() && it->first <= n && budget > 0; ++it, --budget) {
            d.Decode(it->second);
            d.fed = it->first;
        }
        if (budget > 0) d.fed = n;
    }
    return d.shown ? &d.picture : nullptr;
}

}  // namespace flash
