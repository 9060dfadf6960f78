// The SWF player's drawing: the stage into the view, layers and masks, the drawing methods
// of scripts, and bitmaps scripts attach or draw into.
#include "platform/flash/swfplayer_impl.h"

namespace flash {

namespace {

// Stage twips to view pixels, "show all".
SwfMatrix StageToViewOf(const SwfRect& f, double w, double h)
{
    // A rectangle in twips, 20 to a pixel, is fitted with the smaller of the two ratios and
    // centred. A stage of 11000 by 8000 twips is 550 by 400 pixels; in a view of 1100 by 1000, s
    // is min(2, 2.5) = 2, a twip becomes 0.1 pixel, and ty is (1000 - 800) / 2 = 100.
    double sw = (f.xmax - f.xmin) / 20.0, sh = (f.ymax - f.ymin) / 20.0;
    double s = std::min(w / sw, h / sh);
    SwfMatrix m;
    m.a = m.d = s / 20.0;
    // The frame's own corner is taken off after centring, so a stage whose xmin or ymin is not 0
    // still lands in the middle.
    m.tx = (w - sw * s) / 2 - f.xmin * m.a;
    m.ty = (h - sh * s) / 2 - f.ymin * m.d;
    return m;
}

}  // namespace

SwfMatrix Player::Impl::StageToView(double w, double h) const { return StageToViewOf(movie->frameSize, w, h); }

void Player::PrepareField(const EditText& edit, const Movie& movie, int w, int h)
{
    if (w <= 0 || h <= 0) return;
    const SwfMatrix view = StageToViewOf(movie.frameSize, w, h);
    // The root of the determinant is the pixels one twip covers, and its inverse the twips in a
    // pixel. A frame without width or height makes the scale infinite or not a number, which the
    // test below turns away.
    const double scale = std::sqrt(std::fabs(view.a * view.d - view.b * view.c));
    // The pixel as a draw has it.
    if (scale > 0 && std::isfinite(scale)) Renderer::Prepare(edit, movie, float(1.0 / scale));
}

// A level, in its own place on the stage when a script set one.
void Player::Impl::DrawLevel(TimelineState& tl, const SwfMatrix& view)
{
    const Instance* place = tl.levelPlace.get();
    if (place && !place->visible) return;
    // A level without a place of its own draws with the plain view and an unchanged colour
    // transform. The last argument bounds how deep the nested drawing may go.
    DrawList(tl, place ? view * place->matrix : view, place ? place->cxform : SwfCxForm(), kMaxNesting + 8);
}

// Draws one timeline: its scripted drawing first, beneath everything, then its instances in order
// of depth. Drawing recurses through DrawLayered, DrawInstance and DrawCharacter back to here, so
// drawMovie is set for this timeline and put back at the end for the caller's remaining
// characters.
void Player::Impl::DrawList(TimelineState& tl, const SwfMatrix& m, const SwfCxForm& cx, int budget)
{
    const Movie* outer = drawMovie;
    drawMovie = tl.movie;
    if (tl.drawing) {
        edgesDrawn += tl.drawing->edges.size();
        if (CoverShape(*tl.drawing, m) && edgesDrawn <= kMaxEdgesPerDraw) renderer.DrawShape(*tl.drawing, m, cx, *drawMovie);
    }
    // The last depth the current mask layer reaches, or -1 without one. A mask at depth 3 with
    // clipDepth 6 clips depths 4 to 6, and the first instance from depth 7 on pops it. This relies
    // on the list running in rising depth.
    int clipUntil = -1;
    for (auto& [depth, inst] : tl.list) {
        // Tested before visibility, so that a hidden instance beyond the mask's reach still ends
        // the clip.
        if (clipUntil >= 0 && depth > clipUntil) {
            renderer.PopClip();
            clipUntil = -1;
        }
        if (!inst.visible) continue;
        // An object that serves as a script's mask lends only its outline and is not drawn itself.
        if (ObjectOf(inst) && masks.count(ObjectOf(inst))) continue;
        SwfMatrix im = m * inst.matrix;
        SwfCxForm icx = cx * inst.cxform;
        if (inst.clipDepth > 0) {
            // One layer clip is held at a time: a new mask layer replaces the one before, which
            // keeps each push matched by one pop.
            if (clipUntil >= 0) renderer.PopClip();
            renderer.PushClip(Outline(inst, im, true));
            clipUntil = inst.clipDepth;
            continue;
        }
        // A clip masked by another one (or a text field) from a script: drawn inside the
        // mask's shapes.
        avm::Object* maskObject = inst.sprite ? inst.sprite->mask : nullptr;
        Instance* mask = InstanceOf(maskObject);
        SwfMatrix maskSpace;
        // The mask is placed by its own position on the stage, not by that of the clip it masks,
        // so its path starts at drawView rather than m. A mask that is off the stage leaves the
        // clip drawn unmasked.
        if (mask && OnStage(maskObject) && SpaceOf(maskObject, &maskSpace)) {
            renderer.PushClip(Outline(*mask, drawView * maskSpace, true));
            DrawLayered(inst, im, icx, budget, inst.filters.get(), inst.blend, inst.cacheAsBitmap);
            renderer.PopClip();
            continue;
        }
        DrawLayered(inst, im, icx, budget, inst.filters.get(), inst.blend, inst.cacheAsBitmap);
    }
    // A mask layer may reach past the last instance; its clip must not leak into what the caller
    // draws next.
    if (clipUntil >= 0) renderer.PopClip();
    drawMovie = outer;
}

// An object with filters, a blend mode or a cached bitmap is drawn into a layer of its
// own, which takes its colour transform and is blended onto the stage.
void Player::Impl::DrawLayered(Instance& inst, const SwfMatrix& m, const SwfCxForm& cx, int budget,
                               const std::vector<Filter>* filters, uint8_t blend, bool cache)
{
    static const std::vector<Filter> none;
    if (!filters) filters = &none;
    // The plain case goes straight to the target, with the colour transform applied on the way.
    if (filters->empty() && blend <= BlendNormal && !cache) return DrawInstance(inst, m, cx, budget);
    // Target pixels for each stage pixel, used to size the filters: a drawView of 0.1 pixel per
    // twip gives 0.1 * 20 = 2.
    const double scale = std::sqrt(std::fabs(drawView.a * drawView.d - drawView.b * drawView.c)) * 20;
    // Without a layer the object is still drawn, only without its filters and blend mode.
    if (!renderer.BeginLayer(FilterReach(*filters, scale))) return DrawInstance(inst, m, cx, budget);
    // The contents get a neutral colour transform because EndLayer applies cx to the whole layer;
    // passing it here too would apply it twice.
    DrawInstance(inst, m, SwfCxForm(), budget);
    renderer.EndLayer(*filters, blend, cx, scale);
}

// Whether a clip or text field is on the stage.
bool Player::Impl::OnStage(avm::Object* o)
{
    // A timeline that no instance holds does not count, even when it is alive.
    if (TimelineState* tl = TimelineOf(o)) return tl->instance && Alive(tl, root);
    Instance* inst = InstanceOf(o);
    return inst && inst->owner && Alive(inst->owner, root);
}

// The filled areas an instance draws, for masks and hit tests; a text field's, in a
// mask, are the glyphs of its embedded fonts.
// A clip's opaque background: its bounds filled.
void Player::Impl::DrawBackdrop(const Instance& inst, const SwfMatrix& m, const SwfCxForm& cx)
{
    SwfRect r;
    // The bounds are taken in the clip's own space, and DrawShape applies m, so the backdrop turns
    // and skews with the clip. A clip without bounds gets none.
    if (!Bounds(*inst.sprite, SwfMatrix(), &r, kMaxNesting)) return;
    auto shape = std::make_unique<Shape>();
    FillStyle fill;
    fill.argb = 0xFF000000 | inst.opaqueColour;
    shape->fills.push_back(fill);
    // The first corner is repeated at the end so that four edges close the rectangle. Each is
    // straight, with its control point on its end, and has fill 0 on one side and no line.
    const int32_t corners[5][2] = {{r.xmin, r.ymin}, {r.xmax, r.ymin}, {r.xmax, r.ymax}, {r.xmin, r.ymax}, {r.xmin, r.ymin}};
    for (int i = 0; i < 4; ++i)
        shape->edges.push_back({corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1], corners[i + 1][0],
                                corners[i + 1][1], false, -1, 0, -1});
    shape->bounds = r;
    renderer.DrawShape(*shape, m, cx, *drawMovie);
    // The shape moves into backdrops and outlives this call; moving the pointer leaves the shape's
    // address unchanged.
    backdrops.push_back(std::move(shape));
}

// Collects shapes with their matrices down the whole tree below inst. The pointers are borrowed
// from the instances, characters and fonts, so the result must be used before any of those change
// or go.
std::vector<std::pair<const Shape*, SwfMatrix>> Player::Impl::Outline(const Instance& inst, const SwfMatrix& m, bool glyphs)
{
    std::vector<std::pair<const Shape*, SwfMatrix>> out;
    if (inst.edit && glyphs) {
        const FieldLayout& layout = renderer.Layout(*inst.edit, MovieOf(inst), 20);
        for (const auto& g : layout.glyphs)
            out.push_back({&g.font->glyphs[g.index], m * GlyphPlace(*g.font, g.size, g.x, g.y)});
        return out;
    }
    if (const Shape* shape = ShapeOf(inst)) out.push_back({shape, m});
    if (inst.sprite && inst.sprite->drawing) out.push_back({inst.sprite->drawing.get(), m});
    if (inst.sprite)
        for (auto& [d, child] : inst.sprite->list) {
            // Each child adds its own matrix to the path. Children count whatever their visibility
            // or clip depth.
            auto more = Outline(child, m * child.matrix, glyphs);
            out.insert(out.end(), more.begin(), more.end());
        }
    return out;
}

void Player::Impl::DrawInstance(Instance& inst, const SwfMatrix& m, const SwfCxForm& cx, int budget)
{
    // The budget falls by one with each sprite or button entered, so nesting that is too deep ends
    // here with nothing drawn.
    if (!inst.character || budget <= 0) return;
    // An imported character's parts are the library's.
    const Movie* outer = drawMovie;
    if (inst.character->home) drawMovie = inst.character->home;
    DrawCharacter(inst, m, cx, budget);
    drawMovie = outer;
}

void Player::Impl::DrawCharacter(Instance& inst, const SwfMatrix& m, const SwfCxForm& cx, int budget)
{
    switch (inst.character->kind) {
    case Character::ShapeKind:
    case Character::MorphKind: {
        const Shape* shape = ShapeOf(inst);
        // Edges are counted before the test and never given back within a draw, so once the limit
        // is passed the later shapes are left out too. CoverShape comes first in the condition so
        // that its cost is added even then.
        edgesDrawn += shape->edges.size();
        if (CoverShape(*shape, m) && edgesDrawn <= kMaxEdgesPerDraw) renderer.DrawShape(*shape, m, cx, *drawMovie);
        break;
    }
    case Character::SpriteKind:
        if (inst.sprite && inst.opaque) DrawBackdrop(inst, m, cx);
        if (inst.sprite) DrawList(*inst.sprite, m, cx, budget - 1);
        break;
    case Character::ButtonKind: {
        // The state picks one bit of the records' masks: 1 is the resting state, 2 is over and 4
        // is down. A record with states 3 shows at rest and under the pointer, but not while
        // pressed.
        uint8_t bit = inst.buttonState == Instance::Over   ? 2
                      : inst.buttonState == Instance::Down ? 4
                                                           : 1;
        std::vector<const ButtonRecord*> recs;
        for (const auto& r : inst.character->button->records)
            if (r.states & bit) recs.push_back(&r);
        // Lower depths are drawn first; the stable sort keeps records of equal depth in the order
        // the button lists them.
        std::stable_sort(recs.begin(), recs.end(),
                         [](const ButtonRecord* x, const ButtonRecord* y) { return x->depth < y->depth; });
        for (const ButtonRecord* r : recs) {
            const Character* c = Find(drawMovie, r->characterId);
            // A button within a button is skipped, as is a record whose character is not found.
            if (!c || c->kind == Character::ButtonKind) continue;
            // The part lives for this one draw, so a sprite in a button is set up afresh each time
            // and keeps no state between draws.
            Instance part;
            part.character = c;
            part.characterId = r->characterId;
            if (c->kind == Character::SpriteKind) InitSprite(part, kMaxNesting - 1, false);
            DrawLayered(part, m * r->matrix, cx * r->cxform, budget - 1, r->filters.get(), r->blend, false);
        }
        break;
    }
    case Character::BitmapKind:
        Cover(SwfRect{0, inst.character->bitmap->width * 20, 0, inst.character->bitmap->height * 20}, m);
        renderer.DrawBitmap(*inst.character->bitmap, m, cx, inst.smooth);
        break;
    case Character::TextKind:
    case Character::EditTextKind: {
        // What remains of the edge limit, held at 0 because the unsigned subtraction would wrap.
        // The renderer lowers it as it draws glyphs, and the difference is added to edgesDrawn.
        size_t left = edgesDrawn < kMaxEdgesPerDraw ? kMaxEdgesPerDraw - edgesDrawn : 0;
        const size_t before = left;
        if (inst.character->kind == Character::TextKind)
            renderer.DrawText(*inst.character->text, m, cx, *drawMovie, &left);
        else
            renderer.DrawEditText(inst.edit ? *inst.edit : *inst.character->edit, m, cx, *drawMovie, &left);
        edgesDrawn += before - left;
        break;
    }
    case Character::VideoKind: {
        const VideoStream& v = *inst.character->video;
        const Bitmap* picture = nullptr;
        // A script's video object with an entry in videoSources shows that source's picture; any
        // other shows the movie's embedded stream at the instance's ratio. With no picture yet,
        // nothing is drawn.
        auto source = inst.ref.object ? videoSources.find(inst.ref.object) : videoSources.end();
        if (source == videoSources.end()) picture = VideoAt(inst.character->video, inst.ratio);
        else picture = NetPicture(source->second);
        if (picture) renderer.DrawVideo(*picture, v.width, v.height, v.smoothing, m, cx);
        break;
    }
    case Character::SoundKind:
        break;  // heard, not seen
    case Character::FontKind:
        break;
    }
}

// Carries out one drawing command on the clip's own shape, made when first needed. The pen, the
// start of the fill and the current style indices stay in the timeline between calls. Ops 4 and 5
// read two numbers and op 6 reads four without looking at count, so the caller must supply them.
void Player::Impl::Draw(avm::Object* clip, int op, const double* a, size_t count)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl) return;
    // The renderer has to let go of the shape before the command below changes or frees it.
    if (tl->drawing) renderer.Forget(*tl->drawing);
    auto need = [&]() -> Shape& {
        if (!tl->drawing) tl->drawing = std::make_unique<Shape>();
        return *tl->drawing;
    };
    auto colour = [](double rgb, double alpha) {
        uint32_t c = avm::ToUint32(rgb) & 0xFFFFFF;
        // Alpha comes as 0 to 100 and is rounded to 0 to 255: 40 gives 102. The order of min and
        // max also turns a NaN into 0.
        double al = std::max(0.0, std::min(alpha, 100.0));
        return (static_cast<uint32_t>(al * 2.55 + 0.5) << 24) | c;
    };
    auto edge = [&](double cx, double cy, double x, double y, bool curve) {
        Shape& s = need();
        // A full shape drops the edge and leaves the pen where it was.
        if (s.edges.size() >= kMaxEdgesPerShape) return;
        ShapeEdge e;
        // The pen is kept as a double and truncated the same way at both ends, so an edge starts
        // exactly where the previous one stopped.
        e.x0 = static_cast<int32_t>(tl->penX), e.y0 = static_cast<int32_t>(tl->penY);
        e.cx = static_cast<int32_t>(cx), e.cy = static_cast<int32_t>(cy);
        e.x1 = static_cast<int32_t>(x), e.y1 = static_cast<int32_t>(y);
        e.curve = curve;
        e.fill0 = -1, e.fill1 = tl->drawFill, e.line = tl->drawLine;
        // The bounds the drawing covers, for hit tests and sizes, grow with each edge.
        SwfRect& b = s.bounds;
        // The first edge sets the bounds, which otherwise would take in the origin. Control points
        // count as well: a quadratic curve stays within its three points, so the box may be loose
        // but never too small for the path.
        if (s.edges.empty()) b = SwfRect{e.x0, e.x0, e.y0, e.y0};
        for (auto [px, py] : {std::make_pair(e.x0, e.y0), std::make_pair(e.cx, e.cy), std::make_pair(e.x1, e.y1)}) {
            b.xmin = std::min(b.xmin, px), b.xmax = std::max(b.xmax, px);
            b.ymin = std::min(b.ymin, py), b.ymax = std::max(b.ymax, py);
        }
        s.edges.push_back(e);
        tl->penX = x, tl->penY = y;
    };
    // Joins an open contour back to the fill's start. The line style is put aside meanwhile, so
    // the closing edge is filled but not stroked.
    auto closeFill = [&]() {
        if (tl->drawFill >= 0 && (tl->penX != tl->fillX || tl->penY != tl->fillY)) {
            int line = tl->drawLine;
            tl->drawLine = -1;
            edge(tl->fillX, tl->fillY, tl->fillX, tl->fillY, false);
            tl->drawLine = line;
        }
    };
    // Script pixels to twips, held within what an int32_t can carry so that the casts in edge are
    // defined. A NaN ends up at the lower limit.
    auto twips = [](double v) { return std::max(-1e8, std::min(v * 20, 1e8)); };
    switch (op) {
    case 0:
        tl->drawing.reset();
        tl->drawFill = tl->drawLine = -1;
        tl->penX = tl->penY = 0;
        break;
    case 1: {
        if (count == 0) {
            tl->drawLine = -1;
            break;
        }
        Shape& s = need();
        // With the style table full, the line style already in use stays.
        if (s.lines.size() >= kMaxStylesPerShape) break;
        LineStyle l;
        // The width is held between 1 and 5100 twips, so a width of 0 still gives a line and the
        // value fits 16 bits.
        l.width = static_cast<uint16_t>(std::max(1.0, std::min(a[0] * 20, 5100.0)));
        l.argb = colour(count > 1 ? a[1] : 0, count > 2 ? a[2] : 100);
        // Styles are appended, never altered, because earlier edges refer to them by index.
        s.lines.push_back(l);
        tl->drawLine = static_cast<int>(s.lines.size()) - 1;
        break;
    }
    case 2: {
        // The previous fill must be closed while drawFill still names it, or the closing edge
        // would belong to the new one.
        closeFill();
        Shape& s = need();
        if (count == 0 || s.fills.size() >= kMaxStylesPerShape) {
            tl->drawFill = -1;
            break;
        }
        FillStyle f;
        f.argb = colour(a[0], count > 1 ? a[1] : 100);
        s.fills.push_back(f);
        tl->drawFill = static_cast<int>(s.fills.size()) - 1;
        // The contour starts at the pen, which is where closeFill will return to.
        tl->fillX = tl->penX, tl->fillY = tl->penY;
        break;
    }
    case 7: {
        closeFill();
        Shape& s = need();
        // Ten numbers describe the gradient and three each stop, so 13 is the least, with one
        // stop. With 16 the loop below takes two stops, at 10 and 13; an incomplete group at the
        // end is ignored.
        if (count < 13 || s.fills.size() >= kMaxStylesPerShape) {
            tl->drawFill = -1;
            break;
        }
        FillStyle f;
        f.kind = a[0] == 0 ? FillStyle::Linear : a[3] != 0 ? FillStyle::Focal : FillStyle::Radial;
        f.spread = static_cast<uint8_t>(a[1]);
        f.linearRgb = a[2] != 0;
        f.focal = a[3];
        auto bounded = [](double v, double limit) { return std::max(-limit, std::min(v, limit)); };
        f.matrix.a = bounded(a[4], 1e4), f.matrix.b = bounded(a[5], 1e4);
        f.matrix.c = bounded(a[6], 1e4), f.matrix.d = bounded(a[7], 1e4);
        f.matrix.tx = twips(a[8]), f.matrix.ty = twips(a[9]);
        for (size_t i = 10; i + 2 < count; i += 3) {
            GradientStop stop;
            stop.argb = colour(a[i], a[i + 1]);
            stop.ratio = static_cast<uint8_t>(std::max(0.0, std::min(a[i + 2], 255.0)));
            f.stops.push_back(stop);
        }
        s.fills.push_back(f);
        tl->drawFill = static_cast<int>(s.fills.size()) - 1;
        tl->fillX = tl->penX, tl->fillY = tl->penY;
        break;
    }
    case 8: {  // BeginBitmapFill's: repeat, smooth, then its matrix
        closeFill();
        Shape& s = need();
        // The bitmap cannot travel among the numbers, so it waits in fillBitmap, which is set only
        // while BeginBitmapFill runs.
        if (count < 8 || !fillBitmap || s.fills.size() >= kMaxStylesPerShape) {
            tl->drawFill = -1;
            break;
        }
        FillStyle f;
        f.kind = a[0] != 0 ? (a[1] != 0 ? FillStyle::RepeatingBitmap : FillStyle::RepeatingBitmapHard)
                           : (a[1] != 0 ? FillStyle::ClippedBitmap : FillStyle::ClippedBitmapHard);
        f.bitmap = fillBitmap;
        auto bounded = [](double v, double limit) { return std::max(-limit, std::min(v, limit)); };
        // The matrix goes from bitmap pixels to twips, hence the 20 on its scale: an unscaled
        // pixel covers 20 twips. The gradient's matrix above takes its scale as given.
        f.matrix.a = bounded(a[2], 1e4) * 20, f.matrix.b = bounded(a[3], 1e4) * 20;
        f.matrix.c = bounded(a[4], 1e4) * 20, f.matrix.d = bounded(a[5], 1e4) * 20;
        f.matrix.tx = twips(a[6]), f.matrix.ty = twips(a[7]);
        s.fills.push_back(f);
        tl->drawFill = static_cast<int>(s.fills.size()) - 1;
        tl->fillX = tl->penX, tl->fillY = tl->penY;
        break;
    }
    case 3:
        closeFill();
        tl->drawFill = -1;
        break;
    case 4:
        // A move closes the current contour but keeps the fill, so the next edges begin another
        // contour in the same style.
        closeFill();
        tl->penX = tl->fillX = twips(a[0]);
        tl->penY = tl->fillY = twips(a[1]);
        break;
    case 5:
        edge(twips(a[0]), twips(a[1]), twips(a[0]), twips(a[1]), false);
        break;
    case 6:
        edge(twips(a[0]), twips(a[1]), twips(a[2]), twips(a[3]), true);
        break;
    default:
        break;
    }
}

std::shared_ptr<PLPictureBudget> Player::Impl::PictureBudget()
{
    // A movie with its own budget shares it with the player; otherwise the player makes one at
    // first use, under the budget of the whole process, and keeps it.
    if (movie->budget) return movie->budget;
    if (!ownBudget)
        ownBudget = std::make_shared<PLPictureBudget>(static_cast<long long>(kMaxBitmapPixelsPerMovie * sizeof(uint32_t)),
                                                      PLPictureBudget::Process());
    return ownBudget;
}

std::shared_ptr<const Bitmap> Player::Impl::ExportedBitmap(const std::string& linkage)
{
    for (const auto& [exported, id] : movie->exports) {
        // Names are compared by the script machine's keys, so they match as they would in a
        // script. The first match decides: if it is not a bitmap, the result is null.
        if (vm->Key(exported) != vm->Key(linkage)) continue;
        const Character* c = Find(movie.get(), id);
        return c && c->kind == Character::BitmapKind ? c->bitmap : nullptr;
    }
    return nullptr;
}

bool Player::Impl::AttachBitmap(avm::Object* clip, std::shared_ptr<const Bitmap> bitmap, int depth, bool smooth)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl || !bitmap) return false;
    auto c = std::make_shared<Character>();
    c->kind = Character::BitmapKind;
    // The character shares the caller's bitmap rather than copying it, so pixels changed later are
    // those the instance draws.
    c->bitmap = std::const_pointer_cast<Bitmap>(std::move(bitmap));
    Instance* inst = PlaceScripted(*tl, c.get(), 0, "", depth);
    if (!inst) return false;
    // PlaceScripted was given a bare pointer to the character, so the instance must own it from
    // here on. When placing fails, the character goes with this call.
    inst->own = std::move(c);
    inst->smooth = smooth;
    return true;
}

void Player::Impl::BeginBitmapFill(avm::Object* clip, std::shared_ptr<const Bitmap> bitmap, const double* m, bool repeat,
                                   bool smooth)
{
    fillBitmap = std::move(bitmap);
    const double a[8] = {repeat ? 1.0 : 0.0, smooth ? 1.0 : 0.0, m[0], m[1], m[2], m[3], m[4], m[5]};
    Draw(clip, 8, a, 8);
    // The new fill style holds its own share of the bitmap by now, so this one is dropped and no
    // later command can pick it up.
    fillBitmap.reset();
}

void Player::Impl::Cover(const SwfRect& local, const SwfMatrix& m)
{
    // Costs are counted only while DrawIntoBitmap has set an area; drawing to the view passes
    // through here for free.
    if (!coverArea) return;
    const SwfRect r = Transform(local, m);
    // The overlap of the transformed box with the area. A box of 200 by 50 pixels at the corner of
    // a 100 by 100 area is charged for 100 * 50 = 5000 pixels.
    const double w = std::min<double>(r.xmax, coverArea->right) - std::max<double>(r.xmin, coverArea->left);
    const double h = std::min<double>(r.ymax, coverArea->bottom) - std::max<double>(r.ymin, coverArea->top);
    if (w > 0 && h > 0) drawSteps += w * h * kCoveredPixelSteps;
}

bool Player::Impl::CoverShape(const Shape& shape, const SwfMatrix& m)
{
    if (!coverArea) return true;
    Cover(shape.bounds, m);
    // Filling costs each edge for each row of pixels it crosses; m goes to pixels.
    const double rows = coverArea->bottom - coverArea->top;
    auto across = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // The height of an edge in pixels, capped at that of the area. With m.d at 0.05 and no
        // skew, 400 twips downwards cross 20 rows.
        return std::min(rows, std::abs(m.b * (x1 - x0) + m.d * (y1 - y0)));
    };
    double crossed = 0;
    // A curve is measured along its two control legs, which together rise and fall at least as
    // much as the curve itself.
    for (const ShapeEdge& e : shape.edges)
        crossed += e.curve ? across(e.x0, e.y0, e.cx, e.cy) + across(e.cx, e.cy, e.x1, e.y1)
                           : across(e.x0, e.y0, e.x1, e.y1);
    drawSteps += static_cast<double>(shape.edges.size()) * kEdgeSteps + crossed * kEdgeRowSteps;
    // The steps stay added when the shape is refused, so every later shape of the same draw is
    // refused too.
    return drawSteps <= drawAllowance;
}

bool Player::Impl::DrawIntoBitmap(Bitmap* target, avm::Object* source, const Bitmap* bitmap, const SwfMatrix& m,
                                  const SwfCxForm& cx, const int* clip, bool smooth)
{
    TimelineState* tl = TimelineOf(source);
    if (!bitmap && !tl) return false;
    // The pixels are drawn on a copy, which the work's memory has to have room for.
    const auto bytes = static_cast<long long>(target->pixels.size() * sizeof(uint32_t));
    if (!PLPictureBudget::Take(PictureBudget(), 0, bytes)) return false;
    // The bitmap's pixels are copied there and back: a script that cannot pay for that
    // stops before.
    const double copy = static_cast<double>(target->pixels.size()) * kCopiedPixelSteps;
    if (vm && vm->Running() && copy > static_cast<double>(vm->Left()))
        Charge(static_cast<size_t>(std::min(1e15, copy * kHostUnitsPerStep)));
    BitmapCanvas canvas(*target);
    if (!canvas.Dc()) return false;
    RECT area{0, 0, target->width, target->height};
    // The clip is x, y, width and height, cut to the target: {-10, 5, 30, 20} on 100 by 100 leaves
    // 0 to 20 across and 5 to 25 down. An empty result is a success with nothing to draw.
    if (clip) {
        area.left = std::max<LONG>(area.left, clip[0]), area.top = std::max<LONG>(area.top, clip[1]);
        area.right = std::min<LONG>(area.right, clip[0] + clip[2]);
        area.bottom = std::min<LONG>(area.bottom, clip[1] + clip[3]);
        if (area.right <= area.left || area.bottom <= area.top) return true;
    }
    // The source's twips to the target's pixels.
    SwfMatrix px = m;
    // Only the scale part is divided: the translation is already in target pixels.
    px.a /= 20, px.b /= 20, px.c /= 20, px.d /= 20;
    // Saved because the fields are shared with drawing to the view, and set again after End. Begin
    // may fail and return, so none of them is changed before it succeeds.
    const SwfMatrix view = drawView;
    const size_t drawn = edgesDrawn;
    const Movie* outer = drawMovie;
    if (!renderer.Begin(canvas.Dc(), area, quality != Quality::Low)) return false;
    renderer.SetBitmapSmoothing(smooth);
    edgesDrawn = 0;
    coverArea = &area;
    // The bill starts with the copying, and CoverShape weighs the total against what the script
    // has left. With no script running the allowance is in effect unlimited.
    drawSteps = copy;
    drawAllowance = vm && vm->Running() ? static_cast<double>(vm->Left()) : 1e300;
    if (bitmap) {
        Cover(SwfRect{0, bitmap->width * 20, 0, bitmap->height * 20}, px);
        renderer.DrawBitmap(*bitmap, px, cx);
    } else {
        SwfMatrix inv;
        // Masks and layer scales start from drawView, which must lead from the stage to the target
        // here. Undoing the clip's global matrix first does that: the clip's own contents then
        // come out at px again.
        drawView = Invert(GlobalMatrix(tl), &inv) ? px * inv : px;
        drawMovie = tl->movie;
        // The timeline is drawn directly, so the clip's own matrix, colour transform and filters
        // play no part; only m and cx do.
        DrawList(*tl, px, cx, kMaxNesting + 8);
    }
    renderer.End();
    drawView = view, edgesDrawn = drawn, drawMovie = outer;
    // It points at a local of this call and must not outlast it.
    coverArea = nullptr;
    // Charged once the shared state is back in place, in case the charge stops the script. The
    // target receives its pixels only afterwards. The cap keeps the cast within range.
    Charge(static_cast<size_t>(std::min(1e15, drawSteps * kHostUnitsPerStep)));
    canvas.CopyTo(target);
    return true;
}

}  // namespace flash
