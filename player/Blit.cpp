#include "player/Blit.h"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZV_BLIT_AVX2 1
#endif

namespace {

// Rectangles in 64-bit coordinates, so that far-off positions cannot overflow.
struct Box {
    long long l = 0, t = 0, r = 0, b = 0;
    bool Empty() const { return l >= r || t >= b; }
};

Box Intersect(const Box& a, const Box& b)
{
    Box c;
    c.l = a.l > b.l ? a.l : b.l;
    c.t = a.t > b.t ? a.t : b.t;
    c.r = a.r < b.r ? a.r : b.r;
    c.b = a.b < b.b ? a.b : b.b;
    if (c.Empty()) c = Box();
    return c;
}

Box BoxOf(const RECT& r) { return Box{r.left, r.top, r.right, r.bottom}; }
Box BoundsOf(const PLBmp* bmp) { return Box{0, 0, bmp->GetWidth(), bmp->GetHeight()}; }

bool Usable(const PLBmp* bmp) { return bmp && !bmp->IsEmpty() && bmp->GetBitsPerPixel() == 32; }

// Row y counted from the top.
inline DWORD* RowOf(const PLBmp* bmp, long long y)
{
    return reinterpret_cast<DWORD*>(bmp->GetLineArray()[bmp->GetHeight() - 1 - static_cast<int>(y)]);
}

inline DWORD TopLeft(const PLBmp* src) { return RowOf(src, 0)[0]; }

inline int Channel(DWORD p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// Within n of the key on blue, green and red.
inline bool Near(DWORD p, DWORD key, int n)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = Channel(p, shift) - Channel(key, shift);
        if (d > n || d < -n) return false;
    }
    return true;
}

// d + floor((s - d) * a / 256), computed without a negative intermediate.
inline unsigned Mix(unsigned s, unsigned d, unsigned a) { return (d * (256 - a) + s * a) >> 8; }

// The rectangles of a region, read into one static buffer, or a heap block when they do
// not fit. User-interface thread only, like every caller.
alignas(8) BYTE regionBuffer[65536];

class RegionRects {
public:
    explicit RegionRects(HRGN region)
    {
        const DWORD need = GetRegionData(region, 0, nullptr);
        if (need < sizeof(RGNDATAHEADER)) return;
        BYTE* memory = regionBuffer;
        if (need > sizeof regionBuffer) {
            heap_.resize(need);
            memory = heap_.data();
        }
        auto* data = reinterpret_cast<RGNDATA*>(memory);
        if (GetRegionData(region, need, data) != need) return;
        rects_ = reinterpret_cast<const RECT*>(data->Buffer);
        count_ = data->rdh.nCount;
        ok_ = true;
    }
    bool Ok() const { return ok_; }
    DWORD Count() const { return count_; }
    Box operator[](DWORD i) const { return BoxOf(rects_[i]); }

private:
    std::vector<BYTE> heap_;
    const RECT* rects_ = nullptr;
    DWORD count_ = 0;
    bool ok_ = false;
};

// The clip limited to the region's bounding box; false when the region cannot be read.
bool ClipToRegionBox(HRGN region, Box* clip)
{
    if (!region) return true;
    RECT box;
    if (GetRgnBox(region, &box) == ERROR) return false;
    *clip = Intersect(*clip, BoxOf(box));
    return true;
}

// Calls draw(rect) for the clip, or for each piece of the region inside it.
template <typename Draw>
void ForEachPiece(const Box& clip, HRGN region, Draw draw)
{
    if (clip.Empty()) return;
    if (!region) {
        draw(clip);
        return;
    }
    RegionRects rects(region);
    if (!rects.Ok()) return;
    for (DWORD i = 0; i < rects.Count(); ++i) {
        const Box piece = Intersect(rects[i], clip);
        if (!piece.Empty()) draw(piece);
    }
}

// The source part S0 (srcRect within the source, or the whole source) and the target clip
// C for an unstretched copy to (x, y); source = target + offset.
struct Placement {
    Box clip;
    long long dx = 0, dy = 0;
};

Placement Place(PLBmp* dst, int x, int y, PLBmp* src, const RECT* srcRect)
{
    Placement p;
    const Box s0 = srcRect ? Intersect(BoxOf(*srcRect), BoundsOf(src)) : BoundsOf(src);
    if (s0.Empty()) return p;
    const Box target{x, y, x + (s0.r - s0.l), y + (s0.b - s0.t)};
    p.clip = Intersect(target, BoundsOf(dst));
    p.dx = s0.l - x;
    p.dy = s0.t - y;
    return p;
}

// Where the piece takes whole rows of two bitmaps of one width, each laid out as one block
// of rows in the same order, copies them as one block; false otherwise.
bool WholeRowsCopied(PLBmp* dst, PLBmp* src, const Box& piece, const Placement& p)
{
    const long long width = dst->GetWidth();
    if (piece.l != 0 || piece.r != width || p.dx != 0 || src->GetWidth() != width) return false;
    const long long rows = piece.b - piece.t;
    if (rows < 2) return false;
    DWORD* d0 = RowOf(dst, piece.t);
    DWORD* d1 = RowOf(dst, piece.b - 1);
    const DWORD* s0 = RowOf(src, piece.t + p.dy);
    const DWORD* s1 = RowOf(src, piece.b - 1 + p.dy);
    // Rows one after the other in memory, both going the same way.
    const long long span = (rows - 1) * width;
    const bool up = d1 - d0 == span && s1 - s0 == span;
    const bool down = d0 - d1 == span && s0 - s1 == span;
    if (!up && !down) return false;
    const size_t bytes = static_cast<size_t>(rows * width) * 4;
    std::memmove(up ? d0 : d1, up ? s0 : s1, bytes);
    return true;
}

inline DWORD KeyedAlpha(DWORD s, DWORD d, int mode)
{
    switch (mode) {
    case 1: return s & 0xFF000000u;
    case 2: return ((((s >> 24) + (d >> 24)) / 2) << 24);
    default: return d & 0xFF000000u;
    }
}

// Per destination column (or row) of a stretch: the source column, its right-hand
// neighbour and the fraction between them (15 bits). Columns whose source lies outside
// the source bitmap are marked with c = -1 and left alone.
struct Sample {
    int c;
    int c1;
    unsigned u;
};

std::vector<Sample>& ColumnTable()
{
    static std::vector<Sample> table;
    return table;
}

struct Stretch {
    Box clip;
    Box s;
    long long xs = 0, ys = 0, sw = 0, sh = 0;
    long long dstLeft = 0, dstTop = 0;
    std::vector<Sample>* columns = nullptr;
};

// Steps 1 to 6 of both stretches; false when nothing is to be drawn. *sameSize tells the
// caller to hand over to the unstretched copy.
bool PrepareStretch(PLBmp* dst, const RECT* dstRect, PLBmp* src, const RECT* srcRect, HRGN region, Stretch* st,
                    bool* sameSize)
{
    *sameSize = false;
    if (!dstRect) return false;
    st->s = srcRect ? BoxOf(*srcRect) : BoundsOf(src);
    st->sw = st->s.r - st->s.l;
    st->sh = st->s.b - st->s.t;
    const long long dw = static_cast<long long>(dstRect->right) - dstRect->left;
    const long long dh = static_cast<long long>(dstRect->bottom) - dstRect->top;
    if (dw <= 1 || dh <= 1 || st->sw <= 1) return false;
    if (dw == st->sw && dh == st->sh) {
        *sameSize = true;
        return false;
    }
    st->xs = ((st->sw << 15) - 0x8000) / dw;
    st->ys = ((st->sh << 15) - 0x8000) / dh;
    st->dstLeft = dstRect->left;
    st->dstTop = dstRect->top;
    st->clip = Intersect(BoxOf(*dstRect), BoundsOf(dst));
    if (!ClipToRegionBox(region, &st->clip) || st->clip.Empty()) {
        st->clip = Box();
        return true;
    }
    // Only columns before the last one of the clipped width are interpolated with the next.
    const long long lastInterpolated = (st->clip.r - st->clip.l) * st->sw / dw - 1;
    const long long srcWidth = src->GetWidth();
    std::vector<Sample>& columns = ColumnTable();
    columns.resize(static_cast<size_t>(st->clip.r - st->clip.l));
    for (long long dx = st->clip.l; dx < st->clip.r; ++dx) {
        const long long fx = (dx - st->dstLeft) * st->xs;
        const long long step = fx >> 15;
        Sample& col = columns[static_cast<size_t>(dx - st->clip.l)];
        long long c = st->s.l + step;
        long long c1 = step < lastInterpolated ? c + 1 : c;
        // Reads stay inside the source bitmap, whatever the source rectangle says.
        if (c < 0 || c >= srcWidth) c = -1;
        if (c1 < 0 || c1 >= srcWidth) c1 = c;
        col.c = static_cast<int>(c);
        col.c1 = static_cast<int>(c1);
        col.u = static_cast<unsigned>(fx & 0x7FFF);
    }
    st->columns = &columns;
    return true;
}

// The source row r, the next row and the fraction for destination row dy; false when the
// row lies outside the source bitmap.
bool RowSample(const Stretch& st, long long dy, long long srcHeight, Sample* row)
{
    const long long fy = (dy - st.dstTop) * st.ys;
    const long long step = fy >> 15;
    const long long r = st.s.t + step;
    long long r1 = step < st.sh - 1 ? r + 1 : r;
    if (r < 0 || r >= srcHeight) return false;
    if (r1 < 0 || r1 >= srcHeight) r1 = r;
    row->c = static_cast<int>(r);
    row->c1 = static_cast<int>(r1);
    row->u = static_cast<unsigned>(fy & 0x7FFF);
    return true;
}

// The four weights of a bilinear sample; they add up to 0x8000.
struct Weights {
    unsigned w00, w01, w10, w11;
    Weights(unsigned u, unsigned v)
    {
        w11 = (u * v) >> 15;
        w01 = (u * (0x8000 - v)) >> 15;
        w10 = v - w11;
        w00 = (0x8000 - v) - w01;
    }
    unsigned Mix(DWORD p00, DWORD p01, DWORD p10, DWORD p11, int shift) const
    {
        return (Channel(p00, shift) * w00 + Channel(p01, shift) * w01 + Channel(p10, shift) * w10 +
                Channel(p11, shift) * w11) >>
               15;
    }
};

// One row of a keyed copy: pixels not within 2 of the key get the source's colour and the
// alpha byte of the mode.
template <int mode>
void KeyedRowOf(DWORD* d, const DWORD* s, long long n, DWORD key)
{
    long long i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, with the same arithmetic as the tail below.
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i keyv = _mm_set1_epi32(static_cast<int>(key));
    const __m128i two = _mm_set1_epi8(2);
    const __m128i allOnes = _mm_set1_epi32(-1);
    const __m128i low7 = _mm_set1_epi8(0x7F);
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i diff = _mm_or_si128(_mm_subs_epu8(sv, keyv), _mm_subs_epu8(keyv, sv));
        const __m128i nearBytes = _mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(diff, two), zero), alphaMask);
        const __m128i skip = _mm_cmpeq_epi32(nearBytes, allOnes);
        __m128i alpha;
        if (mode == 1) {
            alpha = sv;
        } else if (mode == 2) {
            // (a + b) / 2 truncated, per byte: (a & b) + ((a ^ b) >> 1).
            alpha = _mm_add_epi8(_mm_and_si128(sv, dv), _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(sv, dv), 1), low7));
        } else {
            alpha = dv;
        }
        const __m128i written = _mm_or_si128(_mm_andnot_si128(alphaMask, sv), _mm_and_si128(alpha, alphaMask));
        const __m128i out = _mm_or_si128(_mm_and_si128(skip, dv), _mm_andnot_si128(skip, written));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
#endif
    for (; i < n; ++i) {
        const DWORD sp = s[i];
        if (Near(sp, key, 2)) continue;
        d[i] = (sp & 0x00FFFFFFu) | KeyedAlpha(sp, d[i], mode);
    }
}

void KeyedRow(DWORD* d, const DWORD* s, long long n, DWORD key, int mode)
{
    if (mode == 1) KeyedRowOf<1>(d, s, n, key);
    else if (mode == 2) KeyedRowOf<2>(d, s, n, key);
    else KeyedRowOf<0>(d, s, n, key);
}

// One row of an alpha blend: factor a (the constant, or each source pixel's alpha), pixels
// within 1 of the key left out when keyOn. The choices are template arguments, so that the
// inner loop has no branches.
#ifdef ZV_BLIT_AVX2
// The same blend eight pixels at a time where the processor has AVX2 (unpacking and
// packing work within each 128-bit half, which keeps the pixel order).
template <bool constant, bool keyOn, int mode>
__attribute__((target("avx2"))) long long AlphaRowAvx2(DWORD* d, const DWORD* s, long long n, unsigned factor, DWORD key)
{
    long long i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c256 = _mm256_set1_epi16(256);
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i keyv = _mm256_set1_epi32(static_cast<int>(key));
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i allOnes = _mm256_set1_epi32(-1);
    const __m256i factorv = _mm256_set1_epi16(static_cast<short>(factor));
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
        const __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
        __m256i alo = factorv, ahi = factorv;
        if (!constant) {
            alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF);
            ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF);
        }
        const __m256i rlo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(dlo, _mm256_sub_epi16(c256, alo)), _mm256_mullo_epi16(slo, alo)), 8);
        const __m256i rhi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(dhi, _mm256_sub_epi16(c256, ahi)), _mm256_mullo_epi16(shi, ahi)), 8);
        __m256i out = _mm256_packus_epi16(rlo, rhi);
        if (mode == 0) out = _mm256_blendv_epi8(out, dv, alphaMask);
        else if (mode == 1) out = _mm256_blendv_epi8(out, sv, alphaMask);
        if (keyOn) {
            const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(sv, keyv), _mm256_subs_epu8(keyv, sv));
            const __m256i nearBytes = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_subs_epu8(diff, one), zero), alphaMask);
            const __m256i skip = _mm256_cmpeq_epi32(nearBytes, allOnes);
            out = _mm256_blendv_epi8(out, dv, skip);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
    }
    return i;
}

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

template <bool constant, bool keyOn, int mode>
void AlphaRowOf(DWORD* d, const DWORD* s, long long n, unsigned factor, DWORD key)
{
    long long i = 0;
#ifdef ZV_BLIT_AVX2
    if (HaveAvx2()) i = AlphaRowAvx2<constant, keyOn, mode>(d, s, n, factor, key);
#endif
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes: d * (256 - a) + s * a never exceeds 255 * 256.
    const __m128i zero = _mm_setzero_si128();
    const __m128i c256 = _mm_set1_epi16(256);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i keyv = _mm_set1_epi32(static_cast<int>(key));
    const __m128i one = _mm_set1_epi8(1);
    const __m128i allOnes = _mm_set1_epi32(-1);
    const __m128i factorv = _mm_set1_epi16(static_cast<short>(factor));
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
        const __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
        __m128i alo = factorv, ahi = factorv;
        if (!constant) {
            alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
            ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
        }
        const __m128i rlo = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(dlo, _mm_sub_epi16(c256, alo)), _mm_mullo_epi16(slo, alo)), 8);
        const __m128i rhi = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(dhi, _mm_sub_epi16(c256, ahi)), _mm_mullo_epi16(shi, ahi)), 8);
        __m128i out = _mm_packus_epi16(rlo, rhi);
        // Mode 2 is the blend of the alpha bytes themselves.
        if (mode == 0) out = _mm_or_si128(_mm_andnot_si128(alphaMask, out), _mm_and_si128(dv, alphaMask));
        else if (mode == 1) out = _mm_or_si128(_mm_andnot_si128(alphaMask, out), _mm_and_si128(sv, alphaMask));
        if (keyOn) {
            const __m128i diff = _mm_or_si128(_mm_subs_epu8(sv, keyv), _mm_subs_epu8(keyv, sv));
            const __m128i nearBytes = _mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(diff, one), zero), alphaMask);
            const __m128i skip = _mm_cmpeq_epi32(nearBytes, allOnes);
            out = _mm_or_si128(_mm_and_si128(skip, dv), _mm_andnot_si128(skip, out));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
#endif
    for (; i < n; ++i) {
        const DWORD sp = s[i];
        if (keyOn && Near(sp, key, 1)) continue;
        const DWORD dp = d[i];
        const unsigned a = constant ? factor : sp >> 24;
        const unsigned b = Mix(sp & 0xFF, dp & 0xFF, a), g = Mix((sp >> 8) & 0xFF, (dp >> 8) & 0xFF, a),
                       r = Mix((sp >> 16) & 0xFF, (dp >> 16) & 0xFF, a);
        const unsigned da = dp >> 24;
        const unsigned na = mode == 1 ? sp >> 24 : mode == 2 ? Mix(sp >> 24, da, a) : da;
        d[i] = (na << 24) | (r << 16) | (g << 8) | b;
    }
}

template <bool constant, bool keyOn>
void AlphaRowKeyed(DWORD* d, const DWORD* s, long long n, unsigned factor, DWORD key, int mode)
{
    if (mode == 1) AlphaRowOf<constant, keyOn, 1>(d, s, n, factor, key);
    else if (mode == 2) AlphaRowOf<constant, keyOn, 2>(d, s, n, factor, key);
    else AlphaRowOf<constant, keyOn, 0>(d, s, n, factor, key);
}

void AlphaRow(DWORD* d, const DWORD* s, long long n, bool constant, unsigned factor, bool keyOn, DWORD key, int mode)
{
    if (constant) {
        if (keyOn) AlphaRowKeyed<true, true>(d, s, n, factor, key, mode);
        else AlphaRowKeyed<true, false>(d, s, n, factor, key, mode);
    } else {
        if (keyOn) AlphaRowKeyed<false, true>(d, s, n, factor, key, mode);
        else AlphaRowKeyed<false, false>(d, s, n, factor, key, mode);
    }
}

// The four neighbours mixed by the weights, on all four channels at once.
inline DWORD Bilinear(DWORD p00, DWORD p01, DWORD p10, DWORD p11, unsigned u, unsigned v)
{
    const Weights w(u, v);
#if defined(__SSE2__)
    // Only u = v = 0 makes a weight of 0x8000, beyond a signed 16-bit lane: that is p00 itself.
    if (w.w00 == 0x8000) return p00;
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p00)), zero),
                                           _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p01)), zero));
    const __m128i bottom = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p10)), zero),
                                              _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p11)), zero));
    const __m128i wTop = _mm_set1_epi32(static_cast<int>(w.w00 | (w.w01 << 16)));
    const __m128i wBottom = _mm_set1_epi32(static_cast<int>(w.w10 | (w.w11 << 16)));
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(top, wTop), _mm_madd_epi16(bottom, wBottom));
    const __m128i channels = _mm_srli_epi32(sum, 15);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(channels, zero), zero);
    return static_cast<DWORD>(_mm_cvtsi128_si32(packed));
#else
    return w.Mix(p00, p01, p10, p11, 0) | (w.Mix(p00, p01, p10, p11, 8) << 8) | (w.Mix(p00, p01, p10, p11, 16) << 16) |
           (w.Mix(p00, p01, p10, p11, 24) << 24);
#endif
}

}  // namespace

int BlitBitmap(PLBmp* dst, int x, int y, PLBmp* src, const RECT* srcRect, BOOL keyOn, DWORD key, HRGN region,
               int alphaMode)
{
    if (!Usable(dst) || !Usable(src)) return 0;
    if (keyOn && key == BLIT_KEY_TOP_LEFT) key = TopLeft(src);
    Placement p = Place(dst, x, y, src, srcRect);
    if (!ClipToRegionBox(region, &p.clip)) return 0;
    if (!keyOn) {
        ForEachPiece(p.clip, region, [&](const Box& piece) {
            if (dst != src && WholeRowsCopied(dst, src, piece, p)) return;
            const size_t bytes = static_cast<size_t>(piece.r - piece.l) * 4;
            for (long long ty = piece.t; ty < piece.b; ++ty)
                std::memmove(RowOf(dst, ty) + piece.l, RowOf(src, ty + p.dy) + piece.l + p.dx, bytes);
        });
        return 0;
    }
    ForEachPiece(p.clip, region, [&](const Box& piece) {
        for (long long ty = piece.t; ty < piece.b; ++ty)
            KeyedRow(RowOf(dst, ty) + piece.l, RowOf(src, ty + p.dy) + p.dx + piece.l, piece.r - piece.l, key, alphaMode);
    });
    return 0;
}

#ifdef ZV_BLIT_AVX2
// The column table laid out for eight columns at a time: source columns (0 where the
// column is left alone), fractions and the columns left alone (-1), one array each. Made
// once per stretch, user-interface thread only like the table itself.
struct ColumnLanes {
    std::vector<int> c, c1, u, skip;
};

ColumnLanes& LanesOf(const std::vector<Sample>& columns)
{
    static ColumnLanes lanes;
    const size_t n = columns.size();
    lanes.c.resize(n);
    lanes.c1.resize(n);
    lanes.u.resize(n);
    lanes.skip.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const bool out = columns[i].c < 0;
        lanes.c[i] = out ? 0 : columns[i].c;
        lanes.c1[i] = out ? 0 : columns[i].c1;
        lanes.u[i] = static_cast<int>(columns[i].u);
        lanes.skip[i] = out ? -1 : 0;
    }
    return lanes;
}

// Eight pixels of a row by their columns.
__attribute__((target("avx2"))) inline __m256i PickAvx2(const DWORD* row, const int* i)
{
    return _mm256_setr_epi32(static_cast<int>(row[i[0]]), static_cast<int>(row[i[1]]), static_cast<int>(row[i[2]]),
                             static_cast<int>(row[i[3]]), static_cast<int>(row[i[4]]), static_cast<int>(row[i[5]]),
                             static_cast<int>(row[i[6]]), static_cast<int>(row[i[7]]));
}

// Destination columns [from, to) of one row of an unkeyed stretch, eight at a time, with the
// arithmetic of Bilinear in 32-bit lanes; returns where it stopped. Columns whose source
// lies outside the source bitmap keep their pixel.
template <int mode>
__attribute__((target("avx2"))) long long PlainStretchRowAvx2(DWORD* d, const DWORD* s0, const DWORD* s1,
                                                               const ColumnLanes& lanes, long long from, long long to,
                                                               unsigned v)
{
    const __m256i vv = _mm256_set1_epi32(static_cast<int>(v));
    const __m256i full = _mm256_set1_epi32(0x8000);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i zero = _mm256_setzero_si256();
    long long dx = from;
    for (; dx + 8 <= to; dx += 8) {
        // Plain loads: gathers are slow on processors that guard them against leaks.
        const __m256i p00 = PickAvx2(s0, lanes.c.data() + dx);
        const __m256i p01 = PickAvx2(s0, lanes.c1.data() + dx);
        const __m256i p10 = PickAvx2(s1, lanes.c.data() + dx);
        const __m256i p11 = PickAvx2(s1, lanes.c1.data() + dx);
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.u.data() + dx));
        const __m256i outside = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.skip.data() + dx));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + dx));
        const __m256i w11 = _mm256_srli_epi32(_mm256_mullo_epi32(u, vv), 15);
        const __m256i w01 = _mm256_srli_epi32(_mm256_mullo_epi32(u, _mm256_sub_epi32(full, vv)), 15);
        const __m256i w10 = _mm256_sub_epi32(vv, w11);
        const __m256i w00 = _mm256_sub_epi32(_mm256_sub_epi32(full, vv), w01);
        __m256i mixed = zero;
        for (int shift = 0; shift < 32; shift += 8) {
            const __m256i sum = _mm256_add_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p00, shift), byte), w00),
                                 _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p01, shift), byte), w01)),
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p10, shift), byte), w10),
                                 _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p11, shift), byte), w11)));
            mixed = _mm256_or_si256(mixed, _mm256_slli_epi32(_mm256_srli_epi32(sum, 15), shift));
        }
        const __m256i colour = _mm256_and_si256(mixed, _mm256_set1_epi32(0x00FFFFFF));
        __m256i alpha;
        if (mode == 1) {
            alpha = _mm256_srli_epi32(mixed, 24);
        } else if (mode == 2) {
            alpha = _mm256_srli_epi32(_mm256_add_epi32(_mm256_srli_epi32(mixed, 24), _mm256_srli_epi32(dv, 24)), 1);
        } else {
            alpha = _mm256_srli_epi32(dv, 24);
        }
        const __m256i out = _mm256_or_si256(colour, _mm256_slli_epi32(alpha, 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + dx), _mm256_blendv_epi8(out, dv, outside));
    }
    return dx;
}

long long PlainStretchRow(DWORD* d, const DWORD* s0, const DWORD* s1, const ColumnLanes& lanes, long long from,
                          long long to, unsigned v, int mode)
{
    if (mode == 1) return PlainStretchRowAvx2<1>(d, s0, s1, lanes, from, to, v);
    if (mode == 2) return PlainStretchRowAvx2<2>(d, s0, s1, lanes, from, to, v);
    return PlainStretchRowAvx2<0>(d, s0, s1, lanes, from, to, v);
}
#endif

int StretchBlitBitmap(PLBmp* dst, const RECT* dstRect, PLBmp* src, const RECT* srcRect, BOOL keyOn, DWORD key,
                      HRGN region, int alphaMode)
{
    if (!Usable(dst) || !Usable(src)) return -1;
    if (keyOn && key == BLIT_KEY_TOP_LEFT) key = TopLeft(src);
    Stretch st;
    bool sameSize = false;
    if (!PrepareStretch(dst, dstRect, src, srcRect, region, &st, &sameSize)) {
        if (sameSize) return BlitBitmap(dst, dstRect->left, dstRect->top, src, srcRect, keyOn, key, region, 0);
        return -1;
    }
    const long long srcHeight = src->GetHeight();
    const std::vector<Sample>& columns = *st.columns;
#ifdef ZV_BLIT_AVX2
    const ColumnLanes* lanes = !keyOn && HaveAvx2() ? &LanesOf(columns) : nullptr;
#endif
    ForEachPiece(st.clip, region, [&](const Box& piece) {
        for (long long dy = piece.t; dy < piece.b; ++dy) {
            Sample row;
            if (!RowSample(st, dy, srcHeight, &row)) continue;
            const DWORD* s0 = RowOf(src, row.c);
            const DWORD* s1 = RowOf(src, row.c1);
            DWORD* d = RowOf(dst, dy);
            long long dx = piece.l;
#ifdef ZV_BLIT_AVX2
            if (lanes)
                dx = st.clip.l + PlainStretchRow(d + st.clip.l, s0, s1, *lanes, piece.l - st.clip.l,
                                                 piece.r - st.clip.l, row.u, alphaMode);
#endif
            for (; dx < piece.r; ++dx) {
                const Sample& col = columns[static_cast<size_t>(dx - st.clip.l)];
                if (col.c < 0) continue;
                const DWORD dp = d[dx];
                DWORD p00 = s0[col.c], p01 = s0[col.c1], p10 = s1[col.c], p11 = s1[col.c1];
                if (keyOn) {
                    if (Near(p00, key, 2)) p00 = dp;
                    if (Near(p01, key, 2)) p01 = dp;
                    if (Near(p10, key, 2)) p10 = dp;
                    if (Near(p11, key, 2)) p11 = dp;
                }
                const DWORD mixed = Bilinear(p00, p01, p10, p11, col.u, row.u);
                const DWORD colour = mixed & 0x00FFFFFFu;
                if (keyOn && Near(colour, key, 1)) continue;
                const unsigned a = mixed >> 24;
                const unsigned alpha = alphaMode == 1 ? a : alphaMode == 2 ? (a + (dp >> 24)) / 2 : dp >> 24;
                d[dx] = colour | (alpha << 24);
            }
        }
    });
    return 0;
}

int AlphaBlitBitmap(PLBmp* dst, int x, int y, PLBmp* src, const RECT* srcRect, DWORD alpha, BOOL keyOn, DWORD key,
                    HRGN region, int alphaMode)
{
    if (!Usable(dst) || !Usable(src)) return -1;
    // Without colour bytes of its own, a bitmap keeps even a white top-left pixel as key.
    if (keyOn && key == BLIT_KEY_TOP_LEFT) key = TopLeft(src);
    Placement p = Place(dst, x, y, src, srcRect);
    if (!ClipToRegionBox(region, &p.clip) || p.clip.Empty()) return -1;
    src->Lock(true, false);
    dst->Lock(true, true);
    if (src->GetBitsPerPixel() != dst->GetBitsPerPixel()) {
        dst->Unlock();
        src->Unlock();
        return -1;
    }
    const bool constant = (alpha & BLIT_CONSTANT_ALPHA) != 0;
    const unsigned factor = alpha & 0xFF;
    const Box& c = p.clip;
    for (long long ty = c.t; ty < c.b; ++ty)
        AlphaRow(RowOf(dst, ty) + c.l, RowOf(src, ty + p.dy) + p.dx + c.l, c.r - c.l, constant, factor, keyOn != FALSE, key,
                 alphaMode);
    dst->Unlock();
    src->Unlock();
    return 0;
}

int AlphaStretchBlitBitmap(PLBmp* dst, const RECT* dstRect, PLBmp* src, const RECT* srcRect, DWORD alpha, BOOL keyOn,
                           DWORD key, HRGN region, int alphaMode)
{
    if (!Usable(dst) || !Usable(src)) return -1;
    if (keyOn && key == BLIT_KEY_TOP_LEFT) key = TopLeft(src);
    Stretch st;
    bool sameSize = false;
    if (!PrepareStretch(dst, dstRect, src, srcRect, region, &st, &sameSize)) {
        if (sameSize) return AlphaBlitBitmap(dst, dstRect->left, dstRect->top, src, srcRect, alpha, keyOn, key, region, 0);
        return -1;
    }
    const bool constant = (alpha & BLIT_CONSTANT_ALPHA) != 0;
    const unsigned factor = alpha & 0xFF;
    const long long srcHeight = src->GetHeight();
    const std::vector<Sample>& columns = *st.columns;
    ForEachPiece(st.clip, region, [&](const Box& piece) {
        for (long long dy = piece.t; dy < piece.b; ++dy) {
            Sample row;
            if (!RowSample(st, dy, srcHeight, &row)) continue;
            const DWORD* s0 = RowOf(src, row.c);
            const DWORD* s1 = RowOf(src, row.c1);
            DWORD* d = RowOf(dst, dy);
            for (long long dx = piece.l; dx < piece.r; ++dx) {
                const Sample& col = columns[static_cast<size_t>(dx - st.clip.l)];
                if (col.c < 0) continue;
                const DWORD dp = d[dx];
                DWORD p00 = s0[col.c], p01 = s0[col.c1], p10 = s1[col.c], p11 = s1[col.c1];
                if (keyOn) {
                    if (Near(p00, key, 1)) p00 = dp;
                    if (Near(p01, key, 1)) p01 = dp;
                    if (Near(p10, key, 1)) p10 = dp;
                    if (Near(p11, key, 1)) p11 = dp;
                }
                const DWORD mixed = Bilinear(p00, p01, p10, p11, col.u, row.u);
                if (keyOn && Near(mixed, key, 1)) continue;
                const unsigned b = mixed & 0xFF, g = (mixed >> 8) & 0xFF, r = (mixed >> 16) & 0xFF;
                const unsigned a = constant ? factor : mixed >> 24;
                const unsigned da = dp >> 24;
                const unsigned na = alphaMode == 1 ? a : alphaMode == 2 ? Mix(a, da, a) : da;
                d[dx] = (na << 24) | (Mix(r, (dp >> 16) & 0xFF, a) << 16) | (Mix(g, (dp >> 8) & 0xFF, a) << 8) |
                        Mix(b, dp & 0xFF, a);
            }
        }
    });
    return 0;
}
