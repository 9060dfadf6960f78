// SWF video frames through libavcodec, converted to 0xAARRGGBB pixels.
#include "platform/flash/swfvideo.h"

#include <algorithm>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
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

// Whether a coded frame stands on its own, read from its header. Screen video says
// nothing there: only the stream's first frame counts as one.
bool SwfVideoIsKeyFrame(uint8_t codec, const std::vector<uint8_t>& data)
{
    size_t bit = 0;
    auto bits = [&](unsigned n) {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i, ++bit) v = (v << 1) | ((data[bit / 8] >> (7 - bit % 8)) & 1);
        return v;
    };
    switch (codec) {
    case VideoStream::H263: {
        // Start code 17, version 5, temporal reference 8, size 3 (+16 or +32), type 2.
        if (data.size() < 5) return false;
        bit = 30;
        uint32_t size = bits(3);
        bit += size == 0 ? 16 : size == 1 ? 32 : 0;
        return data.size() * 8 >= bit + 2 && bits(2) == 0;
    }
    case VideoStream::Vp6:
        return !data.empty() && !(data[0] & 0x80);
    case VideoStream::Vp6Alpha:  // after the offset of the alpha data
        return data.size() > 3 && !(data[3] & 0x80);
    default:
        return false;
    }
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
    bool open = false;
    int fed = -1;          // the last frame number given to the decoder
    bool shown = false;    // picture holds a decoded frame
    Bitmap picture;

    ~Impl()
    {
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
        while (avcodec_receive_frame(ctx, frame) == 0) {
            Bitmap next;
            if (SwfVideoToBitmap(*frame, &next)) {
                picture = std::move(next);
                shown = true;
            }
            av_frame_unref(frame);
        }
    }

    // The last key frame at or before n; the first frame when none is known.
    int KeyFrameAtOrBefore(uint16_t n) const
    {
        const auto& frames = stream->frames;
        auto it = frames.upper_bound(n);
        while (it != frames.begin()) {
            --it;
            if (SwfVideoIsKeyFrame(stream->codec, it->second)) return it->first;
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
