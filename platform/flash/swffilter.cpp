// Box blurs, shadows, glows, bevels, colour matrices, convolutions and blend modes.
#include "platform/flash/swffilter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/gdi/dcobj.h"
#include "platform/gdi/surface.h"
#include "platform/gdiplus/gdiplus.h"

namespace flash {

namespace {

// Applied to a filter's blur before scaling; BoxOf sets a second cap, 16 times this, on the scaled
// width.
constexpr double kMaxBlur = 255;   // pixels, before the view's scale
constexpr int kMaxPasses = 15;
constexpr double kMaxDistance = 2000;

// One plane of floats with a number of channels per pixel.
struct Plane {
    // Channels are interleaved and rows follow one another without padding, so adding channels to
    // a pointer moves one pixel right and adding width * channels moves one row down. BlurPlane
    // builds its two strides on this. At does no range check, so callers keep x and y inside the
    // plane.
    int width = 0, height = 0, channels = 1;
    std::vector<float> v;
    Plane(int w, int h, int c) : width(w), height(h), channels(c), v(static_cast<size_t>(w) * h * c, 0.0f) {}
    float* At(int x, int y) { return v.data() + (static_cast<size_t>(y) * width + x) * channels; }
    const float* At(int x, int y) const { return v.data() + (static_cast<size_t>(y) * width + x) * channels; }
};

// A box of width w centred on each pixel: n full taps either side and one more tap either
// side weighted by what is left of w.
struct Box {
    int full = 0;     // taps -full..full weigh 1
    float end = 0;    // taps +-(full + 1) weigh this
    float width = 1;  // the sum of the weights
    // At width 1 or less the box would return its input, so BlurPlane skips that direction.
    bool Blurs() const { return width > 1; }
    // How far one pass spreads a pixel to either side. FilterReach multiplies it by the passes, so
    // it must match the taps BoxLine reads.
    int Reach() const { return end > 0 ? full + 1 : full; }
};

// Splits w so that 2 * full + 1 + 2 * end equals it, which lets the blur grow smoothly between odd
// widths. For w = 4, half is 2, full is floor(1.5) = 1 and end is 0.5: three whole taps and two
// halves. For w = 3, full is 1 and end is 0.
Box BoxOf(double w)
{
    Box b;
    w = std::min(w, kMaxBlur * 16);
    // Written as a negation so that NaN lands here too and gives the default box, which doesn't
    // blur.
    if (!(w > 1)) return b;
    const double half = w / 2;
    b.full = static_cast<int>(std::floor(half - 0.5));
    b.end = static_cast<float>(half - 0.5 - b.full);
    b.width = static_cast<float>(w);
    return b;
}

// A negative count becomes 0, which leaves a plane unblurred, and 20 becomes 15. The blur, the
// reach and the work estimate all take their count from here, so they stay in agreement.
int Passes(int passes) { return std::clamp(passes, 0, kMaxPasses); }

// One pass of the box along a line of count samples step floats apart (channels each);
// what lies beyond the line counts as zero.
void BoxLine(float* line, int count, int step, int channels, const Box& box, std::vector<float>& tmp)
{
    // The furthest tap lies full + 1 samples past either end, so this much zero padding keeps the
    // reads inside tmp.
    const int pad = box.full + 1;
    tmp.assign(static_cast<size_t>(count + 2 * pad) * channels, 0.0f);
    // The result is written over line, so the taps must read from a copy; otherwise samples
    // already blurred would feed the later ones.
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c) tmp[static_cast<size_t>(i + pad) * channels + c] = line[i * step + c];
    auto in = [&](int i, int c) { return tmp[static_cast<size_t>(i + pad) * channels + c]; };
    for (int c = 0; c < channels; ++c) {
        // A running sum makes the cost of a sample independent of the box's width. It is a double
        // so that the repeated adding and subtracting gathers little rounding error.
        double sum = 0;
        for (int k = -box.full; k <= box.full; ++k) sum += k >= -pad && k < count + pad ? in(k, c) : 0;
        for (int i = 0; i < count; ++i) {
            // The partial end taps go into a copy of the sum, because only whole taps may slide
            // along with it.
            double value = sum;
            if (box.end > 0) {
                const int lo = i - box.full - 1, hi = i + box.full + 1;
                value += box.end * ((lo >= -pad ? in(lo, c) : 0) + (hi < count + pad ? in(hi, c) : 0));
            }
            line[i * step + c] = static_cast<float>(value / box.width);
            // Slide the full taps by one.
            const int out = i - box.full, next = i + box.full + 1;
            // With full = 1, going from sample 2 to 3 drops sample 1 and takes in sample 4,
            // leaving 2 to 4 summed.
            if (out >= -pad) sum -= in(out, c);
            if (next < count + pad) sum += in(next, c);
        }
    }
}

// A two-dimensional box is the same as a row pass followed by a column pass, which costs far less
// than visiting the whole square. Repeating the pair brings the flat box closer to a bell shape.
// tmp is shared between lines to save allocations; BoxLine refills it with zeros on each call.
void BlurPlane(Plane& plane, double bx, double by, int passes)
{
    const Box hx = BoxOf(bx), hy = BoxOf(by);
    std::vector<float> tmp;
    const int ch = plane.channels;
    for (int pass = 0; pass < Passes(passes); ++pass) {
        if (hx.Blurs())
            for (int y = 0; y < plane.height; ++y) BoxLine(plane.At(0, y), plane.width, ch, ch, hx, tmp);
        if (hy.Blurs())
            for (int x = 0; x < plane.width; ++x) BoxLine(plane.At(x, 0), plane.height, plane.width * ch, ch, hy, tmp);
    }
}

// out(x, y) = in(x - dx, y - dy), zero from beyond the plane.
Plane Shift(const Plane& in, int dx, int dy)
{
    // The plane starts at zero, so the pixels skipped below stay empty. What moves past an edge is
    // lost, which is why CompositeLayer leaves room around the object before filtering.
    Plane out(in.width, in.height, in.channels);
    for (int y = 0; y < in.height; ++y) {
        const int sy = y - dy;
        if (sy < 0 || sy >= in.height) continue;
        for (int x = 0; x < in.width; ++x) {
            const int sx = x - dx;
            if (sx < 0 || sx >= in.width) continue;
            std::copy_n(in.At(sx, sy), in.channels, out.At(x, y));
        }
    }
    return out;
}

Plane AlphaOf(const Pixels& px)
{
    Plane a(px.width, px.height, 1);
    for (size_t i = 0; i < a.v.size(); ++i) a.v[i] = px.p[i * 4 + 3];
    return a;
}

// Clamped before scaling, so the limit applies to the filter's own value and not to the zoom: 300
// at scale 2 becomes 255 * 2 = 510.
double Scaled(double v, double scale) { return std::clamp(v, 0.0, kMaxBlur) * scale; }

// The offset of a shadow or bevel in whole view pixels.
void Offset(const Filter& f, double scale, int* dx, int* dy)
{
    // The angle is in radians. Distance 4 at a quarter of pi and scale 1 gives 2.83 on both axes,
    // rounded to 3 and 3. A negative distance moves the opposite way.
    const double d = std::clamp(f.distance, -kMaxDistance, kMaxDistance) * scale;
    *dx = static_cast<int>(std::lround(std::cos(f.angle) * d));
    *dy = static_cast<int>(std::lround(std::sin(f.angle) * d));
}

// Unpacks ARGB into red, green, blue, alpha, the channel order of the layer's pixels. 0x80FF0000
// becomes about {0.5, 0, 0, 0.5}.
std::array<float, 4> Premultiplied(uint32_t argb)
{
    const float a = float(argb >> 24) / 255.0f;
    return {float((argb >> 16) & 0xFF) / 255.0f * a, float((argb >> 8) & 0xFF) / 255.0f * a,
            float(argb & 0xFF) / 255.0f * a, a};
}

// The gradient of a gradient glow or bevel at each of 256 places, premultiplied.
std::vector<std::array<float, 4>> Ramp(const std::vector<GradientStop>& stops)
{
    std::vector<std::array<float, 4>> ramp(256);
    for (int i = 0; i < 256; ++i) {
        // k becomes the first stop at or past place i, which takes the stops to be in rising order
        // of ratio. Places before the first stop take its colour and places past the last stop
        // take the last one's.
        size_t k = 0;
        while (k < stops.size() && stops[k].ratio < i) ++k;
        uint32_t a = stops[std::min(k, stops.size() - 1)].argb, b = a;
        double t = 0;
        if (k > 0 && k < stops.size()) {
            a = stops[k - 1].argb;
            b = stops[k].argb;
            const int span = stops[k].ratio - stops[k - 1].ratio;
            t = span > 0 ? double(i - stops[k - 1].ratio) / span : 1;
        }
        // Mixes the straight channels, and the result is multiplied by the mixed alpha afterwards.
        // The bytes are made double before subtracting, since an unsigned difference would wrap
        // when b is the smaller. With stops at 0 and 255, place 51 gives t = 0.2, so alpha going
        // from 0 to 255 comes out as 51.
        auto mix = [&](int shift) {
            return ((a >> shift) & 0xFF) + (double((b >> shift) & 0xFF) - double((a >> shift) & 0xFF)) * t;
        };
        const double alpha = mix(24) / 255;
        ramp[i] = {float(mix(16) / 255 * alpha), float(mix(8) / 255 * alpha), float(mix(0) / 255 * alpha),
                   float(alpha)};
    }
    return ramp;
}

// Where Combine lays the effect: behind the object, within the object's own alpha, or over both
// object and surroundings.
enum class Place { Outer, Inner, OnTop };

// Puts an effect (premultiplied, one pixel per layer pixel) with the object as the
// filter's flags say.
void Combine(Pixels& layer, const Plane& effect, Place place, bool knockout, bool hideObject)
{
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x) {
            float* s = layer.At(x, y);
            const float* e = effect.At(x, y);
            const float as = s[3];
            for (int c = 0; c < 4; ++c) {
                float v;
                switch (place) {
                case Place::Outer:
                    // Plain outer is the object laid over the effect. Knockout keeps the effect
                    // only where the object isn't opaque, and takes precedence over hideObject,
                    // which keeps the whole effect.
                    v = knockout ? e[c] * (1 - as) : hideObject ? e[c] : s[c] + e[c] * (1 - as);
                    break;
                case Place::Inner:
                    // Scaling the effect by the object's alpha leaves that alpha unchanged: with
                    // object 0.5 and effect 0.4 the result is 0.4 * 0.5 + 0.5 * 0.6 = 0.5. So an
                    // inner effect never spills past the object's edge.
                    v = knockout || hideObject ? e[c] * as : e[c] * as + s[c] * (1 - e[3]);
                    break;
                default:
                    v = knockout || hideObject ? e[c] : e[c] + s[c] * (1 - e[3]);
                    break;
                }
                s[c] = v;
            }
        }
}

// Drop shadows, glows and their gradient kind: the object's alpha moved, blurred and
// strengthened, coloured, inside the object (inner) or around it.
void Shadow(Pixels& layer, const Filter& f, double scale)
{
    int dx = 0, dy = 0;
    // A plain glow ignores distance and angle; a gradient glow is offset like a shadow.
    // FilterReach makes the same distinction.
    if (f.kind != Filter::Glow) Offset(f, scale, &dx, &dy);
    Plane amount = Shift(AlphaOf(layer), dx, dy);
    BlurPlane(amount, Scaled(f.blurX, scale), Scaled(f.blurY, scale), f.passes);
    const bool gradient = f.kind == Filter::GradientGlow;
    const auto colour = Premultiplied(f.colour);
    const auto ramp = gradient ? Ramp(f.gradient) : std::vector<std::array<float, 4>>();
    Plane effect(layer.width, layer.height, 4);
    for (size_t i = 0; i < amount.v.size(); ++i) {
        // For an inner effect the blurred alpha is inverted, so it is strongest near the edges and
        // fades inwards. It is also full outside the object, where Place::Inner removes it again.
        float v = f.inner ? 1 - amount.v[i] : amount.v[i];
        // Strength can push the amount past 1, as 0.6 * 2 does, and the clamp keeps it a valid
        // coverage and a valid ramp index.
        v = std::clamp(static_cast<float>(v * f.strength), 0.0f, 1.0f);
        float* e = effect.v.data() + i * 4;
        if (gradient) {
            // Pixels the blur didn't reach take place 0 of the ramp, so that end of the gradient
            // decides how untouched pixels look.
            std::copy_n(ramp[static_cast<size_t>(std::lround(v * 255))].data(), 4, e);
        } else {
            for (int c = 0; c < 4; ++c) e[c] = colour[c] * v;
        }
    }
    Combine(layer, effect, f.onTop ? Place::OnTop : f.inner ? Place::Inner : Place::Outer, f.knockout,
            f.hideObject);
}

// Bevels: the blurred alpha compared with itself moved either way along the angle; the
// side towards the light takes the highlight, the other the shadow.
void Bevel(Pixels& layer, const Filter& f, double scale)
{
    int dx = 0, dy = 0;
    Offset(f, scale, &dx, &dy);
    Plane blurred = AlphaOf(layer);
    BlurPlane(blurred, Scaled(f.blurX, scale), Scaled(f.blurY, scale), f.passes);
    // ahead samples the blurred alpha at (dx, dy) from the pixel and behind at the opposite
    // offset. Flat areas give equal samples, so only slopes in the alpha produce an effect.
    const Plane ahead = Shift(blurred, -dx, -dy), behind = Shift(blurred, dx, dy);
    const bool gradient = f.kind == Filter::GradientBevel;
    const auto light = Premultiplied(f.highlight), dark = Premultiplied(f.colour);
    const auto ramp = gradient ? Ramp(f.gradient) : std::vector<std::array<float, 4>>();
    Plane effect(layer.width, layer.height, 4);
    for (size_t i = 0; i < blurred.v.size(); ++i) {
        // With the angle pointing right, the object's left edge has little alpha behind and much
        // ahead, so d is negative and takes the highlight; the right edge is positive and takes
        // the shadow.
        const float d = std::clamp(static_cast<float>((behind.v[i] - ahead.v[i]) * f.strength), -1.0f, 1.0f);
        float* e = effect.v.data() + i * 4;
        if (gradient) {
            // The ramp's middle stands for no slope: d = -1 reads place 1, 0 reads 128 and 1 reads
            // 255.
            std::copy_n(ramp[static_cast<size_t>(std::clamp(std::lround(128 + 127 * d), 0L, 255L))].data(), 4, e);
        } else {
            for (int c = 0; c < 4; ++c) e[c] = d < 0 ? light[c] * -d : dark[c] * d;
        }
    }
    Combine(layer, effect, f.onTop ? Place::OnTop : f.inner ? Place::Inner : Place::Outer, f.knockout,
            f.hideObject);
}

// The box of pixels with any alpha; empty when there are none.
struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 past the end
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

Area ContentOf(const Pixels& layer)
{
    // Starts inside out, so the first visible pixel sets all four sides. With no visible pixel it
    // stays that way, Empty() holds and loops over it don't run.
    Area a{layer.width, layer.height, 0, 0};
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x)
            if (layer.At(x, y)[3] > 0) {
                a.x0 = std::min(a.x0, x), a.x1 = std::max(a.x1, x + 1);
                a.y0 = std::min(a.y0, y), a.y1 = std::max(a.y1, y + 1);
            }
    return a;
}

// A straight colour in 0..255, from a premultiplied pixel.
std::array<double, 4> Straight(const float* s)
{
    // A pixel without alpha has no colour to recover, and dividing by its alpha would give NaN or
    // infinity.
    if (s[3] <= 0) return {0, 0, 0, 0};
    return {s[0] / s[3] * 255.0, s[1] / s[3] * 255.0, s[2] / s[3] * 255.0, s[3] * 255.0};
}

// A channel cut to 0..255, nothing for what is not a number.
double Channel(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 255.0); }

// The way back from Straight. Alpha is cut to range before the colour is multiplied by it, so no
// stored colour channel exceeds the alpha.
void SetStraight(float* s, const std::array<double, 4>& c)
{
    const float a = static_cast<float>(Channel(c[3]) / 255);
    for (int k = 0; k < 3; ++k) s[k] = static_cast<float>(Channel(c[k]) / 255) * a;
    s[3] = a;
}

// Four rows of five: the weights of red, green, blue and alpha, then a constant in 0..255 units.
// The row {-1, 0, 0, 0, 255} turns red 200 into 55. A matrix of fewer than 20 values leaves the
// layer as it is. Transparent pixels inside the content box are processed too, so a constant in
// the alpha row can fill holes there.
void ColourMatrix(Pixels& layer, const Filter& f)
{
    if (f.matrix.size() < 20) return;
    const Area area = ContentOf(layer);
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) {
            float* s = layer.At(x, y);
            const auto in = Straight(s);
            std::array<double, 4> out;
            for (int r = 0; r < 4; ++r) {
                const float* m = f.matrix.data() + r * 5;
                out[r] = m[0] * in[0] + m[1] * in[1] + m[2] * in[2] + m[3] * in[3] + m[4];
            }
            SetStraight(s, out);
        }
}

// Each pixel of the object's box from its neighbours by the matrix; neighbours beyond the
// box are the box's edge (clamp) or the default colour.
void Convolution(Pixels& layer, const Filter& f)
{
    if (f.matrixX <= 0 || f.matrixY <= 0 || f.matrix.size() < size_t(f.matrixX) * f.matrixY) return;
    const Area area = ContentOf(layer);
    if (area.Empty()) return;
    // A divisor of 0 counts as 1.
    const double divisor = f.divisor != 0 ? f.divisor : 1;
    const std::array<double, 4> fallback{double((f.colour >> 16) & 0xFF), double((f.colour >> 8) & 0xFF),
                                         double(f.colour & 0xFF), double(f.colour >> 24)};
    // Neighbours must be read as they were before this filter, so results go to layer while the
    // samples come from the copy.
    const Pixels in = layer;
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) {
            std::array<double, 4> sum{0, 0, 0, 0};
            for (int j = 0; j < f.matrixY; ++j)
                for (int i = 0; i < f.matrixX; ++i) {
                    const double w = f.matrix[static_cast<size_t>(j) * f.matrixX + i];
                    if (w == 0) continue;
                    // Centres the matrix on the pixel by whole division: 3 columns cover -1..1,
                    // while 4 cover -2..1.
                    int sx = x + i - f.matrixX / 2, sy = y + j - f.matrixY / 2;
                    std::array<double, 4> c;
                    const bool inside = sx >= area.x0 && sx < area.x1 && sy >= area.y0 && sy < area.y1;
                    if (inside || f.clamp) {
                        sx = std::clamp(sx, area.x0, area.x1 - 1), sy = std::clamp(sy, area.y0, area.y1 - 1);
                        c = Straight(in.At(sx, sy));
                    } else {
                        c = fallback;
                    }
                    for (int k = 0; k < 4; ++k) sum[k] += w * c[k];
                }
            std::array<double, 4> out;
            // The bias is added after the division, in 0..255 units. Nine weights of 1 with
            // divisor 9 and bias 0 give the plain average of the straight colours.
            for (int k = 0; k < 4; ++k) out[k] = sum[k] / divisor + f.bias;
            if (f.preserveAlpha) out[3] = in.At(x, y)[3] * 255.0;
            SetStraight(layer.At(x, y), out);
        }
}

}  // namespace

// How many pixels the filters together can spread the object on a side. Reaches are added because
// a filter works on the result of the one before. Two passes of a blur of 4 reach 2 * 2 = 4, and a
// following unblurred shadow offset by (3, 3) makes it 7.
int FilterReach(const std::vector<Filter>& filters, double scale)
{
    int reach = 0;
    for (const Filter& f : filters) {
        // Both of these write only inside the box of existing content, so they don't widen it.
        if (f.kind == Filter::ColorMatrix || f.kind == Filter::Convolution) continue;
        const int passes = Passes(f.passes);
        const int blur = passes * std::max(BoxOf(Scaled(f.blurX, scale)).Reach(), BoxOf(Scaled(f.blurY, scale)).Reach());
        int dx = 0, dy = 0;
        if (f.kind != Filter::Blur && f.kind != Filter::Glow) Offset(f, scale, &dx, &dy);
        reach += blur + std::max(std::abs(dx), std::abs(dy));
    }
    return reach;
}

// Runs the filters in list order, each on the output of the last. *work is a budget the caller can
// carry across calls: a filter that would exceed it ends the run, leaving the earlier results in
// layer. A 100 by 100 layer with a three-pass blur costs 10,000 * (4 + 6) = 100,000.
void ApplyFilters(Pixels& layer, const std::vector<Filter>& filters, double scale, long long* work)
{
    const long long pixels = static_cast<long long>(layer.width) * layer.height;
    for (const Filter& f : filters) {
        const long long steps = f.kind == Filter::Convolution ? f.matrixX * f.matrixY
                                : f.kind == Filter::ColorMatrix ? 1
                                                                : 4 + 2 * Passes(f.passes);
        if (pixels * steps > *work) return;
        *work -= pixels * steps;
        switch (f.kind) {
        case Filter::Blur: {
            Plane all(layer.width, layer.height, 4);
            // The pixels are lent to a four-channel plane and moved back afterwards, without
            // copying. Blurring premultiplied values keeps the black of transparent pixels from
            // darkening the edges.
            all.v = std::move(layer.p);
            BlurPlane(all, Scaled(f.blurX, scale), Scaled(f.blurY, scale), f.passes);
            layer.p = std::move(all.v);
            break;
        }
        case Filter::DropShadow:
        case Filter::Glow:
        case Filter::GradientGlow:
            Shadow(layer, f, scale);
            break;
        case Filter::Bevel:
        case Filter::GradientBevel:
            Bevel(layer, f, scale);
            break;
        case Filter::ColorMatrix:
            ColourMatrix(layer, f);
            break;
        case Filter::Convolution:
            Convolution(layer, f);
            break;
        default:
            break;
        }
    }
}

// Multiplies and then adds, on straight 0..255 values: red 200 with multiplier 0.5 and addend 20
// becomes 120.
void ApplyCxForm(Pixels& layer, const SwfCxForm& cx)
{
    for (size_t i = 0; i < layer.p.size(); i += 4) {
        float* s = &layer.p[i];
        // A transparent pixel can become visible only through a positive alpha addend, so without
        // one it is skipped.
        if (s[3] <= 0 && cx.aa <= 0) continue;
        const auto c = Straight(s);
        SetStraight(s, {c[0] * cx.rm + cx.ra, c[1] * cx.gm + cx.ga, c[2] * cx.bm + cx.ba, c[3] * cx.am + cx.aa});
    }
}

// src is premultiplied floats, while backdrop and the result are packed ARGB with straight colour.
// grouped matters only to the alpha and erase modes.
uint32_t BlendPixel(const float* src, uint32_t backdrop, uint8_t mode, bool grouped)
{
    const double sa = std::clamp(double(src[3]), 0.0, 1.0);
    // Nothing of the layer here: the backdrop as it is (nothing where it has no alpha).
    if (sa == 0 && mode != BlendAlpha && mode != BlendErase) return backdrop >> 24 ? backdrop : 0;
    const double da = (backdrop >> 24) / 255.0;
    double d[3], s[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = ((backdrop >> (16 - 8 * k)) & 0xFF) / 255.0;
        // Undoes the premultiplication, since the blend formulas need straight colour. The clamp
        // absorbs a channel that rounding left slightly above its alpha.
        s[k] = sa > 0 ? std::clamp(src[k] / sa, 0.0, 1.0) : 0.0;
    }
    if (mode == BlendAlpha || mode == BlendErase) {
        // Outside a group these two modes leave the backdrop alone. Within one they change only
        // its alpha and keep its colour bits: erasing an opaque backdrop with layer alpha 0.25
        // leaves 0.75, stored as 191.
        if (!grouped) return backdrop;
        const double a = mode == BlendAlpha ? da * sa : da * (1 - sa);
        return (static_cast<uint32_t>(std::lround(a * 255)) << 24) | (backdrop & 0xFFFFFF);
    }
    // b is the backdrop's channel and c the layer's. Overlay and hard light share a formula but
    // choose the branch by b and c respectively; modes not listed give the layer's colour, the
    // normal blend.
    auto mix = [&](double b, double c) {
        switch (mode) {
        case BlendMultiply: return b * c;
        case BlendScreen: return b + c - b * c;
        case BlendLighten: return std::max(b, c);
        case BlendDarken: return std::min(b, c);
        case BlendDifference: return std::fabs(b - c);
        case BlendAdd: return std::min(1.0, b + c);
        case BlendSubtract: return std::max(0.0, b - c);
        case BlendInvert: return 1 - b;
        case BlendOverlay: return b < 0.5 ? 2 * b * c : 1 - 2 * (1 - b) * (1 - c);
        case BlendHardlight: return c < 0.5 ? 2 * b * c : 1 - 2 * (1 - b) * (1 - c);
        default: return c;
        }
    };
    const double ao = sa + da - sa * da;
    if (ao <= 0) return 0;
    uint32_t out = static_cast<uint32_t>(std::lround(ao * 255)) << 24;
    for (int k = 0; k < 3; ++k) {
        // Three shares: layer alone, backdrop alone, and the blended colour where both cover.
        // Multiply with s = 0.5 at alpha 0.5 over an opaque d = 0.8 gives 0 + 0.4 + 0.5 * 0.4 =
        // 0.6. Dividing by ao makes the colour straight again.
        const double co = s[k] * sa * (1 - da) + d[k] * da * (1 - sa) + sa * da * mix(d[k], s[k]);
        out |= static_cast<uint32_t>(std::lround(std::clamp(co / ao, 0.0, 1.0) * 255)) << (16 - 8 * k);
    }
    return out;
}

// Crops the layer to what can show, filters it, applies the colour transform, blends it with the
// target's pixels and draws the result. The order matters: the colour transform also tints the
// shadows and glows the filters made. area gives the layer's place on the target; only its left
// and top are used.
void CompositeLayer(const gdi::Surface& layer, const RECT& area, HDC target, Gdiplus::Graphics& g,
                    const std::vector<Filter>& filters, uint8_t blend, const SwfCxForm& cx, double scale,
                    bool grouped, long long* work)
{
    // Only the object's pixels and what its filters reach from them.
    Area box{layer.Width(), layer.Height(), 0, 0};
    for (int y = 0; y < layer.Height(); ++y) {
        const uint32_t* line = layer.Line(y);
        for (int x = 0; x < layer.Width(); ++x)
            if (line[x] >> 24) {
                box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x + 1);
                box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y + 1);
            }
    }
    if (box.Empty()) return;
    const int reach = FilterReach(filters, scale);
    // Content from 10 to 20 with a reach of 7 becomes 3 to 27, cut to the layer. Effects that
    // would pass the layer's edge are cropped.
    box = {std::max(0, box.x0 - reach), std::max(0, box.y0 - reach), std::min(layer.Width(), box.x1 + reach),
           std::min(layer.Height(), box.y1 + reach)};
    Pixels px(box.x1 - box.x0, box.y1 - box.y0);
    for (int y = 0; y < px.height; ++y) {
        const uint32_t* line = layer.Line(box.y0 + y) + box.x0;
        for (int x = 0; x < px.width; ++x) {
            const uint32_t c = line[x];
            const float a = float(c >> 24) / 255.0f;
            float* s = px.At(x, y);
            // The surface holds straight colour, and the filters work on premultiplied floats.
            s[0] = float((c >> 16) & 0xFF) / 255.0f * a;
            s[1] = float((c >> 8) & 0xFF) / 255.0f * a;
            s[2] = float(c & 0xFF) / 255.0f * a;
            s[3] = a;
        }
    }
    ApplyFilters(px, filters, scale, work);
    // The identity transform is skipped, which spares a needless trip through straight colour and
    // back.
    if (cx.rm != 1 || cx.gm != 1 || cx.bm != 1 || cx.am != 1 || cx.ra || cx.ga || cx.ba || cx.aa) ApplyCxForm(px, cx);

    // Blended with what the target holds when its pixels can be read; else laid over it.
    gdi::DeviceContext* dc = gdi::DcOf(target);
    // Stays null when the target has no readable surface; the blend mode then falls back to
    // normal.
    gdi::Surface* back = dc ? dc->Target() : nullptr;
    const POINT org = dc ? dc->Current().viewportOrg : POINT{0, 0};
    const int left = area.left + box.x0, top = area.top + box.y0;
    auto out = gdi::Surface::Create(px.width, px.height, false);
    if (!out) return;
    for (int y = 0; y < px.height; ++y) {
        uint32_t* line = out->Line(y);
        // Reading the surface directly needs the viewport origin added by hand; the draw below is
        // given left and top without it.
        const int by = top + y + org.y;
        const bool row = back && by >= 0 && by < back->Height();
        for (int x = 0; x < px.width; ++x) {
            const int bx = left + x + org.x;
            // Places off the target read as transparent, so the loop can cover a box that hangs
            // over its edge.
            const uint32_t under = row && bx >= 0 && bx < back->Width() ? back->Line(by)[bx] : 0;
            line[x] = BlendPixel(px.At(x, y), under, back ? blend : uint8_t(BlendNormal), grouped);
        }
    }
    Gdiplus::Bitmap image(out);
    const Gdiplus::CompositingMode mode = g.GetCompositingMode();
    const Gdiplus::InterpolationMode interpolation = g.GetInterpolationMode();
    g.ResetTransform();
    // With a readable target the image already contains the backdrop, so it must replace the
    // pixels; drawing it over them would count the backdrop twice. Otherwise the image holds the
    // layer alone and is laid over.
    g.SetCompositingMode(back ? Gdiplus::CompositingModeSourceCopy : Gdiplus::CompositingModeSourceOver);
    // The image is drawn at its own size, so nearest neighbour carries the pixels over without
    // smoothing.
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.DrawImage(&image, Gdiplus::Rect(left, top, px.width, px.height), 0, 0, px.width, px.height, Gdiplus::UnitPixel);
    // The two modes are restored for the caller, but the transform stays reset.
    g.SetCompositingMode(mode);
    g.SetInterpolationMode(interpolation);
}

}  // namespace flash
