// flash.display.BitmapData of version 8 movies, and the clip methods that show bitmaps
// (attachBitmap, beginBitmapFill). A bitmap's pixels are taken from the work's memory
// budget before they are made and given back when it is disposed or collected; every
// operation charges the running script for the pixels it goes through.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/flash/avm_vm.h"
#include "platform/picture/plbudget.h"
#include "platform/win/largepages.h"

namespace flash::avm {

namespace {
namespace bitmapdata {

constexpr int kMaxSide = 2880;
constexpr long kPixelsPerStep = 16;  // pixels one step of a script's budget pays for

// The pixels (straight 0xAARRGGBB, as the renderer draws them) with their budget share;
// what shows them (an attached bitmap, a fill) keeps them alive.
struct Store {
    Bitmap bitmap;
    std::shared_ptr<void> share;
};

struct State : NativeData {
    std::shared_ptr<Store> store;  // null when invalid or disposed
    bool transparent = true;
};

State* StateOf(const Value& v)
{
    return v.IsObject() ? dynamic_cast<State*>(v.o->data.get()) : nullptr;
}

// The pixels of a usable BitmapData, or null.
Bitmap* PixelsOf(const Value& v, State** state = nullptr)
{
    State* s = StateOf(v);
    if (state) *state = s;
    return s && s->store ? &s->store->bitmap : nullptr;
}

void Charge(Vm& vm, double pixels)
{
    if (pixels > 0) vm.Spend(static_cast<long>(std::min(pixels, 1e12) / kPixelsPerStep) + 1);
}

// A colour as BitmapData keeps it: kept premultiplied by its alpha (so what little alpha
// leaves of a channel is lost), opaque in a bitmap without transparency.
uint32_t Keep(uint32_t argb, bool transparent)
{
    if (!transparent) return argb | 0xFF000000u;
    const uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    uint32_t out = a << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (argb >> shift) & 0xFF;
        const uint32_t premultiplied = (c * a + 127) / 255;
        out |= std::min<uint32_t>(255, premultiplied * 255 / a) << shift;
    }
    return out;
}

uint32_t Colour(Vm& vm, const Value& v)
{
    return ToUint32(vm.ToNumber(v));
}

// An integer pixel coordinate; false for NaN and infinities.
bool Coordinate(Vm& vm, const Value& v, long long* out)
{
    const double d = vm.ToNumber(v);
    if (!std::isfinite(d)) return false;
    *out = static_cast<long long>(std::trunc(std::max(-1e12, std::min(d, 1e12))));
    return true;
}

double Number(Vm& vm, Object* o, const char* name, double otherwise)
{
    const double d = vm.ToNumber(vm.Get(o, name));
    return std::isfinite(d) ? d : otherwise;
}

// A Rectangle's pixels within the bitmap: x0, y0, x1, y1 (x1, y1 past the last).
struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    double Pixels() const { return Empty() ? 0 : double(x1 - x0) * double(y1 - y0); }
};

bool RectOf(Vm& vm, const Value& v, double r[4])
{
    if (!v.IsObject()) return false;
    const char* names[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        r[i] = vm.ToNumber(vm.Get(v.o, names[i]));
        if (!std::isfinite(r[i])) return false;
    }
    return true;
}

Area Clamp(const Bitmap& b, double x, double y, double w, double h)
{
    auto at = [](double v, int limit) { return static_cast<int>(std::max(0.0, std::min(std::floor(v), double(limit)))); };
    return {at(x, b.width), at(y, b.height), at(x + w, b.width), at(y + h, b.height)};
}

Value MakeRect(Vm& vm, double x, double y, double w, double h)
{
    Object* geom = vm.FlashPackage("geom", false);
    const Value ctor = geom ? vm.Get(geom, "Rectangle") : Value();
    std::vector<Value> args{Value::Num(x), Value::Num(y), Value::Num(w), Value::Num(h)};
    return vm.Construct(ctor, args);
}

// Pixels of the colour for a bitmap of that size out of the work's budget; null when it has
// no room (or the size is not one a bitmap may have). Pixels in fresh memory are mapped at
// once, in large pages where the system gives them: a fault for every 4 KiB of them costs
// 3-4 ms a MiB here, ten times what mapping them so and writing them does.
std::shared_ptr<Store> NewStore(Vm& vm, double width, double height, uint32_t fill = 0)
{
    if (!(width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide)) return nullptr;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    Charge(vm, double(pixels));
    const size_t bytes = pixels * sizeof(uint32_t);
    std::shared_ptr<void> share = PLPictureBudget::Take(vm.host().PictureBudget(), static_cast<long long>(bytes), 0);
    // The heap does not see these bytes: the next chance to collect looks for bitmaps gone.
    vm.heap().Hurry();
    if (!share) return nullptr;
    auto store = std::make_shared<Store>();
    store->bitmap.width = w, store->bitmap.height = h;
    store->bitmap.live = true;
    store->bitmap.pixels.reserve(pixels);
    if (bytes >= largepages::kPopulateBytes) largepages::Advise(store->bitmap.pixels.data(), bytes);
    largepages::Populate(store->bitmap.pixels.data(), bytes);
    store->bitmap.pixels.assign(pixels, fill);
    store->share = std::move(share);
    return store;
}

// A new BitmapData object holding store (null: an invalid one).
Value NewBitmapData(Vm& vm, std::shared_ptr<Store> store, bool transparent)
{
    Object* display = vm.FlashPackage("display", false);
    const Value ctor = display ? vm.Get(display, "BitmapData") : Value();
    const Value proto = ctor.IsObject() ? vm.Get(ctor.o, "prototype") : Value();
    Object* o = vm.NewObject(proto.IsObject() ? proto.o : nullptr);
    auto state = std::make_shared<State>();
    state->store = std::move(store);
    state->transparent = transparent;
    o->data = std::move(state);
    return Value::Obj(o);
}

// new BitmapData(width, height, transparent = true, fillColor = 0xFFFFFFFF): invalid when
// the size is not from 1 to 2880 each way, or the work's memory has no room for it.
Value Construct(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject() || self.o->kind != Object::Kind::Plain) return Value();
    auto state = std::make_shared<State>();
    state->transparent = args.size() < 3 || vm.ToBoolean(args[2]);
    const uint32_t fill = Keep(args.size() < 4 ? 0xFFFFFFFFu : Colour(vm, args[3]), state->transparent);
    state->store = NewStore(vm, vm.ToNumber(Arg(args, 0)), vm.ToNumber(Arg(args, 1)), fill);
    self.o->data = std::move(state);
    return Value();
}

Value Width(Vm&, const Value& self, std::vector<Value>&)
{
    const Bitmap* b = PixelsOf(self);
    return Value::Num(b ? b->width : -1);
}

Value Height(Vm&, const Value& self, std::vector<Value>&)
{
    const Bitmap* b = PixelsOf(self);
    return Value::Num(b ? b->height : -1);
}

Value Transparent(Vm&, const Value& self, std::vector<Value>&)
{
    State* s = StateOf(self);
    return s ? Value::Bool(s->transparent) : Value();
}

Value Rectangle(Vm& vm, const Value& self, std::vector<Value>&)
{
    const Bitmap* b = PixelsOf(self);
    return b ? MakeRect(vm, 0, 0, b->width, b->height) : Value::Num(-1);
}

// A pixel's coordinates; false for NaN and infinities.
bool PointOf(Vm& vm, std::vector<Value>& args, long long* x, long long* y)
{
    return Coordinate(vm, Arg(args, 0), x) && Coordinate(vm, Arg(args, 1), y);
}

// The pixel at (x, y) of a usable bitmap; null outside it. Taken only once the arguments
// are converted: converting them may run scripts, which may dispose of the bitmap.
uint32_t* PixelAt(Vm& vm, const Value& self, long long x, long long y, State** state = nullptr)
{
    Bitmap* b = PixelsOf(self, state);
    if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return nullptr;
    vm.Spend(1);
    return &b->pixels[static_cast<size_t>(y) * b->width + static_cast<size_t>(x)];
}

Value GetPixel(Vm& vm, const Value& self, std::vector<Value>& args)
{
    long long x, y;
    const uint32_t* p = PointOf(vm, args, &x, &y) ? PixelAt(vm, self, x, y) : nullptr;
    return Value::Num(p ? *p & 0xFFFFFF : 0);
}

// The colour with its alpha, as a signed 32-bit number.
Value GetPixel32(Vm& vm, const Value& self, std::vector<Value>& args)
{
    long long x, y;
    const uint32_t* p = PointOf(vm, args, &x, &y) ? PixelAt(vm, self, x, y) : nullptr;
    return Value::Num(p ? static_cast<int32_t>(*p) : 0);
}

// setPixel keeps the pixel's alpha.
template <bool WithAlpha>
Value SetPixel(Vm& vm, const Value& self, std::vector<Value>& args)
{
    long long x, y;
    if (!PointOf(vm, args, &x, &y)) return Value();
    const uint32_t c = Colour(vm, Arg(args, 2));
    State* s = nullptr;
    uint32_t* p = PixelAt(vm, self, x, y, &s);
    if (p) *p = Keep(WithAlpha ? c : (*p & 0xFF000000u) | (c & 0xFFFFFF), s->transparent);
    return Value();
}

Value FillRect(Vm& vm, const Value& self, std::vector<Value>& args)
{
    double r[4];
    if (!RectOf(vm, Arg(args, 0), r)) return Value();
    const uint32_t colour = Colour(vm, Arg(args, 1));
    State* s = nullptr;
    Bitmap* b = PixelsOf(self, &s);
    if (!b) return Value();
    const Area a = Clamp(*b, r[0], r[1], r[2], r[3]);
    Charge(vm, a.Pixels());
    const uint32_t c = Keep(colour, s->transparent);
    for (int y = a.y0; y < a.y1; ++y)
        std::fill_n(b->pixels.begin() + static_cast<long>(y) * b->width + a.x0, a.x1 - a.x0, c);
    return Value();
}

// The pixels of the colour at (x, y) that touch it, side by side, take the new colour.
Value FloodFill(Vm& vm, const Value& self, std::vector<Value>& args)
{
    long long x0, y0;
    if (!PointOf(vm, args, &x0, &y0)) return Value();
    const uint32_t colour = Colour(vm, Arg(args, 2));
    State* s = nullptr;
    uint32_t* start = PixelAt(vm, self, x0, y0, &s);
    if (!start) return Value();
    Bitmap& b = s->store->bitmap;
    const uint32_t from = *start, to = Keep(colour, s->transparent);
    if (from == to) return Value();
    std::vector<uint32_t> todo{static_cast<uint32_t>(start - b.pixels.data())};
    *start = to;
    long filled = 0;
    while (!todo.empty()) {
        const uint32_t i = todo.back();
        todo.pop_back();
        if (++filled % 4096 == 0) Charge(vm, 4096);
        const int x = static_cast<int>(i % b.width), y = static_cast<int>(i / b.width);
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= b.width || ny[k] >= b.height) continue;
            const uint32_t j = static_cast<uint32_t>(ny[k]) * b.width + static_cast<uint32_t>(nx[k]);
            if (b.pixels[j] != from) continue;
            b.pixels[j] = to;
            todo.push_back(j);
        }
    }
    Charge(vm, double(filled % 4096));
    return Value();
}

Value Clone(Vm& vm, const Value& self, std::vector<Value>&)
{
    State* s = nullptr;
    const Bitmap* b = PixelsOf(self, &s);
    if (!s) return Value();
    std::shared_ptr<Store> copy = b ? NewStore(vm, b->width, b->height) : nullptr;
    if (copy) copy->bitmap.pixels = b->pixels;
    return NewBitmapData(vm, std::move(copy), s->transparent);
}

// The pixels go, and with them their share of the budget; what shows them shows nothing.
Value Dispose(Vm&, const Value& self, std::vector<Value>&)
{
    State* s = StateOf(self);
    if (!s || !s->store) return Value();
    Store& store = *s->store;
    store.bitmap.width = store.bitmap.height = 0;
    std::vector<uint32_t>().swap(store.bitmap.pixels);
    store.share.reset();
    s->store.reset();
    return Value();
}

// A point's whole pixels; (0, 0) for what is not one.
void WholePoint(Vm& vm, const Value& v, double* x, double* y)
{
    *x = v.IsObject() ? std::floor(Number(vm, v.o, "x", 0)) : 0;
    *y = v.IsObject() ? std::floor(Number(vm, v.o, "y", 0)) : 0;
}

// copyPixels(source, sourceRect, destPoint, alphaBitmap, alphaPoint, mergeAlpha = false).
// The alpha bitmap's alpha (at alphaPoint, over the source rectangle) scales the source's;
// mergeAlpha blends the source over the pixels, else they take the source's as they are.
Value CopyPixels(Vm& vm, const Value& self, std::vector<Value>& args)
{
    double r[4], dx, dy, ax, ay;
    if (!RectOf(vm, Arg(args, 1), r) || !Arg(args, 2).IsObject()) return Value();
    WholePoint(vm, Arg(args, 2), &dx, &dy);
    WholePoint(vm, Arg(args, 4), &ax, &ay);
    const bool merge = vm.ToBoolean(Arg(args, 5));
    State *s = nullptr, *from = nullptr, *alphaState = nullptr;
    Bitmap* b = PixelsOf(self, &s);
    const Bitmap* src = PixelsOf(Arg(args, 0), &from);
    const Bitmap* alpha = PixelsOf(Arg(args, 3), &alphaState);
    if (!b || !src) return Value();
    // The source rectangle within the source, then its place within the target.
    const Area a = Clamp(*src, r[0], r[1], r[2], r[3]);
    const double sx = std::floor(r[0]), sy = std::floor(r[1]);
    const double ox = dx - sx, oy = dy - sy;  // source to target
    const Area t = Clamp(*b, a.x0 + ox, a.y0 + oy, a.x1 - a.x0, a.y1 - a.y0);
    if (t.Empty()) return Value();
    Charge(vm, t.Pixels());
    // Rows copied through a buffer: the source may be the target.
    std::vector<uint32_t> row(static_cast<size_t>(t.x1 - t.x0));
    for (int y = t.y0; y < t.y1; ++y) {
        const int syy = static_cast<int>(y - oy);
        const uint32_t* in = src->pixels.data() + static_cast<size_t>(syy) * src->width + static_cast<long>(t.x0 - ox);
        std::copy(in, in + row.size(), row.begin());
        uint32_t* out = b->pixels.data() + static_cast<size_t>(y) * b->width + t.x0;
        for (size_t i = 0; i < row.size(); ++i) {
            uint32_t c = from->transparent ? row[i] : row[i] | 0xFF000000u;
            if (alpha) {
                const double px = double(t.x0 + long(i)) - ox - sx + ax, py = double(syy) - sy + ay;
                uint32_t k = 0;
                if (px >= 0 && py >= 0 && px < alpha->width && py < alpha->height)
                    k = alphaState->transparent ? alpha->pixels[static_cast<size_t>(py) * alpha->width + static_cast<size_t>(px)] >> 24 : 255;
                c = (c & 0xFFFFFF) | (((c >> 24) * k + 127) / 255) << 24;
            }
            if (merge) {
                // The source over what is there.
                const uint32_t sa = c >> 24, da = out[i] >> 24;
                const uint32_t oa = sa + (da * (255 - sa) + 127) / 255;
                uint32_t blended = oa << 24;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const uint32_t sc = (c >> shift) & 0xFF, dc = (out[i] >> shift) & 0xFF;
                    const uint32_t v = oa ? (sc * sa * 255 + dc * da * (255 - sa) + oa * 127) / (oa * 255) : 0;
                    blended |= std::min<uint32_t>(v, 255) << shift;
                }
                c = blended;
            }
            out[i] = Keep(c, s->transparent);
        }
    }
    return Value();
}

SwfMatrix MatrixOf(Vm& vm, const Value& v)
{
    SwfMatrix m;
    if (!v.IsObject()) return m;
    auto bounded = [](double d) { return std::max(-1e6, std::min(d, 1e6)); };
    m.a = bounded(Number(vm, v.o, "a", 1)), m.b = bounded(Number(vm, v.o, "b", 0));
    m.c = bounded(Number(vm, v.o, "c", 0)), m.d = bounded(Number(vm, v.o, "d", 1));
    m.tx = bounded(Number(vm, v.o, "tx", 0)), m.ty = bounded(Number(vm, v.o, "ty", 0));
    return m;
}

SwfCxForm ColourTransformOf(Vm& vm, const Value& v)
{
    SwfCxForm cx;
    if (!v.IsObject()) return cx;
    auto mult = [&](const char* name) { return std::max(-1e4, std::min(Number(vm, v.o, name, 1), 1e4)); };
    auto add = [&](const char* name) {
        return static_cast<int>(std::lround(std::max(-512.0, std::min(Number(vm, v.o, name, 0), 512.0))));
    };
    cx.rm = mult("redMultiplier"), cx.gm = mult("greenMultiplier"), cx.bm = mult("blueMultiplier");
    cx.am = mult("alphaMultiplier");
    cx.ra = add("redOffset"), cx.ga = add("greenOffset"), cx.ba = add("blueOffset"), cx.aa = add("alphaOffset");
    return cx;
}

// draw(source, matrix, colorTransform, blendMode, clipRect, smooth): a clip (as in its own
// space) or a BitmapData drawn onto the pixels by the player's renderer; the blend mode
// is not used.
Value Draw(Vm& vm, const Value& self, std::vector<Value>& args)
{
    const SwfMatrix m = MatrixOf(vm, Arg(args, 1));
    const SwfCxForm cx = ColourTransformOf(vm, Arg(args, 2));
    double r[4];
    const bool clipped = RectOf(vm, Arg(args, 4), r);
    const bool smooth = vm.ToBoolean(Arg(args, 5));
    State* s = nullptr;
    Bitmap* b = PixelsOf(self, &s);
    if (!b) return Value();
    const Value source = Arg(args, 0);
    const Bitmap* bitmap = PixelsOf(source);
    Object* clip = bitmap ? nullptr : vm.ClipOf(source);
    if (!bitmap && !clip) return Value();
    int area[4];
    if (clipped) {
        const Area a = Clamp(*b, r[0], r[1], r[2], r[3]);
        if (a.Empty()) return Value();
        area[0] = a.x0, area[1] = a.y0, area[2] = a.x1 - a.x0, area[3] = a.y1 - a.y0;
    }
    Charge(vm, double(b->width) * b->height);
    if (bitmap) Charge(vm, double(bitmap->width) * bitmap->height);
    if (!vm.host().DrawIntoBitmap(b, clip, bitmap, m, cx, clipped ? area : nullptr, smooth)) return Value();
    for (uint32_t& p : b->pixels) p = Keep(p, s->transparent);
    return Value();
}

// BitmapData.loadBitmap(linkageId): a copy of the bitmap the movie exports under that name.
Value LoadBitmap(Vm& vm, const Value&, std::vector<Value>& args)
{
    std::shared_ptr<const Bitmap> exported = vm.host().ExportedBitmap(vm.ToString(Arg(args, 0)));
    if (!exported || exported->width <= 0 || exported->height <= 0) return Value();
    std::shared_ptr<Store> store = NewStore(vm, exported->width, exported->height);
    if (!store) return NewBitmapData(vm, nullptr, true);
    bool transparent = false;
    for (uint32_t p : exported->pixels) transparent = transparent || (p >> 24) != 255;
    for (size_t i = 0; i < store->bitmap.pixels.size() && i < exported->pixels.size(); ++i)
        store->bitmap.pixels[i] = Keep(exported->pixels[i], transparent);
    return NewBitmapData(vm, std::move(store), transparent);
}

// getColorBoundsRect(mask, color, findColor = true): the bounds of the pixels whose colour
// under the mask is (or, findColor false, is not) the colour given.
Value GetColorBoundsRect(Vm& vm, const Value& self, std::vector<Value>& args)
{
    const uint32_t mask = Colour(vm, Arg(args, 0)), colour = Colour(vm, Arg(args, 1)) & mask;
    const bool find = args.size() < 3 || vm.ToBoolean(args[2]);
    const Bitmap* b = PixelsOf(self);
    if (!b) return Value();
    Charge(vm, double(b->width) * b->height);
    int x0 = b->width, y0 = b->height, x1 = -1, y1 = -1;
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            const bool same = (b->pixels[static_cast<size_t>(y) * b->width + x] & mask) == colour;
            if (same != find) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    if (x1 < 0) return MakeRect(vm, 0, 0, 0, 0);
    return MakeRect(vm, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// colorTransform(rect, colorTransform) on the pixels in the rectangle.
Value ApplyColourTransform(Vm& vm, const Value& self, std::vector<Value>& args)
{
    double r[4];
    if (!RectOf(vm, Arg(args, 0), r)) return Value();
    const SwfCxForm cx = ColourTransformOf(vm, Arg(args, 1));
    State* s = nullptr;
    Bitmap* b = PixelsOf(self, &s);
    if (!b) return Value();
    const Area a = Clamp(*b, r[0], r[1], r[2], r[3]);
    Charge(vm, a.Pixels());
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) {
            uint32_t& p = b->pixels[static_cast<size_t>(y) * b->width + x];
            p = Keep(cx.Apply(p), s->transparent);
        }
    return Value();
}

// noise(randomSeed, low = 0, high = 255, channelOptions = 7, grayScale = false): each pixel's
// chosen channels (1 red, 2 green, 4 blue, 8 alpha) random from low to high, the others 0
// (alpha 255); gray scale gives red, green and blue one value.
Value Noise(Vm& vm, const Value& self, std::vector<Value>& args)
{
    const uint32_t seed = ToUint32(vm.ToNumber(Arg(args, 0)));
    auto level = [&](size_t i, double otherwise) {
        const double d = args.size() > i ? vm.ToNumber(args[i]) : otherwise;
        return static_cast<uint32_t>(std::isfinite(d) ? std::max(0.0, std::min(d, 255.0)) : otherwise);
    };
    uint32_t low = level(1, 0), high = level(2, 255);
    if (high < low) std::swap(low, high);
    const uint32_t channels = args.size() > 3 ? ToUint32(vm.ToNumber(args[3])) : 7;
    const bool gray = vm.ToBoolean(Arg(args, 4));
    State* s = nullptr;
    Bitmap* b = PixelsOf(self, &s);
    if (!b) return Value();
    Charge(vm, double(b->width) * b->height);
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
    auto next = [&]() {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return low + static_cast<uint32_t>((state >> 32) % (high - low + 1));
    };
    for (uint32_t& p : b->pixels) {
        uint32_t c = 0;
        if (gray) {
            const uint32_t v = next();
            c = (v << 16) | (v << 8) | v;
        } else {
            if (channels & 1) c |= next() << 16;
            if (channels & 2) c |= next() << 8;
            if (channels & 4) c |= next();
        }
        c |= ((channels & 8) ? next() : 255u) << 24;
        p = Keep(c, s->transparent);
    }
    return Value();
}

// threshold(source, sourceRect, destPoint, operation, threshold, color = 0, mask = 0xFFFFFFFF,
// copySource = false): the source's pixels that pass the test under the mask take the
// colour here, the others the source's when copySource; the count of those that passed.
Value Threshold(Vm& vm, const Value& self, std::vector<Value>& args)
{
    double r[4], px, py;
    if (!RectOf(vm, Arg(args, 1), r) || !Arg(args, 2).IsObject()) return Value::Num(0);
    WholePoint(vm, Arg(args, 2), &px, &py);
    const std::string op = vm.ToString(Arg(args, 3));
    const uint32_t mask = args.size() > 6 ? Colour(vm, args[6]) : 0xFFFFFFFFu;
    const uint32_t limit = Colour(vm, Arg(args, 4)) & mask, colour = Colour(vm, Arg(args, 5));
    const bool copy = vm.ToBoolean(Arg(args, 7));
    State *s = nullptr, *from = nullptr;
    Bitmap* b = PixelsOf(self, &s);
    const Bitmap* src = PixelsOf(Arg(args, 0), &from);
    if (!b || !src) return Value::Num(0);
    const uint32_t kept = Keep(colour, s->transparent);
    auto passes = [&](uint32_t v) {
        if (op == "<") return v < limit;
        if (op == "<=") return v <= limit;
        if (op == ">") return v > limit;
        if (op == ">=") return v >= limit;
        if (op == "==") return v == limit;
        if (op == "!=") return v != limit;
        return false;
    };
    const Area a = Clamp(*src, r[0], r[1], r[2], r[3]);
    const double ox = px - std::floor(r[0]), oy = py - std::floor(r[1]);
    const Area t = Clamp(*b, a.x0 + ox, a.y0 + oy, a.x1 - a.x0, a.y1 - a.y0);
    Charge(vm, t.Pixels());
    std::vector<uint32_t> row(t.Empty() ? 0 : static_cast<size_t>(t.x1 - t.x0));
    double count = 0;
    for (int y = t.y0; y < t.y1; ++y) {
        const uint32_t* in = src->pixels.data() + static_cast<size_t>(y - oy) * src->width + static_cast<long>(t.x0 - ox);
        std::copy(in, in + row.size(), row.begin());
        uint32_t* out = b->pixels.data() + static_cast<size_t>(y) * b->width + t.x0;
        for (size_t i = 0; i < row.size(); ++i) {
            const uint32_t v = from->transparent ? row[i] : row[i] | 0xFF000000u;
            if (passes(v & mask)) {
                out[i] = kept;
                ++count;
            } else if (copy) {
                out[i] = Keep(v, s->transparent);
            }
        }
    }
    return Value::Num(count);
}

// ---- the clip's methods

Object* ClipSelf(const Value& self)
{
    return self.IsObject() && self.o->kind == Object::Kind::Clip ? self.o : nullptr;
}

std::shared_ptr<const Bitmap> Shown(const Value& v)
{
    State* s = StateOf(v);
    if (!s || !s->store) return nullptr;
    return std::shared_ptr<const Bitmap>(s->store, &s->store->bitmap);
}

// attachBitmap(bitmap, depth, pixelSnapping, smoothing): the bitmap shown live at the depth.
Value AttachBitmap(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* clip = ClipSelf(self);
    std::shared_ptr<const Bitmap> bitmap = Shown(Arg(args, 0));
    const double depth = vm.ToNumber(Arg(args, 1));
    if (!clip || !bitmap || !std::isfinite(depth)) return Value();
    vm.host().AttachBitmap(clip, std::move(bitmap), static_cast<int>(std::max(-1e9, std::min(depth, 1e9))),
                           vm.ToBoolean(Arg(args, 3)));
    return Value();
}

// beginBitmapFill(bitmap, matrix, repeat = true, smoothing = false).
Value BeginBitmapFill(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* clip = ClipSelf(self);
    if (!clip) return Value();
    std::shared_ptr<const Bitmap> bitmap = Shown(Arg(args, 0));
    if (!bitmap) {
        vm.host().Draw(clip, 2, nullptr, 0);
        return Value();
    }
    const SwfMatrix m = MatrixOf(vm, Arg(args, 1));
    const double matrix[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    const bool repeat = args.size() < 3 || vm.ToBoolean(args[2]);
    vm.host().BeginBitmapFill(clip, std::move(bitmap), matrix, repeat, vm.ToBoolean(Arg(args, 3)));
    return Value();
}

void FillProto(Vm& vm, Object* proto)
{
    const std::pair<const char*, NativeFn> methods[] = {
        {"getPixel", GetPixel}, {"getPixel32", GetPixel32}, {"setPixel", SetPixel<false>},
        {"setPixel32", SetPixel<true>}, {"fillRect", FillRect}, {"floodFill", FloodFill}, {"clone", Clone},
        {"dispose", Dispose}, {"copyPixels", CopyPixels}, {"draw", Draw}, {"getColorBoundsRect", GetColorBoundsRect},
        {"colorTransform", ApplyColourTransform}, {"noise", Noise}, {"threshold", Threshold}};
    for (const auto& [name, fn] : methods) vm.Method(proto, name, fn);
    const std::pair<const char*, NativeFn> accessors[] = {
        {"width", Width}, {"height", Height}, {"transparent", Transparent}, {"rectangle", Rectangle}};
    for (const auto& [name, fn] : accessors) vm.Accessor(proto, name, fn);
}

}  // namespace bitmapdata
}  // namespace

void FillDisplayPackage(Vm& vm, Object* display)
{
    Object* proto = vm.NewObject();
    Object* ctor = vm.NewFunction(bitmapdata::Construct, "BitmapData");
    ctor->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
    proto->Put(vm.Key("constructor"), "constructor", Value::Obj(ctor), DontEnum);
    display->Put(vm.Key("BitmapData"), "BitmapData", Value::Obj(ctor), DontEnum);
    vm.Defer(ctor, [](Vm& vm, Object* o) { vm.Method(o, "loadBitmap", bitmapdata::LoadBitmap); });
    vm.Defer(proto, bitmapdata::FillProto);
}

void FillClipBitmap(Vm& vm, Object* clipProto)
{
    if (vm.version() < 8) return;
    for (const auto& [name, fn] : {std::pair<const char*, NativeFn>{"attachBitmap", bitmapdata::AttachBitmap},
                                   {"beginBitmapFill", bitmapdata::BeginBitmapFill}}) {
        vm.Method(clipProto, name, fn);
        clipProto->Find(vm.Key(name))->flags |= SinceVersion8;
    }
}

}  // namespace flash::avm
