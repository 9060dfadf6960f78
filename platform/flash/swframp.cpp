// Gradient ramps and the brush that paints them pixel by pixel.
#include "platform/flash/swframp.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include <QImage>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/dcobj.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/gdiplus/paintspace.h"

namespace flash {

namespace {

// An sRGB level in linear light (0..1), and back to the nearest level.
double RampToLinear(int level)
{
    const double c = level / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int RampFromLinear(double c)
{
    const double s = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::floor(s * 255 + 0.5)), 0, 255);
}

int RampChannel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// The colour at ramp entry i of the way from a (entry r0) to b (entry r1), r0 < r1; levels
// as stored are mixed exactly, halves rounded up.
uint32_t RampMix(uint32_t a, uint32_t b, int i, int r0, int r1, bool linear)
{
    uint32_t out = 0;
    for (int shift : {24, 16, 8, 0}) {
        const int ca = RampChannel(a, shift), cb = RampChannel(b, shift);
        int c;
        if (linear && shift != 24) {
            const double la = RampToLinear(ca), lb = RampToLinear(cb);
            c = RampFromLinear(la + (lb - la) * (i - r0) / (r1 - r0));
        } else {
            const int num = 2 * (cb - ca) * (i - r0) + (r1 - r0), den = 2 * (r1 - r0);
            c = ca + (num >= 0 ? num / den : -((-num + den - 1) / den));
        }
        out |= static_cast<uint32_t>(std::clamp(c, 0, 255)) << shift;
    }
    return out;
}

// Where a point of the gradient square lies along the ramp, 0 at its start and 1 at its end.
double LinearPosition(double x) { return (x + 16384) / 32768; }

double RadialPosition(double x, double y) { return std::sqrt(x * x + y * y) / 16384; }

// Along the ray from the focal point through the point, the share of the way to the circle.
double FocalPosition(double focal, double x, double y)
{
    const double fx = std::clamp(focal, -0.998, 0.998);
    const double dx = x / 16384 - fx, dy = y / 16384;
    const double dd = dx * dx + dy * dy;
    const double b = fx * dx;
    return dd == 0 ? 0 : dd / (-b + std::sqrt(b * b - dd * (fx * fx - 1)));
}

// The ramp entry at position t, spread beyond the ends as the fill says (0 pad, 1 reflect,
// 2 repeat).
template <int Spread>
inline int RampEntryOf(double t)
{
    if (!std::isfinite(t)) return t > 0 ? 255 : 0;
    const double at = std::floor(std::clamp(t * 256, -1e9, 1e9));
    const long k = static_cast<long>(at);
    if (Spread == 1) {
        const long m = ((k % 512) + 512) % 512;
        return static_cast<int>(m < 256 ? m : 511 - m);
    }
    if (Spread == 2) return static_cast<int>(((k % 256) + 256) % 256);
    return static_cast<int>(std::clamp<long>(k, 0, 255));
}

int RampEntry(int spread, double t)
{
    return spread == 1 ? RampEntryOf<1>(t) : spread == 2 ? RampEntryOf<2>(t) : RampEntryOf<0>(t);
}

// A fill's ramp: its first colour, and every entry premultiplied (once per entry rather than
// by the painter per pixel).
struct Ramp {
    uint32_t first = 0;
    std::array<uint32_t, 256> premultiplied{};
};

// A frame paints the same gradients again and again: ramps are kept by their stops as the
// colour transform leaves them, a thousand at most.
std::shared_ptr<const Ramp> KeptRamp(const FillStyle& f, const SwfCxForm& cx)
{
    constexpr size_t kKeptRamps = 1024;
    thread_local std::unordered_map<std::string, std::shared_ptr<const Ramp>> kept;
    std::string key(1, f.linearRgb ? 'l' : 's');
    for (const GradientStop& stop : f.stops) {
        const uint32_t argb = cx.Apply(stop.argb);
        key += static_cast<char>(stop.ratio);
        key.append(reinterpret_cast<const char*>(&argb), sizeof argb);
    }
    const auto found = kept.find(key);
    if (found != kept.end()) return found->second;
    if (kept.size() >= kKeptRamps) kept.clear();
    auto made = std::make_shared<Ramp>();
    const std::array<uint32_t, 256> straight = GradientRamp(f, cx);
    made->first = straight[0];
    for (size_t i = 0; i < straight.size(); ++i) made->premultiplied[i] = qPremultiply(straight[i]);
    kept.emplace(std::move(key), made);
    return made;
}

#if defined(__SSE2__)
// The tile of a padded gradient under an affine transform, two pixels at a time: the same
// arithmetic as RampEntryOf<0> of the position one pixel at a time (positions of either
// kind scaled by powers of two, clamped before truncation, which is the floor there; a NaN
// takes entry 0 as it does there).
template <bool Radial>
void PadRows(QImage& tile, const QRect& area, const QTransform& toSquare, const std::array<uint32_t, 256>& ramp)
{
    // LinearPosition and RadialPosition: their divisions by powers of two are exact products.
    const auto position = [](__m128d x, __m128d y) {
        if (Radial)
            return _mm_mul_pd(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y))), _mm_set1_pd(1.0 / 16384));
        return _mm_mul_pd(_mm_add_pd(x, _mm_set1_pd(16384)), _mm_set1_pd(1.0 / 32768));
    };
    const __m128d m11 = _mm_set1_pd(toSquare.m11()), m12 = _mm_set1_pd(toSquare.m12());
    const __m128d dx = _mm_set1_pd(toSquare.dx()), dy = _mm_set1_pd(toSquare.dy());
    const __m128d lowest = _mm_setzero_pd(), highest = _mm_set1_pd(255);
    const int width = area.width();
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(tile.scanLine(y));
        const double fy = area.top() + y + 0.5;
        const __m128d acrossX = _mm_set1_pd(toSquare.m21() * fy), acrossY = _mm_set1_pd(toSquare.m22() * fy);
        int x = 0;
        for (; x + 1 < width; x += 2) {
            const double fx = area.left() + x + 0.5;
            const __m128d f = _mm_set_pd(fx + 1, fx);
            const __m128d px = _mm_add_pd(_mm_add_pd(_mm_mul_pd(m11, f), acrossX), dx);
            const __m128d py = _mm_add_pd(_mm_add_pd(_mm_mul_pd(m12, f), acrossY), dy);
            // The entry's position times 256 (MAXPD gives its second operand for a NaN).
            const __m128d at = _mm_mul_pd(position(px, py), _mm_set1_pd(256));
            const __m128i entry = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(at, lowest), highest));
            line[x] = ramp[static_cast<uint32_t>(_mm_cvtsi128_si32(entry))];
            line[x + 1] = ramp[static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(entry, 4)))];
        }
        for (; x < width; ++x) {
            const double fx = area.left() + x + 0.5;
            const __m128d px = _mm_set1_pd(toSquare.m11() * fx + toSquare.m21() * fy + toSquare.dx());
            const __m128d py = _mm_set1_pd(toSquare.m12() * fx + toSquare.m22() * fy + toSquare.dy());
            const __m128d at = _mm_mul_sd(position(px, py), _mm_set_sd(256));
            line[x] = ramp[static_cast<uint32_t>(_mm_cvttsd_si32(_mm_min_sd(_mm_max_sd(at, lowest), highest)))];
        }
    }
}
#endif

class RampBrush : public Gdiplus::Brush {
public:
    RampBrush(const FillStyle& f, const SwfCxForm& cx)
        : Brush(f.kind == FillStyle::Linear ? Gdiplus::BrushTypeLinearGradient : Gdiplus::BrushTypePathGradient),
          fill_(f), ramp_(KeptRamp(f, cx))
    {
    }
    Brush* Clone() const override { return new RampBrush(*this); }

    QBrush ToQt(const Gdiplus::detail::PaintSpace& space) const override
    {
        const QRect area = space.deviceBounds;
        if (area.isEmpty()) return QBrush(QColor::fromRgba(ramp_->first));
        bool world = false, square = false;
        const QTransform imageToWorld = space.worldToImage.inverted(&world);
        const QTransform worldToSquare = QTransform(fill_.matrix.a, fill_.matrix.b, fill_.matrix.c, fill_.matrix.d,
                                                    fill_.matrix.tx, fill_.matrix.ty).inverted(&square);
        if (!world || !square) return QBrush(QColor::fromRgba(ramp_->first));
        // Device pixel centres to the gradient square.
        const QTransform toSquare = space.deviceToImage * imageToWorld * worldToSquare;
        return Gdiplus::detail::DeviceAlignedTexture(Tile(area, toSquare), space, area.topLeft());
    }

    void Describe(gdi::DrawCall* call) const override { call->values.push_back({"brush.type", double(type_)}); }

private:
    // A frame fills the shapes that did not move as it filled them the frame before: tiles
    // are kept by their ramp, kind, area and transform for the thread that paints them,
    // 4 million pixels of them at most; a tile of more than a quarter of that is made for its
    // fill alone.
    QImage Tile(const QRect& area, const QTransform& toSquare) const
    {
        constexpr long long kMostKeptPixels = 1LL << 22;
        struct Kept {
            std::shared_ptr<const Ramp> ramp;  // keeps the ramp the key names alive
            QImage tile;
        };
        thread_local std::unordered_map<std::string, Kept> kept;
        thread_local long long keptPixels = 0;
        const long long pixels = static_cast<long long>(area.width()) * area.height();
        if (pixels > kMostKeptPixels / 4) return MakeTile(area, toSquare);
        const Ramp* ramp = ramp_.get();
        const double numbers[] = {double(fill_.kind), double(fill_.spread), fill_.focal,
                                  double(area.left()), double(area.top()), double(area.width()), double(area.height()),
                                  toSquare.m11(), toSquare.m12(), toSquare.m13(), toSquare.m21(), toSquare.m22(),
                                  toSquare.m23(), toSquare.m31(), toSquare.m32(), toSquare.m33()};
        std::string key(reinterpret_cast<const char*>(&ramp), sizeof ramp);
        key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
        const auto found = kept.find(key);
        if (found != kept.end()) return found->second.tile;
        QImage tile = MakeTile(area, toSquare);
        if (keptPixels + pixels > kMostKeptPixels) {
            kept.clear();
            keptPixels = 0;
        }
        keptPixels += pixels;
        kept.emplace(std::move(key), Kept{ramp_, tile});
        return tile;
    }

    QImage MakeTile(const QRect& area, const QTransform& toSquare) const
    {
        const std::array<uint32_t, 256>& premultiplied = ramp_->premultiplied;
        QImage tile(area.size(), QImage::Format_ARGB32_Premultiplied);
        // QTransform::map's arithmetic for an affine transform, in the loop; the kind of
        // gradient chosen once for the tile.
        const double m11 = toSquare.m11(), m12 = toSquare.m12(), m21 = toSquare.m21(), m22 = toSquare.m22();
        const double dx = toSquare.dx(), dy = toSquare.dy();
        auto spreadRows = [&](auto position, auto entry) {
            for (int y = 0; y < area.height(); ++y) {
                auto* line = reinterpret_cast<uint32_t*>(tile.scanLine(y));
                const double fy = area.top() + y + 0.5, acrossX = m21 * fy, acrossY = m22 * fy;
                for (int x = 0; x < area.width(); ++x) {
                    const double fx = area.left() + x + 0.5;
                    line[x] = premultiplied[entry(position(m11 * fx + acrossX + dx, m12 * fx + acrossY + dy))];
                }
            }
        };
        auto rows = [&](auto position) {
            if (fill_.spread == 1)
                spreadRows(position, [](double t) { return RampEntryOf<1>(t); });
            else if (fill_.spread == 2)
                spreadRows(position, [](double t) { return RampEntryOf<2>(t); });
            else
                spreadRows(position, [](double t) { return RampEntryOf<0>(t); });
        };
#if defined(__SSE2__)
        const bool radial = fill_.kind == FillStyle::Radial || (fill_.kind == FillStyle::Focal && fill_.focal == 0);
        const bool affine = toSquare.type() != QTransform::TxProject;
        if (affine && fill_.spread == 0 && (radial || fill_.kind == FillStyle::Linear)) {
            if (radial)
                PadRows<true>(tile, area, toSquare, premultiplied);
            else
                PadRows<false>(tile, area, toSquare, premultiplied);
            return tile;
        }
#endif
        if (toSquare.type() == QTransform::TxProject) {
            for (int y = 0; y < area.height(); ++y) {
                auto* line = reinterpret_cast<uint32_t*>(tile.scanLine(y));
                for (int x = 0; x < area.width(); ++x) {
                    const QPointF p = toSquare.map(QPointF(area.left() + x + 0.5, area.top() + y + 0.5));
                    line[x] = premultiplied[GradientRampIndex(fill_, p.x(), p.y())];
                }
            }
        } else if (fill_.kind == FillStyle::Linear) {
            rows([](double x, double) { return LinearPosition(x); });
        } else if (fill_.kind == FillStyle::Focal && fill_.focal != 0) {
            rows([focal = fill_.focal](double x, double y) { return FocalPosition(focal, x, y); });
        } else {
            rows([](double x, double y) { return RadialPosition(x, y); });
        }
        return tile;
    }

    FillStyle fill_;
    std::shared_ptr<const Ramp> ramp_;
};

}  // namespace

std::array<uint32_t, 256> GradientRamp(const FillStyle& f, const SwfCxForm& cx)
{
    std::array<uint32_t, 256> ramp{};
    if (f.stops.empty()) return ramp;
    std::vector<std::pair<int, uint32_t>> stops;
    for (const auto& s : f.stops) stops.push_back({std::max<int>(s.ratio, stops.empty() ? 0 : stops.back().first), cx.Apply(s.argb)});
    for (int i = 0; i <= stops.front().first; ++i) ramp[i] = stops.front().second;
    for (size_t k = 1; k < stops.size(); ++k) {
        const auto& [r0, c0] = stops[k - 1];
        const auto& [r1, c1] = stops[k];
        for (int i = r0; i <= r1; ++i)
            ramp[i] = r1 == r0 ? c1 : RampMix(c0, c1, i, r0, r1, f.linearRgb);
    }
    for (int i = stops.back().first; i < 256; ++i) ramp[i] = stops.back().second;
    return ramp;
}

int GradientRampIndex(const FillStyle& f, double x, double y)
{
    double t;
    if (f.kind == FillStyle::Linear)
        t = LinearPosition(x);
    else if (f.kind == FillStyle::Focal && f.focal != 0)
        t = FocalPosition(f.focal, x, y);
    else
        t = RadialPosition(x, y);
    return RampEntry(f.spread, t);
}

std::unique_ptr<Gdiplus::Brush> MakeRampBrush(const FillStyle& f, const SwfCxForm& cx)
{
    return std::make_unique<RampBrush>(f, cx);
}

}  // namespace flash
