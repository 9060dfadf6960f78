// The SWF player: timelines, display lists, actions, buttons and drawing.
#include "platform/flash/swfplayer.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/flash/swfrender.h"
#include "platform/flash/swfvideo.h"

namespace flash {

namespace {

// Actions one Advance or mouse event may run, goto chains included.
constexpr int kMaxActionsPerStep = 10000;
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
};

struct TimelineState {
    const Timeline* timeline = nullptr;
    int frame = -1;
    bool playing = true;
    int nesting = 0;
    std::map<uint16_t, Instance> list;  // by depth
    int* live = nullptr;                // the player's count of sprite timelines
    ~TimelineState()
    {
        if (live) --*live;
    }
};

struct PendingActions {
    TimelineState* owner;
    const ActionList* actions;
};

struct Player::Impl {
    std::shared_ptr<const Movie> movie;
    TimelineState root;
    bool loop = true;
    bool highQuality = true;
    uint32_t background = 0xFFFFFFFF;
    int viewW = 0, viewH = 0;
    bool mouseDown = false;
    std::function<void(const std::string&, const std::string&)> urlHandler;
    std::vector<PendingActions> pending;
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

    void InitSprite(Instance& inst, int nesting, bool runActions = true)
    {
        if (!inst.character || inst.character->kind != Character::SpriteKind || nesting >= kMaxNesting ||
            liveSprites >= kMaxSprites)
            return;
        inst.sprite = std::make_unique<TimelineState>();
        inst.sprite->live = &liveSprites;
        ++liveSprites;
        inst.sprite->timeline = inst.character->sprite.get();
        inst.sprite->nesting = nesting + 1;
        EnterFrame(*inst.sprite, 0, runActions);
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
            if (runActions) pending.push_back({&tl, &t.actions});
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
                        InitSprite(*inst, tl.nesting);
                    }
                } else {
                    Instance fresh;
                    fresh.characterId = t.characterId;
                    fresh.character = c;
                    inst = &(tl.list[t.depth] = std::move(fresh));
                    InitSprite(*inst, tl.nesting);
                }
            } else {
                if (it == tl.list.end()) return;
                inst = &it->second;
            }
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
        for (auto& [depth, inst] : tl.list)
            if (inst.sprite && Step(*inst.sprite, false)) moved = true;
        return moved;
    }

    TimelineState* Target(TimelineState* base, const std::string& path)
    {
        if (path.empty()) return base;
        // Named children from the main timeline ("/a/b") or from the current one ("a/b").
        TimelineState* tl = path[0] == '/' ? &root : base;
        size_t pos = 0;
        while (tl && pos < path.size()) {
            size_t next = path.find_first_of("/.", pos);
            if (next == std::string::npos) next = path.size();
            std::string name = path.substr(pos, next - pos);
            pos = next + 1;
            if (name.empty() || name == "_root") {
                if (name == "_root") tl = &root;
                continue;
            }
            TimelineState* found = nullptr;
            for (auto& [depth, inst] : tl->list)
                if (inst.sprite && inst.name == name) {
                    found = inst.sprite.get();
                    break;
                }
            tl = found;
        }
        return tl;
    }

    // Runs the queued actions; ends every step that changes the movie.
    void RunPending()
    {
        int budget = kMaxActionsPerStep;
        for (size_t i = 0; i < pending.size() && budget > 0; ++i) {
            PendingActions p = pending[i];
            if (!Alive(p.owner, root)) continue;
            TimelineState* target = p.owner;
            for (const auto& a : *p.actions) {
                if (--budget <= 0) break;
                if (!Alive(p.owner, root)) break;
                if (target && !Alive(target, root)) target = nullptr;
                Run(p.owner, target, a);
            }
        }
        pending.clear();
        work = 0;
    }

    void Run(TimelineState* owner, TimelineState*& target, const Action& a)
    {
        if (a.code == Action::SetTarget) {
            target = Target(owner, a.text);
            return;
        }
        if (a.code == Action::ToggleQuality) {
            highQuality = !highQuality;
            return;
        }
        if (a.code == Action::GetUrl) {
            // FSCommands and levels load nothing here.
            if (a.text.compare(0, 10, "FSCommand:") == 0 || a.text.compare(0, 10, "fscommand:") == 0) return;
            if (a.target.compare(0, 6, "_level") == 0) return;
            if (urlHandler) urlHandler(a.text, a.target);
            return;
        }
        if (!target) return;  // a target that names nothing: the action does nothing
        TimelineState& tl = *target;
        int last = static_cast<int>(tl.timeline->frames.size()) - 1;
        switch (a.code) {
        case Action::Play:
            tl.playing = true;
            break;
        case Action::Stop:
            tl.playing = false;
            break;
        case Action::NextFrame:
            if (tl.frame < last) EnterFrame(tl, tl.frame + 1, true);
            tl.playing = false;
            break;
        case Action::PreviousFrame:
            if (tl.frame > 0) EnterFrame(tl, tl.frame - 1, true);
            tl.playing = false;
            break;
        case Action::GotoFrame:
            EnterFrame(tl, a.frame, true);
            break;
        case Action::GotoLabel: {
            int f = tl.timeline->FrameOfLabel(a.text);
            if (f >= 0) EnterFrame(tl, f, true);
            break;
        }
        default:
            break;  // sounds, waiting for frames that are all here
        }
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
            if (ca.conditions & condition) pending.push_back({&owner, &ca.actions});
    }

    enum class Mouse { Move, Down, Up };

    bool OnMouse(Mouse kind, int x, int y)
    {
        if (viewW <= 0 || viewH <= 0) return false;
        SwfMatrix view = StageToView(viewW, viewH);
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
};

Player::Player(std::shared_ptr<const Movie> movie, UrlHandler urlHandler) : d_(std::make_unique<Impl>())
{
    d_->movie = std::move(movie);
    d_->urlHandler = std::move(urlHandler);
    d_->root.timeline = &d_->movie->main;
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
    bool moved = d_->Step(d_->root, true);
    bool ran = !d_->pending.empty();
    d_->RunPending();
    return moved || ran;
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
