// Shapes to GDI+ paths, fill and line styles to GDI+ brushes and pens.
#include "platform/flash/swfrender.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <QBrush>
#include <QImage>

#include "platform/flash/swffield.h"
#include "platform/flash/swffilter.h"
#include "platform/flash/swframp.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/surface.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/gdiplus/paintspace.h"

namespace flash {

namespace {

using Gdiplus::GraphicsPath;
using Gdiplus::PointF;

// Components keep their order; the doubles narrow to float here, so products of matrices are
// formed in SwfMatrix first and converted last.
Gdiplus::Matrix ToGdip(const SwfMatrix& m)
{
    return Gdiplus::Matrix(static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
                           static_cast<float>(m.d), static_cast<float>(m.tx), static_cast<float>(m.ty));
}

QTransform ToQt(const SwfMatrix& m) { return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty); }

// A brush Qt paints directly: gradients with the movie's spread and focal point, and
// bitmap fills, in shape coordinates.
class QtBrush : public Gdiplus::Brush {
public:
    QtBrush(Gdiplus::BrushType type, QBrush brush) : Brush(type), brush_(std::move(brush)) {}
    Brush* Clone() const override { return new QtBrush(*this); }
    // The paint space is ignored, so whatever places the pattern must already be in the brush's
    // own transform.
    QBrush ToQt(const Gdiplus::detail::PaintSpace&) const override { return brush_; }
    void Describe(gdi::DrawCall* call) const override { call->values.push_back({"brush.type", double(type_)}); }

private:
    QBrush brush_;
};

// The control point cx, cy means something when curve is set; for a straight segment it is carried
// along unused.
struct Segment {
    int32_t x0, y0, cx, cy, x1, y1;
    bool curve;
};

void AddSegment(GraphicsPath& path, const Segment& s)
{
    PointF p0(float(s.x0), float(s.y0)), p1(float(s.x1), float(s.y1));
    if (!s.curve) {
        path.AddLine(p0, p1);
        return;
    }
    // The quadratic as the cubic it is.
    float cx = float(s.cx), cy = float(s.cy);
    // Each cubic control point lies two thirds of the way from an end to the quadratic's control
    // point. From (0,0) through (30,60) to (60,0) they come out as (20,40) and (40,40).
    PointF c1(p0.X + 2.0f / 3 * (cx - p0.X), p0.Y + 2.0f / 3 * (cy - p0.Y));
    PointF c2(p1.X + 2.0f / 3 * (cx - p1.X), p1.Y + 2.0f / 3 * (cy - p1.Y));
    path.AddBezier(p0, c1, c2, p1);
}

// The edges that bound one fill style, joined into closed figures. The fill is even-odd,
// so a segment its edges run twice (either way) leaves every pixel on the side it was:
// such pairs go (a path that runs an edge twice is simplified first, at a cost that grows
// far faster than its edges), and what is left is joined end to end whichever way each runs.
GraphicsPath FillPath(const Shape& shape, int32_t fill)
{
    std::vector<Segment> segs;
    for (const auto& e : shape.edges) {
        // With the same fill on both sides the edge bounds nothing, so it must not become part of
        // an outline.
        if (e.fill0 == fill && e.fill1 == fill) continue;
        if (e.fill1 == fill) segs.push_back({e.x0, e.y0, e.cx, e.cy, e.x1, e.y1, e.curve});
        // Edges that carry the style as fill0 are taken backwards, so that the fill lies on the
        // same side of each segment collected.
        if (e.fill0 == fill) segs.push_back({e.x1, e.y1, e.cx, e.cy, e.x0, e.y0, e.curve});
    }
    // A key that is equal for both directions: (0,0) to (10,0) and (10,0) to (0,0) give the same
    // tuple. The control point counts for curves and is zeroed for straight segments, where
    // leftover values would keep equal ones apart.
    auto undirected = [&](size_t i) {
        const Segment& g = segs[i];
        const auto a = std::make_pair(g.x0, g.y0), b = std::make_pair(g.x1, g.y1);
        return std::make_tuple(std::min(a, b), std::max(a, b), g.curve, g.curve ? g.cx : 0, g.curve ? g.cy : 0);
    };
    std::map<decltype(undirected(0)), size_t> runs;  // segment to its first index, while run an odd number of times
    std::vector<bool> used(segs.size(), false);
    for (size_t i = 0; i < segs.size(); ++i) {
        // A second run cancels the first and removes the key, so a third starts afresh. If
        // segments 4, 7 and 9 are equal, 4 and 7 are dropped and 9 is kept: an odd number of runs
        // leaves one, an even number none.
        auto [it, first] = runs.try_emplace(undirected(i), i);
        if (first) continue;
        used[i] = used[it->second] = true;
        runs.erase(it);
    }
    // Each remaining segment is entered under both its ends, so the walk below can pick it up from
    // either one.
    std::multimap<std::pair<int32_t, int32_t>, size_t> byEnd;
    for (size_t i = 0; i < segs.size(); ++i) {
        if (used[i]) continue;
        byEnd.emplace(std::make_pair(segs[i].x0, segs[i].y0), i);
        byEnd.emplace(std::make_pair(segs[i].x1, segs[i].y1), i);
    }
    // Marks a segment as drawn and removes both its entries, so the walk can't return to it.
    // Entries are matched by index because other segments may share the point. A curve that ends
    // where it began has two entries under one point; the range is looked up again for each end,
    // so both go.
    auto take = [&](size_t i) {
        used[i] = true;
        for (const auto& end : {std::make_pair(segs[i].x0, segs[i].y0), std::make_pair(segs[i].x1, segs[i].y1)}) {
            const auto range = byEnd.equal_range(end);
            const auto at = std::find_if(range.first, range.second, [&](const auto& kv) { return kv.second == i; });
            if (at != range.second) byEnd.erase(at);
        }
    };
    GraphicsPath path(Gdiplus::FillModeAlternate);
    // Each pass starts a figure at the lowest segment not yet drawn and follows shared end points
    // until no segment is left at the current one. A point where several outlines touch may be
    // passed more than once in a figure, which even-odd filling allows.
    for (size_t first = 0; first < segs.size(); ++first) {
        if (used[first]) continue;
        path.StartFigure();
        Segment cur = segs[first];
        take(first);
        for (;;) {
            AddSegment(path, cur);
            auto next = byEnd.find({cur.x1, cur.y1});
            if (next == byEnd.end()) break;
            const size_t n = next->second;
            const std::pair<int32_t, int32_t> at = next->first;  // take drops the entry
            take(n);
            cur = segs[n];
            // The segment was found by its far end, so it is turned round to start where the last
            // one stopped. The control point serves both directions and stays.
            if (cur.x0 != at.first || cur.y0 != at.second) {
                std::swap(cur.x0, cur.x1);
                std::swap(cur.y0, cur.y1);
            }
        }
        path.CloseFigure();
    }
    return path;
}

// The edges drawn with one line style, consecutive edges in one figure.
std::unique_ptr<GraphicsPath> LinePath(const Shape& shape, int32_t line)
{
    auto path = std::make_unique<GraphicsPath>();
    bool open = false;
    int32_t lx = 0, ly = 0;
    for (const auto& e : shape.edges) {
        // An edge of another style ends the figure, even if the next edge of this style starts at
        // the point where the last one stopped.
        if (e.line != line) {
            open = false;
            continue;
        }
        // Without a new figure here, the path would join the last end point to this start with a
        // line the shape doesn't have.
        if (!open || e.x0 != lx || e.y0 != ly) path->StartFigure();
        AddSegment(*path, {e.x0, e.y0, e.cx, e.cy, e.x1, e.y1, e.curve});
        open = true, lx = e.x1, ly = e.y1;
    }
    return path;
}

}  // namespace

// A shape's outlines, made once and kept by the renderer; the fills ready to be filled.
struct ShapePaths {
    // Indexed like the shape's fill styles. A style without edges still has its empty path, so the
    // numbers stay in step; the drawing code skips those by their point count.
    std::vector<Gdiplus::PreparedPath> fills;
    // Indexed like the shape's line styles, again with empty paths for styles no edge uses.
    std::vector<std::unique_ptr<GraphicsPath>> lines;
};

namespace {

// True when the transform changes nothing: factors exactly 1 and nothing added. Pixels can then be
// copied as they are and the image shared between draws.
bool Plain(const SwfCxForm& cx)
{
    return cx.rm == 1 && cx.gm == 1 && cx.bm == 1 && cx.am == 1 && !cx.ra && !cx.ga && !cx.ba && !cx.aa;
}

// Makes a copy in its own memory, so the image stays good when the bitmap changes or goes. The
// bitmap must hold width times height pixels, row after row with no padding.
QImage ToImage(const Bitmap& b, const SwfCxForm& cx)
{
    QImage img(b.width, b.height, QImage::Format_ARGB32);
    bool plain = Plain(cx);
    for (int y = 0; y < b.height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        const uint32_t* src = b.pixels.data() + static_cast<size_t>(y) * b.width;
        for (int x = 0; x < b.width; ++x) line[x] = plain ? src[x] : cx.Apply(src[x]);
    }
    return img;
}

}  // namespace

// The state behind a renderer. Begin makes g and End drops it, and most drawing methods return at
// once while it is null. The caches for shapes, images and field layouts outlive a drawing. While
// a layer is open, g, clips, hdc and area describe the layer, and the values they replaced wait in
// the last entry of layers.
struct Renderer::Impl {
    std::unique_ptr<Gdiplus::Graphics> g;
    // Keyed by address: Forget has to be called before a shape is changed or its address is used
    // for another, or the old outlines would be drawn.
    std::unordered_map<const Shape*, std::shared_ptr<const ShapePaths>> cache;
    // The clip in force before each PushClip, the innermost last.
    std::vector<std::unique_ptr<Gdiplus::Region>> clips;
    HDC hdc = nullptr;  // what g draws into, over area
    RECT area{};
    // Layers being drawn, each with what drawing goes back to when it ends.
    struct Layer {
        // The surface, dc and area belong to the layer itself; the members after them hold the
        // suspended state of whatever lies beneath it.
        std::shared_ptr<gdi::Surface> surface;
        HDC dc = nullptr;
        RECT area{};
        std::unique_ptr<Gdiplus::Graphics> g;
        std::vector<std::unique_ptr<Gdiplus::Region>> clips;
        HDC hdc = nullptr;
        RECT outer{};
    };
    std::vector<Layer> layers;
    // Set anew by Begin and handed by pointer to the compositing of each layer, so all layers of a
    // drawing share one allowance.
    long long filterWork = 0;   // what filters may still take in this drawing
    long long layerPixels = 0;  // what layers may still take
    // Keyed by address and not refreshed, so a bitmap whose pixels change has to be marked live,
    // which keeps it out of here.
    std::unordered_map<const Bitmap*, QImage> images;  // without a colour transform
    FieldLayouts layouts;
    const std::map<uint16_t, const Character*>* redefined = nullptr;
    const Movie* redefinedOf = nullptr;
    bool smoothBitmaps = true;

    // Device-face text as outlines ready to fill, kept by all that makes them (face, style,
    // size, place and characters) for every movie the thread draws: a field shows the same
    // text frame after frame, movies on a page show the same texts, and making the outlines
    // costs more than filling them.
    static const Gdiplus::PreparedPath& DeviceTextPath(const FieldLayout::DeviceText& text)
    {
        // Kept while they hold at most this many points in all (a few long fields' worth, 33
        // bytes a point with the Qt outline: 9 MB); a text of more than a quarter of that is
        // made for its draw alone.
        constexpr size_t kMostKeptPoints = size_t(1) << 18;
        thread_local std::unordered_map<std::string, std::unique_ptr<Gdiplus::PreparedPath>> deviceTexts;
        thread_local size_t deviceTextPoints = 0;
        // Holds the last text too long to keep. Since the next call frees it, and may also clear
        // the kept texts, a returned reference should be used before this method is called again.
        thread_local std::unique_ptr<Gdiplus::PreparedPath> unkept;
        unkept.reset();
        const int style = (text.style.bold ? Gdiplus::FontStyleBold : 0) | (text.style.italic ? Gdiplus::FontStyleItalic : 0);
        std::string key;
        auto add = [&key](const void* bytes, size_t n) { key.append(static_cast<const char*>(bytes), n); };
        const double numbers[] = {double(style), double(text.style.size), text.x, text.y};
        add(numbers, sizeof numbers);
        // The length of the face goes in before its characters; otherwise face "ab" with text "c"
        // and face "a" with text "bc" would have the same key.
        const size_t faceLength = text.style.face.size();
        add(&faceLength, sizeof faceLength);
        add(text.style.face.data(), faceLength * sizeof(char16_t));
        add(text.text.data(), text.text.size() * sizeof(char16_t));
        const auto found = deviceTexts.find(key);
        if (found != deviceTexts.end()) return *found->second;
        // Tested before adding, and then everything goes at once. As a kept text has at most 65536
        // points, the total can pass the limit of 262144 by that much, to 327680 at most.
        if (deviceTextPoints > kMostKeptPoints) {
            deviceTexts.clear();
            deviceTextPoints = 0;
        }
        GraphicsPath outline;
        const auto family = DeviceFamily(text.style.face);
        outline.AddString(reinterpret_cast<const WCHAR*>(text.text.c_str()), static_cast<INT>(text.text.size()),
                          family.get(), style, float(text.style.size), Gdiplus::PointF(float(text.x), float(text.y)),
                          Gdiplus::StringFormat::GenericTypographic());
        // The extra one makes texts without any outline, such as spaces, count as well; otherwise
        // they could pile up without ever reaching the limit. The count is taken before the
        // outline is moved away.
        const size_t points = static_cast<size_t>(outline.GetPointCount()) + 1;
        auto path = std::make_unique<Gdiplus::PreparedPath>(std::move(outline));
        if (points > kMostKeptPoints / 4) {
            unkept = std::move(path);
            return *unkept;
        }
        deviceTextPoints += points;
        return *deviceTexts.emplace(std::move(key), std::move(path)).first->second;
    }

    // Finds a character by id, a redefinition before the movie's own, and gives null when neither
    // has it. Redefinitions apply to the one movie they were set for, because ids in another movie
    // mean other characters.
    const Character* Lookup(const Movie& movie, uint16_t id) const
    {
        if (redefined && &movie == redefinedOf) {
            auto it = redefined->find(id);
            if (it != redefined->end()) return it->second;
        }
        auto it = movie.characters.find(id);
        return it == movie.characters.end() ? nullptr : &it->second;
    }

    QImage Image(const Bitmap& b, const SwfCxForm& cx)
    {
        // A colour transform can differ from draw to draw and a live bitmap's pixels can change,
        // so for these the image is made afresh each time.
        if (!Plain(cx) || b.live) return ToImage(b, cx);
        auto it = images.find(&b);
        if (it == images.end()) it = images.emplace(&b, ToImage(b, cx)).first;
        return it->second;
    }

    // Two steps: first this renderer's map by address, which is quick, then the thread's store by
    // contents, which has to build a key from all edges. The shared pointer kept here holds the
    // outlines even after that store is cleared.
    const ShapePaths& Paths(const Shape& s)
    {
        auto it = cache.find(&s);
        if (it == cache.end()) it = cache.emplace(&s, SharedPaths(s)).first;
        return *it->second;
    }

    // A shape's outlines, kept by its edges and its styles' counts (all they are made of) for
    // every renderer of the thread: the movies of a page are often one movie played many
    // times, each player draws with a renderer of its own, and a page's players are made
    // again at each visit.
    static std::shared_ptr<const ShapePaths> SharedPaths(const Shape& s)
    {
        // Kept while they come from at most this many edges in all (a few hundred bytes of
        // outline an edge); a shape of more than a quarter of that is made for its renderer alone.
        constexpr size_t kMostKeptEdges = size_t(1) << 15;
        thread_local std::unordered_map<std::string, std::shared_ptr<const ShapePaths>> kept;
        thread_local size_t keptEdges = 0;
        std::string key;
        // The limit for one shape is 32768 / 4 = 8192 edges. A larger one skips the key
        // altogether, so no time goes into building and comparing it.
        const bool keep = s.edges.size() <= kMostKeptEdges / 4;
        if (keep) {
            key.reserve(2 * sizeof(size_t) + s.edges.size() * 10 * sizeof(int32_t));
            // The counts belong in the key because they set the lengths of fills and lines, which
            // the drawing code indexes by style. The styles' colours and matrices can stay out:
            // brushes and pens are made from the shape itself at each draw.
            const size_t counts[] = {s.fills.size(), s.lines.size()};
            key.append(reinterpret_cast<const char*>(counts), sizeof counts);
            for (const ShapeEdge& e : s.edges) {
                // Ten values of fixed size for an edge, 40 bytes, so keys can't run together. The
                // curve flag is written as 0 or 1 to give equal edges equal bytes.
                const int32_t values[] = {e.x0, e.y0, e.cx, e.cy, e.x1, e.y1, e.curve ? 1 : 0, e.fill0, e.fill1, e.line};
                key.append(reinterpret_cast<const char*>(values), sizeof values);
            }
            const auto found = kept.find(key);
            if (found != kept.end()) return found->second;
        }
        auto p = std::make_shared<ShapePaths>();
        for (size_t i = 0; i < s.fills.size(); ++i) p->fills.emplace_back(FillPath(s, static_cast<int32_t>(i)));
        for (size_t i = 0; i < s.lines.size(); ++i) p->lines.push_back(LinePath(s, static_cast<int32_t>(i)));
        if (!keep) return p;
        // Cleared before the limit is passed, not after: with 30000 edges kept, a shape of 3000
        // empties the store and is then the one entry in it. Renderers that already hold outlines
        // keep them through their shared pointers.
        if (keptEdges + s.edges.size() > kMostKeptEdges) {
            kept.clear();
            keptEdges = 0;
        }
        keptEdges += s.edges.size();
        kept.emplace(std::move(key), p);
        return p;
    }

    // Makes the brush for one fill style with the colour transform already worked in. Null means
    // there is nothing to paint with, and callers then skip that fill or line.
    std::unique_ptr<Gdiplus::Brush> MakeBrush(const FillStyle& f, const SwfCxForm& cx, const Movie& movie)
    {
        switch (f.kind) {
        case FillStyle::Solid:
            return std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(cx.Apply(f.argb)));
        case FillStyle::Linear:
        case FillStyle::Radial:
        case FillStyle::Focal:
            return MakeRampBrush(f, cx);
        default: {
            // A bitmap held by the style itself goes before one named by id; the movie is searched
            // when the style has none.
            const Character* c = f.bitmap ? nullptr : Lookup(movie, f.bitmapId);
            if (!f.bitmap && (!c || c->kind != Character::BitmapKind)) return nullptr;
            const Bitmap& b = f.bitmap ? *f.bitmap : *c->bitmap;
            if (b.width == 0 || b.height == 0) return nullptr;
            QBrush brush(Image(b, cx));
            // Maps bitmap pixels to shape coordinates; the Graphics transform then takes both
            // outline and pattern to the view.
            brush.setTransform(ToQt(f.matrix));
            return std::make_unique<QtBrush>(Gdiplus::BrushTypeTextureFill, brush);
        }
        }
    }
};

Renderer::Renderer() : d_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
Renderer::~Renderer() = default;

// Both pointers are kept, not copied, so the map and its characters must live as long as they are
// set here. A null map turns redefinitions off.
void Renderer::SetRedefined(const std::map<uint16_t, const Character*>* redefined, const Movie* of)
{
    d_->redefined = redefined;
    d_->redefinedOf = of;
}

// Starts a drawing in device coordinates, clipped to bounds, and renews the allowances for filters
// and layers. Pair it with End, which also closes layers left open.
bool Renderer::Begin(HDC hdc, const RECT& bounds, bool antialias)
{
    d_->g = std::make_unique<Gdiplus::Graphics>(hdc);
    d_->g->SetSmoothingMode(antialias ? Gdiplus::SmoothingModeAntiAlias : Gdiplus::SmoothingModeNone);
    d_->g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);  // pixel centres at halves, as the movie counts them
    d_->g->SetClip(Gdiplus::Rect(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top));
    d_->clips.clear();
    d_->hdc = hdc;
    d_->area = bounds;
    d_->filterWork = kMaxFilterWork;
    d_->layerPixels = kMaxLayerPixelsPerDraw;
    return true;
}

void Renderer::SetBitmapSmoothing(bool smooth) { d_->smoothBitmaps = smooth; }

void Renderer::End()
{
    while (!d_->layers.empty()) EndLayer({}, BlendNormal, SwfCxForm(), 1);
    // This and the next line come after the layers are closed, because closing a layer draws it
    // through the Graphics beneath.
    d_->clips.clear();
    d_->g.reset();
}

// Redirects drawing to a new surface until EndLayer. On false nothing has been redirected, so the
// caller must not call EndLayer for it: that would close the layer outside. The area grows by
// reach on each side, so filters have room beyond the edges: 0 to 100 with a reach of 10 becomes
// -10 to 110, 120 pixels wide.
bool Renderer::BeginLayer(int reach)
{
    if (!d_->g || d_->layers.size() >= kMaxLayers) return false;
    const RECT& o = d_->area;
    const RECT a{o.left - reach, o.top - reach, o.right + reach, o.bottom + reach};
    const long long w = a.right - a.left, h = a.bottom - a.top;
    if (w <= 0 || h <= 0 || w * h > kMaxLayerPixels || w * h > d_->layerPixels) return false;
    // Charged for the whole drawing and not given back by EndLayer, so it bounds the sum of all
    // layers made, not those open at one time.
    d_->layerPixels -= w * h;
    auto surface = gdi::Surface::Create(int(w), int(h), false);
    if (!surface) return false;
    Impl::Layer layer;
    layer.surface = surface;
    layer.dc = gdi::CreateSurfaceDC(surface);
    // Shifts the origin so the layer takes the same coordinates as the target beneath. With an
    // area starting at -10, pixel -10 falls in column 0 of the surface, and callers need not
    // change their matrices.
    SetViewportOrgEx(layer.dc, -a.left, -a.top, nullptr);
    layer.area = a;
    layer.g = std::move(d_->g);
    layer.clips = std::move(d_->clips);
    layer.hdc = d_->hdc;
    layer.outer = d_->area;
    d_->g = std::make_unique<Gdiplus::Graphics>(layer.dc);
    d_->g->SetSmoothingMode(layer.g->GetSmoothingMode());
    d_->g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // The layer starts with no saved clips, so a PopClip inside it can't undo one made outside.
    // Those stay in the layer's record until EndLayer.
    d_->clips.clear();
    d_->hdc = layer.dc;
    d_->area = a;
    d_->layers.push_back(std::move(layer));
    return true;
}

// Closes the innermost layer and puts it onto what lies beneath. Without an open layer it does
// nothing.
void Renderer::EndLayer(const std::vector<Filter>& filters, uint8_t blend, const SwfCxForm& cx, double scale)
{
    if (d_->layers.empty()) return;
    Impl::Layer layer = std::move(d_->layers.back());
    d_->layers.pop_back();
    // The outer state comes back before compositing, as that is where the result goes. This
    // assignment also destroys the layer's own Graphics, which has to happen before its DC is
    // deleted below.
    d_->g = std::move(layer.g);
    d_->clips = std::move(layer.clips);
    d_->hdc = layer.hdc;
    d_->area = layer.outer;
    // The record is already off the stack, so the test on layers tells whether the destination is
    // itself a layer.
    CompositeLayer(*layer.surface, layer.area, d_->hdc, *d_->g, filters, blend, cx, scale, !d_->layers.empty(),
                   &d_->filterWork);
    DeleteDC(layer.dc);
}

// Fills bounds, in device coordinates, with an opaque colour: the alpha given is overridden, so
// 0x00123456 paints as 0xFF123456. Call it between Begin and End, since it uses the Graphics
// without a check.
void Renderer::Clear(const RECT& bounds, uint32_t argb)
{
    Gdiplus::SolidBrush brush{Gdiplus::Color(argb | 0xFF000000u)};
    d_->g->ResetTransform();
    d_->g->FillRectangle(&brush, Gdiplus::Rect(bounds.left, bounds.top, bounds.right - bounds.left,
                                               bounds.bottom - bounds.top));
}

// Paints the fills in style order, then the lines over them. The paths are shared and stay in
// shape coordinates; the matrix goes to the Graphics instead.
void Renderer::DrawShape(const Shape& shape, const SwfMatrix& m, const SwfCxForm& cx, const Movie& movie)
{
    if (!d_->g) return;
    const ShapePaths& p = d_->Paths(shape);
    Gdiplus::Matrix gm = ToGdip(m);
    d_->g->SetTransform(&gm);
    for (size_t i = 0; i < shape.fills.size(); ++i) {
        // Skipped before the brush is made, which may mean converting a whole bitmap.
        if (p.fills[i].Path().GetPointCount() == 0) continue;
        const FillStyle& f = shape.fills[i];
        auto brush = d_->MakeBrush(f, cx, movie);
        if (!brush) continue;
        // Gradients are painted pixel for pixel.
        bool hard = f.kind == FillStyle::RepeatingBitmapHard || f.kind == FillStyle::ClippedBitmapHard ||
                    f.kind == FillStyle::Linear || f.kind == FillStyle::Radial || f.kind == FillStyle::Focal;
        d_->g->SetInterpolationMode(hard || !d_->smoothBitmaps ? Gdiplus::InterpolationModeNearestNeighbor
                                         : Gdiplus::InterpolationModeBilinear);
        d_->g->FillPath(brush.get(), p.fills[i]);
    }
    // Lines keep at least a pixel's width, as hairlines do.
    double scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    for (size_t i = 0; i < shape.lines.size(); ++i) {
        if (p.lines[i]->GetPointCount() == 0) continue;
        const LineStyle& l = shape.lines[i];
        // One pixel measures 1 / scale in shape units. At a scale of 0.05 that is 20, so a line of
        // width 5 is drawn 20 wide and one of 40 keeps its width. A matrix that flattens
        // everything has scale 0 and falls back to 20.
        float width = static_cast<float>(std::max<double>(l.width, scale > 0 ? 1.0 / scale : 20.0));
        std::unique_ptr<GraphicsPath> unscaled;
        SwfMatrix axes, fillSpace;  // where the line is drawn; what maps its fill there
        if (l.noHScale || l.noVScale) {
            // Drawn where a unit is a twip of the view along the axes whose scaling the line
            // ignores, and the drawing's own scale along the others.
            axes.a = l.noHScale ? 1.0 / 20 : std::hypot(m.a, m.b);
            axes.d = l.noVScale ? 1.0 / 20 : std::hypot(m.c, m.d);
            // The scales are inverted next, so an axis squeezed to nothing can't be drawn this
            // way.
            if (axes.a <= 0 || axes.d <= 0) continue;
            SwfMatrix into;
            into.a = 1 / axes.a, into.d = 1 / axes.d;
            // Takes the shape into the space of axes; axes afterwards brings it to where m alone
            // would have put it. The outline lands in the same place and just the pen is scaled
            // differently. With both scalings ignored, a width of 40 gives 40 / 20 = 2 pixels
            // whatever m is.
            fillSpace = into * m;
            // A copy, because the outlines are shared with other draws and renderers.
            unscaled.reset(p.lines[i]->Clone());
            Gdiplus::Matrix im = ToGdip(fillSpace);
            unscaled->Transform(&im);
            // The same minimum of one pixel, measured along the axis with the smaller scale, so
            // the line doesn't get thinner than that in either direction.
            width = static_cast<float>(std::max(double(l.width), 1 / std::min(axes.a, axes.d)));
        }
        std::unique_ptr<Gdiplus::Brush> brush;
        if (l.hasFill) {
            FillStyle fill = l.fill;
            // The outline may have moved to another space, and the pattern has to move with it.
            // For ordinary lines fillSpace still has its default value.
            fill.matrix = fillSpace * fill.matrix;
            brush = d_->MakeBrush(fill, cx, movie);
        } else {
            brush = std::make_unique<Gdiplus::SolidBrush>(cx.Apply(l.argb));
        }
        if (!brush) continue;
        Gdiplus::Pen pen(brush.get(), width);
        auto cap = [](uint8_t c) {
            return c == 1 ? Gdiplus::LineCapFlat : c == 2 ? Gdiplus::LineCapSquare : Gdiplus::LineCapRound;
        };
        pen.SetStartCap(cap(l.startCap));
        pen.SetEndCap(cap(l.endCap));
        pen.SetLineJoin(l.join == 1 ? Gdiplus::LineJoinBevel : l.join == 2 ? Gdiplus::LineJoinMiter
                                                                           : Gdiplus::LineJoinRound);
        // Limits below 1 are raised to 1, the least a miter join can have.
        if (l.join == 2) pen.SetMiterLimit(static_cast<float>(std::max(1.0, l.miterLimit)));
        if (unscaled) {
            Gdiplus::Matrix am = ToGdip(axes);
            d_->g->SetTransform(&am);
            d_->g->DrawPath(&pen, unscaled.get());
            // The next line style may be an ordinary one and expects the shape's matrix.
            d_->g->SetTransform(&gm);
        } else {
            d_->g->DrawPath(&pen, p.lines[i].get());
        }
    }
}

void Renderer::DrawBitmap(const Bitmap& bitmap, const SwfMatrix& m, const SwfCxForm& cx, bool smooth)
{
    if (!d_->g || bitmap.width == 0 || bitmap.height == 0) return;
    // A bitmap placed by itself covers its pixels, one twip each scaled by 20.
    SwfMatrix px = m;
    // The translation is left alone, as it is already in the outer coordinates. With m.a = 1 the
    // second pixel starts 20 units to the right of the first.
    px.a *= 20, px.b *= 20, px.c *= 20, px.d *= 20;
    Gdiplus::Matrix gm = ToGdip(px);
    d_->g->SetTransform(&gm);
    QtBrush brush(Gdiplus::BrushTypeTextureFill, QBrush(d_->Image(bitmap, cx)));
    d_->g->SetInterpolationMode(smooth && d_->smoothBitmaps ? Gdiplus::InterpolationModeBilinear
                                                            : Gdiplus::InterpolationModeNearestNeighbor);
    d_->g->FillRectangle(&brush, Gdiplus::RectF(0, 0, float(bitmap.width), float(bitmap.height)));
}

// Copies the picture into a new surface at each call, with no cache, and stretches it over width
// by height pixels of 20 units each: 320 by 240 covers 6400 by 4800. The picture's own size may
// differ from these.
void Renderer::DrawVideo(const Bitmap& picture, int width, int height, bool smoothing, const SwfMatrix& m,
                         const SwfCxForm& cx)
{
    if (!d_->g || picture.width == 0 || picture.height == 0 || width <= 0 || height <= 0) return;
    auto surface = gdi::Surface::Create(picture.width, picture.height, false);
    if (!surface) return;
    const bool plain = Plain(cx);
    for (int y = 0; y < picture.height; ++y) {
        uint32_t* line = surface->Line(y);
        const uint32_t* src = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x) line[x] = plain ? src[x] : cx.Apply(src[x]);
    }
    Gdiplus::Bitmap image(surface);
    Gdiplus::Matrix gm = ToGdip(m);
    d_->g->SetTransform(&gm);
    d_->g->SetInterpolationMode(smoothing && d_->smoothBitmaps ? Gdiplus::InterpolationModeBilinear
                                          : Gdiplus::InterpolationModeNearestNeighbor);
    d_->g->DrawImage(&image, Gdiplus::RectF(0, 0, width * 20.0f, height * 20.0f), 0, 0, float(picture.width),
                     float(picture.height), Gdiplus::UnitPixel, nullptr);
    d_->g->SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
}

namespace {

// Draws black glyphs in the colour given.
SwfCxForm Colour(uint32_t argb)
{
    SwfCxForm c;
    // With all factors at 0 the glyph's own colour drops out and the added parts are the result:
    // 0x80FF0000 adds 255 to red and 128 to alpha.
    c.rm = c.gm = c.bm = c.am = 0;
    c.ra = (argb >> 16) & 0xFF, c.ga = (argb >> 8) & 0xFF, c.ba = argb & 0xFF, c.aa = argb >> 24;
    return c;
}

// Null when the id is absent or belongs to something other than a font. The font stays the
// movie's.
const Font* FindFont(const Movie& movie, uint16_t id)
{
    auto it = movie.characters.find(id);
    return it == movie.characters.end() || it->second.kind != Character::FontKind ? nullptr : it->second.font.get();
}

}  // namespace

SwfMatrix GlyphPlace(const Font& font, double height, double x, double y)
{
    SwfMatrix p;
    // Glyph outlines are in units of the em, so a height of 240 with 1024 units to the em scales
    // them by 0.234375.
    p.a = p.d = height / font.emUnits;
    p.tx = x, p.ty = y;
    return p;
}

// Draws each glyph as a shape, its place built from the running x and the run's y. The edge budget
// is the caller's and is reduced here, so several texts can share one; the pointer must not be
// null.
void Renderer::DrawText(const Text& text, const SwfMatrix& m, const SwfCxForm& cx, const Movie& movie,
                        size_t* edgeBudget)
{
    const SwfMatrix tm = m * text.matrix;
    for (const auto& run : text.runs) {
        const Font* font = FindFont(movie, run.fontId);
        if (!font) continue;
        // The right-hand factor applies first: the glyph takes the run's colour, and cx then
        // changes that colour.
        const SwfCxForm colour = cx * Colour(run.argb);
        double x = run.x;
        for (const auto& g : run.glyphs) {
            if (g.index < font->glyphs.size()) {
                const Shape& glyph = font->glyphs[g.index];
                // A glyph that doesn't fit ends the whole text. With 100 left, a glyph of 60 edges
                // is drawn and leaves 40, and a second of 60 stops it.
                if (glyph.edges.size() > *edgeBudget) return;
                *edgeBudget -= glyph.edges.size();
                DrawShape(glyph, tm * GlyphPlace(*font, run.height, x, run.y), colour, movie);
            }
            // Advances even for an index the font doesn't have, so the glyphs after it keep their
            // places.
            x += g.advance;
        }
    }
}

void Renderer::DrawEditText(const EditText& edit, const SwfMatrix& m, const SwfCxForm& cx, const Movie& movie,
                            size_t* edgeBudget)
{
    if (!d_->g) return;
    const SwfRect& b = edit.bounds;
    if (b.xmax <= b.xmin || b.ymax <= b.ymin) return;
    Gdiplus::Matrix gm = ToGdip(m);
    d_->g->SetTransform(&gm);
    const double scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    // The size of one device pixel in the field's units, used for the frame and passed on to the
    // layout.
    const float pixel = float(scale > 0 ? 1.0 / scale : 20.0);
    const Gdiplus::RectF box(float(b.xmin), float(b.ymin), float(b.xmax - b.xmin), float(b.ymax - b.ymin));
    // The background, and a one-pixel frame whose right and bottom sides lie on the pixels
    // at the bounds' right and bottom edges.
    if (edit.background) {
        Gdiplus::SolidBrush fill{Gdiplus::Color(cx.Apply(0xFF000000 | edit.backgroundColor))};
        d_->g->FillRectangle(&fill, Gdiplus::RectF(box.X, box.Y, box.Width + pixel, box.Height + pixel));
    }
    if (edit.border) {
        Gdiplus::Pen frame(Gdiplus::Color(cx.Apply(0xFF000000 | edit.borderColor)), pixel);
        // The pen is centred on its line, so the rectangle moves in by half a pixel: the left side
        // then covers xmin to xmin + pixel and the right side xmax to xmax + pixel. The background
        // above is a pixel larger each way to reach under it.
        d_->g->DrawRectangle(&frame, Gdiplus::RectF(box.X + pixel / 2, box.Y + pixel / 2, box.Width, box.Height));
    }
    const FieldLayout& layout = d_->layouts.Of(edit, movie, pixel);
    // The text stays inside the field.
    auto saved = std::make_unique<Gdiplus::Region>();
    d_->g->GetClip(saved.get());
    GraphicsPath inside;
    inside.AddRectangle(box);
    // Intersecting keeps masks already in force; replacing the clip would let the text show
    // outside them.
    d_->g->SetClip(&inside, Gdiplus::CombineModeIntersect);
    for (const auto& glyph : layout.glyphs) {
        const Shape& shape = glyph.font->glyphs[glyph.index];
        // Leaves just the loop, not the method, because the clip set above still has to be undone
        // at the end.
        if (shape.edges.size() > *edgeBudget) break;
        *edgeBudget -= shape.edges.size();
        DrawShape(shape, m * GlyphPlace(*glyph.font, glyph.size, glyph.x, glyph.y), cx * Colour(glyph.argb), movie);
    }
    // DrawShape leaves the matrix of the last glyph behind, while device text and rules are placed
    // in the field's coordinates.
    d_->g->SetTransform(&gm);
    for (const auto& text : layout.texts) {
        Gdiplus::SolidBrush brush{Gdiplus::Color(cx.Apply(text.style.argb))};
        d_->g->FillPath(&brush, Impl::DeviceTextPath(text));
    }
    for (const auto& rule : layout.rules) {
        Gdiplus::SolidBrush brush{Gdiplus::Color(cx.Apply(rule.argb))};
        d_->g->FillRectangle(&brush, Gdiplus::RectF(float(rule.x0), float(rule.y0), float(rule.x1 - rule.x0),
                                                    float(rule.y1 - rule.y0)));
    }
    d_->g->ResetTransform();
    d_->g->SetClip(saved.get(), Gdiplus::CombineModeReplace);
}

// Makes a field's device text outlines ahead of its first draw. They go to the calling thread's
// store, so this helps when called on the thread that draws. The layout is thrown away; a later
// draw finds the outlines if its own layout has the same texts, sizes and places.
void Renderer::Prepare(const EditText& edit, const Movie& movie, double pixel)
{
    if (edit.bounds.xmax <= edit.bounds.xmin || edit.bounds.ymax <= edit.bounds.ymin) return;
    FieldLayouts layouts;
    for (const auto& text : layouts.Of(edit, movie, pixel).texts) Impl::DeviceTextPath(text);
}

// Uses the same layouts as DrawEditText, so what is measured here matches what is drawn for the
// same field and pixel size.
const FieldLayout& Renderer::Layout(const EditText& edit, const Movie& movie, double pixel)
{
    return d_->layouts.Of(edit, movie, pixel);
}

// Drops this renderer's entry for the address. The thread's store can keep its copy, since a
// changed shape has a different key there.
void Renderer::Forget(const Shape& shape)
{
    d_->cache.erase(&shape);
}

void Renderer::PushClip(const std::vector<std::pair<const Shape*, SwfMatrix>>& mask)
{
    if (!d_->g) return;
    // The mask's matrices lead straight to device coordinates, so a transform left by earlier
    // drawing must not be applied on top.
    d_->g->ResetTransform();
    auto saved = std::make_unique<Gdiplus::Region>();
    d_->g->GetClip(saved.get());
    // Saved even when the mask turns out empty, so each PushClip made during a drawing has its
    // PopClip.
    d_->clips.push_back(std::move(saved));
    GraphicsPath area;
    for (const auto& [shape, m] : mask) {
        const ShapePaths& p = d_->Paths(*shape);
        Gdiplus::Matrix gm = ToGdip(m);
        for (const auto& f : p.fills) {
            if (f.Path().GetPointCount() == 0) continue;
            // The prepared path is shared, so a copy is transformed.
            std::unique_ptr<GraphicsPath> copy(f.Path().Clone());
            copy->Transform(&gm);
            area.AddPath(copy.get(), FALSE);
        }
    }
    // Shapes in a mask add up. With the alternate mode, the part where two of them overlap would
    // count as outside and leave a hole.
    area.SetFillMode(Gdiplus::FillModeWinding);
    d_->g->SetClip(&area, Gdiplus::CombineModeIntersect);
}

void Renderer::PopClip()
{
    // An extra PopClip does nothing; clips made outside the current layer are not in this list.
    if (!d_->g || d_->clips.empty()) return;
    d_->g->ResetTransform();
    d_->g->SetClip(d_->clips.back().get(), Gdiplus::CombineModeReplace);
    d_->clips.pop_back();
}

bool Renderer::Contains(const Shape& shape, const SwfMatrix& m, double x, double y)
{
    double det = m.a * m.d - m.b * m.c;
    // Such a matrix flattens the shape to a line or a point and can't be inverted, so nothing
    // counts as hit.
    if (std::fabs(det) < 1e-12) return false;
    double dx = x - m.tx, dy = y - m.ty;
    // Takes the point back into shape coordinates, so the edges needn't be transformed. With a = d
    // = 2 and tx = 10, x = 30 becomes 2 * 20 / 4 = 10.
    double sx = (m.d * dx - m.c * dy) / det, sy = (-m.b * dx + m.a * dy) / det;
    // Crossings of a ray to the right, per fill style, curves flattened.
    std::map<int32_t, int> crossings;
    auto cross = [&](double x0, double y0, double x1, double y1, const ShapeEdge& e) {
        // One end counts as above and the other as not above, so a corner shared by two edges is
        // not counted twice as the ray passes through it. Level edges drop out too, which keeps
        // the division below from meeting zero.
        if ((y0 > sy) == (y1 > sy)) return;
        double at = x0 + (sy - y0) * (x1 - x0) / (y1 - y0);
        if (at <= sx) return;
        if (e.fill0 >= 0) ++crossings[e.fill0];
        if (e.fill1 >= 0 && e.fill1 != e.fill0) ++crossings[e.fill1];
    };
    // A stroke holds the points within half its width of its edge.
    bool stroked = false;
    auto near = [&](double x0, double y0, double x1, double y1, const ShapeEdge& e) {
        // Once a stroke has been hit, later edges must not run the test again, as its result would
        // overwrite the hit.
        if (e.line < 0 || static_cast<size_t>(e.line) >= shape.lines.size() || stroked) return;
        const double half = std::max(shape.lines[static_cast<size_t>(e.line)].width, uint16_t(1)) / 2.0;
        const double dx = x1 - x0, dy = y1 - y0, len = dx * dx + dy * dy;
        // The nearest place on the segment, from 0 at its start to 1 at its end; len is the
        // squared length, and a segment of no length uses its start. For (0,0) to (100,0) with
        // width 40, the point (50,15) gives t = 0.5 and 225 <= 400, a hit.
        const double t = len > 0 ? std::max(0.0, std::min(1.0, ((sx - x0) * dx + (sy - y0) * dy) / len)) : 0;
        const double ex = x0 + t * dx - sx, ey = y0 + t * dy - sy;
        stroked = ex * ex + ey * ey <= half * half;
    };
    for (const auto& e : shape.edges) {
        if (e.fill0 < 0 && e.fill1 < 0 && e.line < 0) continue;
        if (!e.curve) {
            cross(e.x0, e.y0, e.x1, e.y1, e);
            near(e.x0, e.y0, e.x1, e.y1, e);
            continue;
        }
        double px = e.x0, py = e.y0;
        // Eight chords stand in for the curve. At i = 8 the formula gives exactly the edge's end
        // point, so the next edge joins without a gap the ray could slip through.
        for (int i = 1; i <= 8; ++i) {
            double t = i / 8.0, u = 1 - t;
            double qx = u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1;
            double qy = u * u * e.y0 + 2 * u * t * e.cy + t * t * e.y1;
            cross(px, py, qx, qy, e);
            near(px, py, qx, qy, e);
            px = qx, py = qy;
        }
    }
    if (stroked) return true;
    // Odd crossings of a single style are enough. Styles are counted apart because each is filled
    // even-odd by itself; added together, two styles over one point could cancel out.
    for (const auto& [fill, n] : crossings)
        if (n % 2) return true;
    return false;
}

}  // namespace flash
