// The SWF player: timelines, display lists, actions, buttons and drawing.
#include "platform/flash/swfplayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/flash/avm_vm.h"
#include "platform/flash/swfrender.h"
#include "platform/flash/swfvideo.h"
#include "platform/text/codepage.h"

namespace flash {

namespace {

// Action blocks and event handlers one Advance or mouse event may run, goto chains included.
constexpr int kMaxBlocksPerStep = 10000;
// Depth of the first instance a script places ("depth 0" to scripts).
constexpr int kScriptDepthBase = 16384;
// Nesting of sprites inside sprites, placed at run time.
constexpr int kMaxNesting = 32;
// Sprite instances alive at once (a sprite may place itself, twice).
constexpr int kMaxSprites = 2000;
// Control tags one Advance, goto or mouse event may apply (going back replays frames).
constexpr long kMaxWorkPerStep = 2000000;
// Shape edges one drawing of the stage may draw; what lies beyond is left out.
constexpr size_t kMaxEdgesPerDraw = 4000000;
// Morph shapes kept at the ratios drawn; beyond it they are made again.
constexpr size_t kMaxMorphsKept = 64;
// Video decoders kept, one per stream drawn; beyond it they start again.
constexpr size_t kMaxVideoDecoders = 16;

}  // namespace

// The state of the stage: placed instances, timelines and the actions they wait to run.
struct TimelineState;

struct Instance {
    uint16_t characterId = 0;
    const Character* character = nullptr;
    SwfMatrix matrix;
    SwfCxForm cxform;
    uint16_t ratio = 0;
    std::string name;
    uint16_t clipDepth = 0;
    std::unique_ptr<TimelineState> sprite;
    enum ButtonState { Up, Over, Down, OutDown } buttonState = Up;
    const std::vector<ClipAction>* events = nullptr;
    bool visible = true;
    bool scripted = false;  // moved by a script: the timeline no longer moves it
};

struct TimelineState {
    const Timeline* timeline = nullptr;
    int frame = -1;
    bool playing = true;
    int nesting = 0;
    std::map<int, Instance> list;  // by depth
    int* live = nullptr;           // the player's count of sprite timelines
    TimelineState* parent = nullptr;
    Instance* instance = nullptr;  // where the parent shows it; null for the main timeline
    avm::Object* object = nullptr;  // the clip to scripts
    long born = -1;                 // the step that placed it
    ~TimelineState()
    {
        if (live) --*live;
        if (object) object->native = nullptr;
    }
};

// A script waiting to run: an action block, or an event method of the owner's clip.
struct PendingActions {
    TimelineState* owner;
    ActionCode code;
    const char* method = nullptr;
};

TimelineState* TimelineOf(avm::Object* o)
{
    return o && o->kind == avm::Object::Kind::Clip ? static_cast<TimelineState*>(o->native) : nullptr;
}

struct Player::Impl : avm::Host {
    std::shared_ptr<const Movie> movie;
    std::unique_ptr<avm::Vm> vm;
    TimelineState root;
    bool loop = true;
    bool highQuality = true;
    uint32_t background = 0xFFFFFFFF;
    int viewW = 0, viewH = 0;
    bool mouseDown = false;
    std::function<void(const std::string&, const std::string&)> urlHandler;
    std::function<void(const std::string&)> traceHandler;
    std::deque<PendingActions> pending;
    std::deque<PendingActions> initPending;  // init actions run before the rest
    std::set<uint16_t> initDone;             // sprites whose init actions ran
    bool running = false;
    long steps = 0;                          // frames advanced, the scripts' clock
    double mouseX = 0, mouseY = 0;           // stage twips
    avm::Object* dragged = nullptr;
    bool dragLock = false, dragBounded = false;
    double dragBox[4] = {0, 0, 0, 0};
    double dragDX = 0, dragDY = 0;
    Renderer renderer;
    int liveSprites = 0;
    long work = 0;
    size_t edgesDrawn = 0;

    // Morph shapes at a ratio, kept while drawn so that their paths are made once.
    std::map<std::pair<const MorphShape*, uint16_t>, std::unique_ptr<Shape>> morphs;

    const Shape* MorphAt(const MorphShape& morph, uint16_t ratio)
    {
        auto key = std::make_pair(&morph, ratio);
        auto it = morphs.find(key);
        if (it != morphs.end()) return it->second.get();
        return (morphs[key] = std::make_unique<Shape>(morph.At(ratio / 65535.0))).get();
    }

    std::map<const VideoStream*, std::unique_ptr<VideoDecoder>> videos;
    // Ids given a new character by the main timeline so far.
    std::map<uint16_t, const Character*> redefined;

    // The picture of a stream's frame, decoded on first need.
    const Bitmap* VideoAt(const std::shared_ptr<VideoStream>& stream, uint16_t frame)
    {
        auto it = videos.find(stream.get());
        if (it == videos.end()) {
            if (videos.size() >= kMaxVideoDecoders) videos.clear();
            it = videos.emplace(stream.get(), std::make_unique<VideoDecoder>(stream)).first;
        }
        return it->second->FrameAt(frame);
    }

    // Between drawings only: a drawing holds on to the shapes it uses.
    void TrimMorphs()
    {
        if (morphs.size() < kMaxMorphsKept) return;
        for (auto& [key, shape] : morphs) renderer.Forget(*shape);
        morphs.clear();
    }

    // What an instance draws as a shape: a shape, or a morph shape at its ratio.
    const Shape* ShapeOf(const Instance& inst)
    {
        if (!inst.character) return nullptr;
        if (inst.character->kind == Character::ShapeKind) return inst.character->shape.get();
        if (inst.character->kind == Character::MorphKind) return MorphAt(*inst.character->morph, inst.ratio);
        return nullptr;
    }

    const Character* Find(uint16_t id) const
    {
        auto again = redefined.find(id);
        if (again != redefined.end()) return again->second;
        auto it = movie->characters.find(id);
        return it == movie->characters.end() ? nullptr : &it->second;
    }

    // A sprite's own timeline; a clip to scripts when it has a parent on the stage.
    void InitSprite(Instance& inst, int nesting, bool runActions = true, TimelineState* parent = nullptr)
    {
        if (!inst.character || inst.character->kind != Character::SpriteKind || nesting >= kMaxNesting ||
            liveSprites >= kMaxSprites)
            return;
        inst.sprite = std::make_unique<TimelineState>();
        TimelineState& tl = *inst.sprite;
        tl.live = &liveSprites;
        ++liveSprites;
        tl.timeline = inst.character->sprite.get();
        tl.nesting = nesting + 1;
        tl.born = steps;
        if (parent) {
            tl.parent = parent;
            tl.instance = &inst;
            tl.object = vm->NewClipObject(&tl);
            if (runActions) QueueEvent(tl, EventLoad, "onLoad");
        }
        EnterFrame(tl, 0, runActions);
    }

    // The clip event actions of a timeline's placement for an event, and its method.
    void QueueEvent(TimelineState& tl, uint32_t event, const char* method)
    {
        if (tl.instance && tl.instance->events)
            for (const auto& a : *tl.instance->events)
                if (a.events & event) pending.push_back({&tl, a.code});
        if (method && tl.object && vm->HasProperty(tl.object, method)) pending.push_back({&tl, nullptr, method});
    }

    // Whether a timeline is still on the display (actions may remove what queued them).
    bool Alive(const TimelineState* tl, const TimelineState& in) const
    {
        if (&in == tl) return true;
        for (const auto& [depth, inst] : in.list)
            if (inst.sprite && Alive(tl, *inst.sprite)) return true;
        return false;
    }

    void Apply(TimelineState& tl, const ControlTag& t, bool runActions)
    {
        switch (t.kind) {
        case ControlTag::Background:
            if (&tl == &root) background = t.argb;
            break;
        case ControlTag::Redefine:
            if (&tl == &root && t.redefinition < movie->redefinitions.size())
                redefined[t.characterId] = &movie->redefinitions[t.redefinition];
            break;
        case ControlTag::Actions:
            if (runActions) pending.push_back({&tl, t.code});
            break;
        case ControlTag::InitActions:
            if (initDone.insert(t.characterId).second) initPending.push_back({&tl, t.code});
            break;
        case ControlTag::Remove:
            tl.list.erase(t.depth);
            break;
        case ControlTag::Place: {
            auto it = tl.list.find(t.depth);
            Instance* inst = nullptr;
            if (t.hasCharacter) {
                const Character* c = Find(t.characterId);
                if (!c) return;
                if (t.move && it != tl.list.end()) {
                    inst = &it->second;
                    if (inst->characterId != t.characterId) {
                        inst->characterId = t.characterId;
                        inst->character = c;
                        inst->sprite.reset();
                        InitSprite(*inst, tl.nesting, true, &tl);
                    }
                } else {
                    Instance fresh;
                    fresh.characterId = t.characterId;
                    fresh.character = c;
                    if (!t.clipActions.empty()) fresh.events = &t.clipActions;
                    if (t.hasName) fresh.name = t.name;
                    inst = &(tl.list[t.depth] = std::move(fresh));
                    InitSprite(*inst, tl.nesting, true, &tl);
                }
            } else {
                if (it == tl.list.end()) return;
                inst = &it->second;
            }
            if (inst->scripted && t.move) return;  // a script moved it: the timeline lets it be
            if (t.hasMatrix) inst->matrix = t.matrix;
            if (t.hasCxForm) inst->cxform = t.cxform;
            if (t.hasRatio) inst->ratio = t.ratio;
            if (t.hasName) inst->name = t.name;
            if (t.hasClipDepth) inst->clipDepth = t.clipDepth;
            break;
        }
        }
    }

    // Makes frame the current one; forward from the current frame, or from the start.
    void EnterFrame(TimelineState& tl, int frame, bool runActions)
    {
        const auto& frames = tl.timeline->frames;
        frame = std::max(0, std::min(frame, static_cast<int>(frames.size()) - 1));
        if (frame == tl.frame) return;
        if (frame < tl.frame) {
            tl.list.clear();
            tl.frame = -1;
            if (&tl == &root) {
                background = 0xFFFFFFFF;
                redefined.clear();
            }
        }
        for (int f = tl.frame + 1; f <= frame; ++f)
            for (const auto& t : frames[f].tags)
                if (++work <= kMaxWorkPerStep) Apply(tl, t, runActions && f == frame);
        tl.frame = frame;
    }

    // Moves every playing timeline on by one frame, the parent before its children.
    // True when a timeline moved to another frame.
    bool Step(TimelineState& tl, bool isRoot)
    {
        bool moved = false;
        if (tl.object) QueueEvent(tl, EventEnterFrame, "onEnterFrame");
        if (tl.playing) {
            int last = static_cast<int>(tl.timeline->frames.size()) - 1;
            if (tl.frame < last) {
                EnterFrame(tl, tl.frame + 1, true);
                moved = true;
            } else if (!isRoot || loop) {
                if (last > 0) EnterFrame(tl, 0, true), moved = true;
            } else {
                tl.playing = false;
            }
        }
        // Clips placed by this step show their first frame first.
        for (auto& [depth, inst] : tl.list)
            if (inst.sprite && inst.sprite->born != steps && Step(*inst.sprite, false)) moved = true;
        return moved;
    }

    // Runs the queued scripts, init actions first; what they queue runs after them. Ends
    // every step that changes the movie.
    void RunPending()
    {
        if (running) return;
        running = true;
        int blocks = 0;
        while (blocks < kMaxBlocksPerStep && (!initPending.empty() || !pending.empty())) {
            auto& queue = initPending.empty() ? pending : initPending;
            PendingActions p = std::move(queue.front());
            queue.pop_front();
            if (!Alive(p.owner, root) || !p.owner->object) continue;
            ++blocks;
            if (p.code) {
                vm->Run(avm::Code{p.code, 0, p.code->size()}, p.owner->object);
            } else if (p.method) {
                vm->CallMethod(p.owner->object, p.method);
            }
        }
        pending.clear();
        initPending.clear();
        running = false;
        work = 0;
        vm->CollectIfDue();
    }

    // ---------------------------------------------------------------- view

    // Stage twips to view pixels, "show all".
    SwfMatrix StageToView(double w, double h) const
    {
        const SwfRect& f = movie->frameSize;
        double sw = (f.xmax - f.xmin) / 20.0, sh = (f.ymax - f.ymin) / 20.0;
        double s = std::min(w / sw, h / sh);
        SwfMatrix m;
        m.a = m.d = s / 20.0;
        m.tx = (w - sw * s) / 2 - f.xmin * m.a;
        m.ty = (h - sh * s) / 2 - f.ymin * m.d;
        return m;
    }

    void DrawList(TimelineState& tl, const SwfMatrix& m, const SwfCxForm& cx, int budget)
    {
        int clipUntil = -1;
        for (auto& [depth, inst] : tl.list) {
            if (clipUntil >= 0 && depth > clipUntil) {
                renderer.PopClip();
                clipUntil = -1;
            }
            if (!inst.visible) continue;
            SwfMatrix im = m * inst.matrix;
            SwfCxForm icx = cx * inst.cxform;
            if (inst.clipDepth > 0) {
                if (clipUntil >= 0) renderer.PopClip();
                renderer.PushClip(Outline(inst, im));
                clipUntil = inst.clipDepth;
                continue;
            }
            DrawInstance(inst, im, icx, budget);
        }
        if (clipUntil >= 0) renderer.PopClip();
    }

    std::vector<std::pair<const Shape*, SwfMatrix>> Outline(const Instance& inst, const SwfMatrix& m)
    {
        std::vector<std::pair<const Shape*, SwfMatrix>> out;
        if (const Shape* shape = ShapeOf(inst)) out.push_back({shape, m});
        if (inst.sprite)
            for (auto& [d, child] : inst.sprite->list) {
                auto more = Outline(child, m * child.matrix);
                out.insert(out.end(), more.begin(), more.end());
            }
        return out;
    }

    void DrawInstance(Instance& inst, const SwfMatrix& m, const SwfCxForm& cx, int budget)
    {
        if (!inst.character || budget <= 0) return;
        switch (inst.character->kind) {
        case Character::ShapeKind:
        case Character::MorphKind: {
            const Shape* shape = ShapeOf(inst);
            edgesDrawn += shape->edges.size();
            if (edgesDrawn <= kMaxEdgesPerDraw) renderer.DrawShape(*shape, m, cx, *movie);
            break;
        }
        case Character::SpriteKind:
            if (inst.sprite) DrawList(*inst.sprite, m, cx, budget - 1);
            break;
        case Character::ButtonKind: {
            uint8_t bit = inst.buttonState == Instance::Over   ? 2
                          : inst.buttonState == Instance::Down ? 4
                                                               : 1;
            std::vector<const ButtonRecord*> recs;
            for (const auto& r : inst.character->button->records)
                if (r.states & bit) recs.push_back(&r);
            std::stable_sort(recs.begin(), recs.end(),
                             [](const ButtonRecord* x, const ButtonRecord* y) { return x->depth < y->depth; });
            for (const ButtonRecord* r : recs) {
                const Character* c = Find(r->characterId);
                if (!c || c->kind == Character::ButtonKind) continue;
                Instance part;
                part.character = c;
                part.characterId = r->characterId;
                if (c->kind == Character::SpriteKind) InitSprite(part, kMaxNesting - 1, false);
                DrawInstance(part, m * r->matrix, cx * r->cxform, budget - 1);
            }
            break;
        }
        case Character::BitmapKind:
            renderer.DrawBitmap(*inst.character->bitmap, m, cx);
            break;
        case Character::TextKind:
        case Character::EditTextKind: {
            size_t left = edgesDrawn < kMaxEdgesPerDraw ? kMaxEdgesPerDraw - edgesDrawn : 0;
            const size_t before = left;
            if (inst.character->kind == Character::TextKind)
                renderer.DrawText(*inst.character->text, m, cx, *movie, &left);
            else
                renderer.DrawEditText(*inst.character->edit, m, cx, *movie, &left);
            edgesDrawn += before - left;
            break;
        }
        case Character::VideoKind: {
            const VideoStream& v = *inst.character->video;
            if (const Bitmap* picture = VideoAt(inst.character->video, inst.ratio))
                renderer.DrawVideo(*picture, v.width, v.height, v.smoothing, m, cx);
            break;
        }
        case Character::FontKind:
            break;
        }
    }

    // ---------------------------------------------------------------- buttons

    struct Hit {
        Instance* button = nullptr;
        TimelineState* owner = nullptr;
    };

    bool HitsShape(const Character* c, const SwfMatrix& m, double x, double y, int budget)
    {
        if (!c || budget <= 0) return false;
        if (c->kind == Character::ShapeKind) return Renderer::Contains(*c->shape, m, x, y);
        if (c->kind == Character::SpriteKind) {
            for (const auto& f : c->sprite->frames.front().tags)
                if (f.kind == ControlTag::Place && f.hasCharacter &&
                    HitsShape(Find(f.characterId), m * f.matrix, x, y, budget - 1))
                    return true;
        }
        return false;
    }

    // The topmost button under the view point.
    void FindButton(TimelineState& tl, const SwfMatrix& m, double x, double y, Hit* hit)
    {
        for (auto& [depth, inst] : tl.list) {
            SwfMatrix im = m * inst.matrix;
            if (inst.sprite) FindButton(*inst.sprite, im, x, y, hit);
            if (!inst.character || inst.character->kind != Character::ButtonKind) continue;
            for (const auto& r : inst.character->button->records)
                if ((r.states & 8) && HitsShape(Find(r.characterId), im * r.matrix, x, y, 4)) {
                    hit->button = &inst;
                    hit->owner = &tl;
                    break;
                }
        }
    }

    void ForEachButton(TimelineState& tl, const std::function<void(Instance&, TimelineState&)>& fn)
    {
        for (auto& [depth, inst] : tl.list) {
            if (inst.sprite) ForEachButton(*inst.sprite, fn);
            if (inst.character && inst.character->kind == Character::ButtonKind) fn(inst, tl);
        }
    }

    void Fire(Instance& b, TimelineState& owner, uint16_t condition)
    {
        for (const auto& ca : b.character->button->actions)
            if (ca.conditions & condition) pending.push_back({&owner, ca.code});
    }

    // Clip events of the mouse, to every clip that has them, children first.
    void MouseEvents(TimelineState& tl, uint32_t event, const char* method)
    {
        for (auto& [depth, inst] : tl.list)
            if (inst.sprite) MouseEvents(*inst.sprite, event, method);
        if (tl.object) QueueEvent(tl, event, method);
    }

    enum class Mouse { Move, Down, Up };

    bool OnMouse(Mouse kind, int x, int y)
    {
        if (viewW <= 0 || viewH <= 0) return false;
        SwfMatrix view = StageToView(viewW, viewH);
        if (view.a != 0 && view.d != 0) {
            mouseX = (x - view.tx) / view.a;
            mouseY = (y - view.ty) / view.d;
        }
        if (kind == Mouse::Move) Drag();
        MouseEvents(root, kind == Mouse::Down ? EventMouseDown : kind == Mouse::Up ? EventMouseUp : EventMouseMove,
                    kind == Mouse::Down ? "onMouseDown" : kind == Mouse::Up ? "onMouseUp" : "onMouseMove");
        Hit hit;
        FindButton(root, view, x, y, &hit);
        if (kind == Mouse::Down) mouseDown = true;
        if (kind == Mouse::Up) mouseDown = false;
        bool changed = false;
        ForEachButton(root, [&](Instance& b, TimelineState& owner) {
            bool over = &b == hit.button;
            Instance::ButtonState s = b.buttonState, next = s;
            uint16_t cond = 0;
            switch (s) {
            case Instance::Up:
                if (over && kind == Mouse::Down) next = Instance::Down, cond = CondIdleToOverUp | CondOverUpToOverDown;
                else if (over && !mouseDown) next = Instance::Over, cond = CondIdleToOverUp;
                break;
            case Instance::Over:
                if (!over) next = Instance::Up, cond = CondOverUpToIdle;
                else if (kind == Mouse::Down) next = Instance::Down, cond = CondOverUpToOverDown;
                break;
            case Instance::Down:
                if (kind == Mouse::Up) next = over ? Instance::Over : Instance::Up,
                                       cond = over ? CondOverDownToOverUp : CondOverDownToIdle;
                else if (!over) next = Instance::OutDown, cond = CondOverDownToOutDown;
                break;
            case Instance::OutDown:
                if (kind == Mouse::Up) next = Instance::Up, cond = CondOutDownToIdle;
                else if (over) next = Instance::Down, cond = CondOutDownToOverDown;
                break;
            }
            if (next != s) {
                b.buttonState = next;
                changed = true;
                Fire(b, owner, cond);
            }
        });
        if (!pending.empty()) changed = true;
        RunPending();
        return changed;
    }

    // ---------------------------------------------------------------- scripts' host

    // Where a timeline's clip is on the stage: its instance's matrix after its parents'.
    SwfMatrix GlobalMatrix(const TimelineState* tl) const
    {
        SwfMatrix m;
        std::vector<const SwfMatrix*> chain;
        for (; tl && tl->instance; tl = tl->parent) chain.push_back(&tl->instance->matrix);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) m = m * **it;
        return m;
    }

    static bool Invert(const SwfMatrix& m, SwfMatrix* out)
    {
        double det = m.a * m.d - m.b * m.c;
        if (det == 0 || !std::isfinite(det)) return false;
        out->a = m.d / det, out->b = -m.b / det, out->c = -m.c / det, out->d = m.a / det;
        out->tx = -(out->a * m.tx + out->c * m.ty);
        out->ty = -(out->b * m.tx + out->d * m.ty);
        return true;
    }

    // Bounds in twips of what a timeline draws, in the space of m; false when it draws nothing.
    bool Bounds(const TimelineState& tl, const SwfMatrix& m, SwfRect* out, int budget)
    {
        bool any = false;
        for (const auto& [depth, inst] : tl.list) {
            if (!inst.character || budget <= 0) continue;
            SwfMatrix im = m * inst.matrix;
            SwfRect r;
            bool has = false;
            if (inst.sprite) {
                has = Bounds(*inst.sprite, im, &r, budget - 1);
            } else if (const SwfRect* local = LocalBounds(inst)) {
                has = true;
                double xs[4] = {double(local->xmin), double(local->xmax), double(local->xmin), double(local->xmax)};
                double ys[4] = {double(local->ymin), double(local->ymin), double(local->ymax), double(local->ymax)};
                for (int i = 0; i < 4; ++i) {
                    int32_t x = static_cast<int32_t>(std::lround(im.a * xs[i] + im.c * ys[i] + im.tx));
                    int32_t y = static_cast<int32_t>(std::lround(im.b * xs[i] + im.d * ys[i] + im.ty));
                    if (i == 0) r = SwfRect{x, x, y, y};
                    r.xmin = std::min(r.xmin, x), r.xmax = std::max(r.xmax, x);
                    r.ymin = std::min(r.ymin, y), r.ymax = std::max(r.ymax, y);
                }
            }
            if (!has) continue;
            if (!any) *out = r;
            out->xmin = std::min(out->xmin, r.xmin), out->xmax = std::max(out->xmax, r.xmax);
            out->ymin = std::min(out->ymin, r.ymin), out->ymax = std::max(out->ymax, r.ymax);
            any = true;
        }
        return any;
    }

    const SwfRect* LocalBounds(const Instance& inst)
    {
        switch (inst.character->kind) {
        case Character::ShapeKind: return &inst.character->shape->bounds;
        case Character::MorphKind: return &inst.character->morph->start.bounds;
        case Character::TextKind: return &inst.character->text->bounds;
        case Character::EditTextKind: return &inst.character->edit->bounds;
        default: return nullptr;
        }
    }

    double ToNumber(const avm::Value& v) { return vm->ToNumber(v); }

    // Scale (per cent) and rotation (degrees) of a matrix, as scripts see them.
    static void Decompose(const SwfMatrix& m, double* xs, double* ys, double* rot)
    {
        *xs = std::sqrt(m.a * m.a + m.b * m.b) * 100;
        *ys = std::sqrt(m.c * m.c + m.d * m.d) * 100;
        if (m.a * m.d - m.b * m.c < 0) *ys = -*ys;
        *rot = std::atan2(m.b, m.a) * 180 / M_PI;
    }

    static void Compose(SwfMatrix* m, double xs, double ys, double rot)
    {
        double r = rot * M_PI / 180;
        m->a = xs / 100 * std::cos(r), m->b = xs / 100 * std::sin(r);
        m->c = -ys / 100 * std::sin(r), m->d = ys / 100 * std::cos(r);
    }

    avm::Object* RootClip() override { return root.object; }
    avm::Object* LevelClip(int level) override { return level == 0 ? root.object : nullptr; }

    avm::Object* ParentClip(avm::Object* clip) override
    {
        TimelineState* tl = TimelineOf(clip);
        return tl && tl->parent ? tl->parent->object : nullptr;
    }

    avm::Object* ChildClip(avm::Object* clip, const std::string& key) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return nullptr;
        for (auto& [depth, inst] : tl->list)
            if (inst.sprite && inst.sprite->object && !inst.name.empty() && vm->Key(inst.name) == key)
                return inst.sprite->object;
        return nullptr;
    }

    void ChildNames(avm::Object* clip, std::vector<std::string>* names) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return;
        for (auto it = tl->list.rbegin(); it != tl->list.rend(); ++it)
            if (it->second.sprite && it->second.sprite->object && !it->second.name.empty())
                names->push_back(it->second.name);
    }

    bool GetSpecial(avm::Object* o, const std::string& key, avm::Value* out) override
    {
        int index = avm::ClipPropIndex(key);
        if (index < 0) return false;
        TimelineState* tl = TimelineOf(o);
        if (!tl) {
            *out = avm::Value();
            return true;
        }
        Instance* inst = tl->instance;
        SwfMatrix m = inst ? inst->matrix : SwfMatrix();
        double xs, ys, rot;
        Decompose(m, &xs, &ys, &rot);
        using avm::Value;
        switch (index) {
        case avm::PropX: *out = Value::Num(m.tx / 20); break;
        case avm::PropY: *out = Value::Num(m.ty / 20); break;
        case avm::PropXScale: *out = Value::Num(xs); break;
        case avm::PropYScale: *out = Value::Num(ys); break;
        case avm::PropRotation: *out = Value::Num(rot); break;
        case avm::PropCurrentFrame: *out = Value::Num(tl->frame + 1); break;
        case avm::PropTotalFrames:
        case avm::PropFramesLoaded: *out = Value::Num(static_cast<double>(tl->timeline->frames.size())); break;
        case avm::PropAlpha: *out = Value::Num(inst ? inst->cxform.am * 100 : 100); break;
        case avm::PropVisible: *out = Value::Bool(inst ? inst->visible : true); break;
        case avm::PropWidth:
        case avm::PropHeight: {
            SwfRect r;
            double size = 0;
            if (Bounds(*tl, m, &r, kMaxNesting))
                size = index == avm::PropWidth ? (r.xmax - r.xmin) / 20.0 : (r.ymax - r.ymin) / 20.0;
            *out = Value::Num(size);
            break;
        }
        case avm::PropTarget: *out = Value::Str(SlashPath(o)); break;
        case avm::PropName: *out = Value::Str(inst ? inst->name : ""); break;
        case avm::PropUrl: *out = Value::Str(""); break;
        case avm::PropDropTarget: *out = Value::Str(""); break;
        case avm::PropHighQuality: *out = Value::Num(highQuality ? 1 : 0); break;
        case avm::PropQuality: *out = Value::Str(highQuality ? "HIGH" : "LOW"); break;
        case avm::PropFocusRect: *out = Value::Bool(true); break;
        case avm::PropSoundBufTime: *out = Value::Num(5); break;
        case avm::PropXMouse:
        case avm::PropYMouse: {
            SwfMatrix inv;
            double x = 0, y = 0;
            if (Invert(GlobalMatrix(tl), &inv)) {
                x = inv.a * mouseX + inv.c * mouseY + inv.tx;
                y = inv.b * mouseX + inv.d * mouseY + inv.ty;
            }
            *out = Value::Num(std::round(index == avm::PropXMouse ? x / 20 : y / 20));
            break;
        }
        default: *out = Value(); break;
        }
        return true;
    }

    bool SetSpecial(avm::Object* o, const std::string& key, const avm::Value& v) override
    {
        int index = avm::ClipPropIndex(key);
        if (index < 0) return false;
        TimelineState* tl = TimelineOf(o);
        Instance* inst = tl ? tl->instance : nullptr;
        if (index == avm::PropHighQuality || index == avm::PropQuality) {
            highQuality = index == avm::PropHighQuality ? ToNumber(v) != 0 : vm->ToString(v) != "LOW";
            return true;
        }
        if (!inst) return true;
        double n = ToNumber(v);
        bool finite = std::isfinite(n);
        SwfMatrix& m = inst->matrix;
        double xs, ys, rot;
        Decompose(m, &xs, &ys, &rot);
        switch (index) {
        case avm::PropX:
            if (finite) m.tx = n * 20, inst->scripted = true;
            break;
        case avm::PropY:
            if (finite) m.ty = n * 20, inst->scripted = true;
            break;
        case avm::PropXScale:
            if (finite) Compose(&m, n, ys, rot), inst->scripted = true;
            break;
        case avm::PropYScale:
            if (finite) Compose(&m, xs, n, rot), inst->scripted = true;
            break;
        case avm::PropRotation:
            if (finite) {
                n = std::fmod(n, 360);
                if (n > 180) n -= 360;
                if (n < -180) n += 360;
                Compose(&m, xs, ys, n), inst->scripted = true;
            }
            break;
        case avm::PropAlpha:
            if (finite) inst->cxform.am = n / 100;
            break;
        case avm::PropVisible:
            inst->visible = vm->ToBoolean(v);
            break;
        case avm::PropWidth:
        case avm::PropHeight: {
            SwfRect r;
            if (!finite || n < 0 || !Bounds(*tl, m, &r, kMaxNesting)) break;
            double size = index == avm::PropWidth ? (r.xmax - r.xmin) / 20.0 : (r.ymax - r.ymin) / 20.0;
            if (size <= 0) break;
            if (index == avm::PropWidth) Compose(&m, xs * n / size, ys, rot);
            else Compose(&m, xs, ys * n / size, rot);
            inst->scripted = true;
            break;
        }
        case avm::PropName:
            inst->name = vm->ToString(v);
            break;
        default:
            break;  // read-only
        }
        return true;
    }

    std::string TargetPath(avm::Object* clip) override
    {
        std::vector<std::string> names;
        for (TimelineState* tl = TimelineOf(clip); tl && tl->instance; tl = tl->parent) names.push_back(tl->instance->name);
        std::string out = "_level0";
        for (auto it = names.rbegin(); it != names.rend(); ++it) out += "." + *it;
        return out;
    }

    std::string SlashPath(avm::Object* clip) override
    {
        std::vector<std::string> names;
        for (TimelineState* tl = TimelineOf(clip); tl && tl->instance; tl = tl->parent) names.push_back(tl->instance->name);
        std::string out;
        for (auto it = names.rbegin(); it != names.rend(); ++it) out += "/" + *it;
        return out.empty() ? "/" : out;
    }

    void Goto(avm::Object* clip, int frame, int play) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return;
        EnterFrame(*tl, std::max(0, frame), true);
        if (play >= 0) tl->playing = play > 0;
    }

    bool GotoLabel(avm::Object* clip, const std::string& label, int play) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return false;
        int f = tl->timeline->FrameOfLabel(label);
        if (f < 0) return false;
        EnterFrame(*tl, f, true);
        if (play >= 0) tl->playing = play > 0;
        return true;
    }

    void SetPlaying(avm::Object* clip, bool playing) override
    {
        if (TimelineState* tl = TimelineOf(clip)) tl->playing = playing;
    }

    void Step(avm::Object* clip, int delta) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return;
        int last = static_cast<int>(tl->timeline->frames.size()) - 1;
        int to = tl->frame + delta;
        if (to >= 0 && to <= last) EnterFrame(*tl, to, true);
        tl->playing = false;
    }

    int FrameOfLabel(avm::Object* clip, const std::string& label) override
    {
        TimelineState* tl = TimelineOf(clip);
        return tl ? tl->timeline->FrameOfLabel(label) : -1;
    }

    int TotalFrames(avm::Object* clip) override
    {
        TimelineState* tl = TimelineOf(clip);
        return tl ? static_cast<int>(tl->timeline->frames.size()) : 0;
    }

    void CallFrame(avm::Object* clip, int frame) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl || frame < 0 || frame >= static_cast<int>(tl->timeline->frames.size())) return;
        for (const auto& t : tl->timeline->frames[static_cast<size_t>(frame)].tags)
            if (t.kind == ControlTag::Actions && t.code) vm->Run(avm::Code{t.code, 0, t.code->size()}, clip);
    }

    void CloneClip(avm::Object* clip, const std::string& name, int depth) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl || !tl->instance || !tl->parent || depth < 0 || depth > 2 * kScriptDepthBase + 1048575) return;
        TimelineState& parent = *tl->parent;
        Instance copy;
        const Instance& from = *tl->instance;
        copy.characterId = from.characterId;
        copy.character = from.character;
        copy.matrix = from.matrix;
        copy.cxform = from.cxform;
        copy.events = from.events;
        copy.visible = from.visible;
        copy.name = name;
        copy.scripted = true;
        Instance& inst = parent.list[depth] = std::move(copy);
        InitSprite(inst, parent.nesting, true, &parent);
    }

    void RemoveClip(avm::Object* clip) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl || !tl->parent) return;
        for (auto it = tl->parent->list.begin(); it != tl->parent->list.end(); ++it)
            if (it->second.sprite.get() == tl) {
                if (it->first >= kScriptDepthBase) tl->parent->list.erase(it);
                return;
            }
    }

    void StartDrag(avm::Object* clip, bool lockCenter, const double* box) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl || !tl->instance) return;
        dragged = clip;
        dragLock = lockCenter;
        dragBounded = box != nullptr;
        if (box) std::copy(box, box + 4, dragBox);
        // The offset between the mouse and the clip's origin, in the parent's space.
        double px, py;
        ParentPoint(*tl, &px, &py);
        dragDX = lockCenter ? 0 : tl->instance->matrix.tx - px;
        dragDY = lockCenter ? 0 : tl->instance->matrix.ty - py;
        Drag();
    }

    void StopDrag() override { dragged = nullptr; }

    // The mouse in the space of a timeline's parent, twips.
    void ParentPoint(const TimelineState& tl, double* x, double* y)
    {
        SwfMatrix inv;
        *x = mouseX, *y = mouseY;
        if (tl.parent && Invert(GlobalMatrix(tl.parent), &inv)) {
            *x = inv.a * mouseX + inv.c * mouseY + inv.tx;
            *y = inv.b * mouseX + inv.d * mouseY + inv.ty;
        }
    }

    void Drag()
    {
        TimelineState* tl = TimelineOf(dragged);
        if (!tl || !tl->instance) {
            dragged = nullptr;
            return;
        }
        double x, y;
        ParentPoint(*tl, &x, &y);
        x += dragDX, y += dragDY;
        if (dragBounded) {
            x = std::max(std::min(dragBox[0], dragBox[2]) * 20, std::min(x, std::max(dragBox[0], dragBox[2]) * 20));
            y = std::max(std::min(dragBox[1], dragBox[3]) * 20, std::min(y, std::max(dragBox[1], dragBox[3]) * 20));
        }
        tl->instance->matrix.tx = x;
        tl->instance->matrix.ty = y;
        tl->instance->scripted = true;
    }

    void ToggleQuality() override { highQuality = !highQuality; }
    void StopSounds() override {}

    void Trace(const std::string& text) override
    {
        // Movies before version 6 write their texts in the system's code page.
        std::string utf8 = movie->version >= 6 ? text : text::GbkToUtf8(text);
        if (std::getenv("ZV_SCRIPT_ALERTS")) std::fprintf(stderr, "flash: %s\n", utf8.c_str());
        if (traceHandler) traceHandler(utf8);
    }

    void GetUrl(avm::Object*, const std::string& url, const std::string& target, int, bool loadTarget,
                bool loadVariables) override
    {
        // FSCommands, levels, loading into clips and loading variables fetch nothing here.
        if (url.compare(0, 10, "FSCommand:") == 0 || url.compare(0, 10, "fscommand:") == 0) return;
        if (target.compare(0, 6, "_level") == 0 || loadTarget || loadVariables) return;
        if (urlHandler) urlHandler(url, target);
    }

    double Timer() override { return movie->frameRate > 0 ? steps * 1000.0 / movie->frameRate : steps * 83.0; }

    void Roots(std::vector<avm::Object*>* roots) override
    {
        std::function<void(TimelineState&)> walk = [&](TimelineState& tl) {
            if (tl.object) roots->push_back(tl.object);
            for (auto& [depth, inst] : tl.list)
                if (inst.sprite) walk(*inst.sprite);
        };
        walk(root);
        if (dragged) roots->push_back(dragged);
    }
};

Player::Player(std::shared_ptr<const Movie> movie, UrlHandler urlHandler, TraceHandler traceHandler)
    : d_(std::make_unique<Impl>())
{
    d_->movie = std::move(movie);
    d_->urlHandler = std::move(urlHandler);
    d_->traceHandler = std::move(traceHandler);
    d_->vm = std::make_unique<avm::Vm>(d_->movie->version, d_.get());
    d_->root.timeline = &d_->movie->main;
    d_->root.object = d_->vm->NewClipObject(&d_->root);
    d_->renderer.SetRedefined(&d_->redefined);
    d_->EnterFrame(d_->root, 0, true);
    d_->RunPending();
}

Player::~Player() = default;

const Movie& Player::GetMovie() const { return *d_->movie; }
int Player::CurrentFrame() const { return d_->root.frame; }
int Player::TotalFrames() const { return static_cast<int>(d_->movie->main.frames.size()); }
bool Player::IsPlaying() const { return d_->root.playing; }
void Player::Play() { d_->root.playing = true; }
void Player::Stop() { d_->root.playing = false; }
void Player::SetLoop(bool loop) { d_->loop = loop; }
bool Player::Loop() const { return d_->loop; }
uint32_t Player::BackgroundColor() const { return d_->background; }
bool Player::HighQuality() const { return d_->highQuality; }

void Player::SetUrlHandler(UrlHandler handler)
{
    d_->urlHandler = std::move(handler);
}

void Player::SetTraceHandler(TraceHandler handler)
{
    d_->traceHandler = std::move(handler);
}

size_t Player::ScriptObjects() const
{
    return d_->vm->heap().Count();
}

void Player::Rewind()
{
    GotoFrame(0);
    Stop();
}

void Player::GotoFrame(int frame)
{
    d_->EnterFrame(d_->root, frame, true);
    d_->RunPending();
}

bool Player::Advance()
{
    ++d_->steps;
    bool moved = d_->Step(d_->root, true);
    bool ran = !d_->pending.empty() || !d_->initPending.empty();
    d_->RunPending();
    size_t before = d_->vm->heap().Count();
    d_->vm->RunIntervals(d_->Timer());
    d_->RunPending();
    return moved || ran || before != d_->vm->heap().Count();
}

void Player::Draw(HDC hdc, const RECT& bounds, bool transparent)
{
    int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    if (w <= 0 || h <= 0) return;
    SetViewSize(w, h);
    SwfMatrix view = d_->StageToView(w, h);
    view.tx += bounds.left;
    view.ty += bounds.top;
    if (!d_->renderer.Begin(hdc, bounds, d_->highQuality)) return;
    if (!transparent) d_->renderer.Clear(bounds, d_->background);
    d_->edgesDrawn = 0;
    d_->TrimMorphs();
    d_->DrawList(d_->root, view, SwfCxForm(), kMaxNesting + 8);
    d_->renderer.End();
}

void Player::SetViewSize(int width, int height)
{
    d_->viewW = width;
    d_->viewH = height;
}

bool Player::MouseMove(int x, int y) { return d_->OnMouse(Impl::Mouse::Move, x, y); }
bool Player::MouseDown(int x, int y) { return d_->OnMouse(Impl::Mouse::Down, x, y); }
bool Player::MouseUp(int x, int y) { return d_->OnMouse(Impl::Mouse::Up, x, y); }

}  // namespace flash
