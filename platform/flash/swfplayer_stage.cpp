// The SWF player's stage: timelines entering frames and applying their tags, the scripts
// they queue, one frame of the movie, and the stage's clock and size to scripts.
#include "platform/flash/swfplayer_impl.h"

namespace flash {

const Shape* Player::Impl::MorphAt(const MorphShape& morph, uint16_t ratio)
{
    auto key = std::make_pair(&morph, ratio);
    auto it = morphs.find(key);
    if (it != morphs.end()) return it->second.get();
    return (morphs[key] = std::make_unique<Shape>(morph.At(ratio / 65535.0))).get();
}

// The picture of a stream's frame, decoded on first need.
const Bitmap* Player::Impl::VideoAt(const std::shared_ptr<VideoStream>& stream, uint16_t frame)
{
    auto it = videos.find(stream.get());
    if (it == videos.end()) {
        if (videos.size() >= kMaxVideoDecoders) videos.clear();
        it = videos.emplace(stream.get(), std::make_unique<VideoDecoder>(stream)).first;
    }
    return it->second->FrameAt(frame);
}

// Between drawings only: a drawing holds on to the shapes it uses.
void Player::Impl::TrimMorphs()
{
    if (morphs.size() < kMaxMorphsKept) return;
    for (auto& [key, shape] : morphs) renderer.Forget(*shape);
    morphs.clear();
}

// What an instance draws as a shape: a shape, or a morph shape at its ratio.
const Shape* Player::Impl::ShapeOf(const Instance& inst)
{
    if (!inst.character) return nullptr;
    if (inst.character->kind == Character::ShapeKind) return inst.character->shape.get();
    if (inst.character->kind == Character::MorphKind) return MorphAt(*inst.character->morph, inst.ratio);
    return nullptr;
}

const Character* Player::Impl::Find(const Movie* in, uint16_t id) const
{
    if (!in) return nullptr;
    if (in == movie.get()) {
        auto again = redefined.find(id);
        if (again != redefined.end()) return again->second;
    }
    auto it = in->characters.find(id);
    return it == in->characters.end() ? nullptr : &it->second;
}

// A sprite's own timeline; a clip to scripts when it has a parent on the stage.
void Player::Impl::InitSprite(Instance& inst, int nesting, bool runActions, TimelineState* parent)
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
    tl.sounds = sounds.get();
    const Movie* placing = parent ? parent->movie : drawMovie;
    tl.movie = inst.character->home ? inst.character->home : placing;
    if (parent && runActions) LibraryInitFor(inst, placing);
    tl.loads = parent ? parent->loads : 0;
    if (parent) {
        tl.parent = parent;
        tl.instance = &inst;
        tl.object = vm->NewClipObject(&tl);
        // Construction (the registered class's prototype, construct events, the class's
        // constructor) comes after the init actions, the frame's own too, and before the
        // frame actions queued so far; then initialize events, then load.
        if (runActions) {
            const bool exported = Exported(placing, inst.characterId);
            if (exported) constructPending.push_back({&tl, nullptr, nullptr, nullptr, nullptr, Making::Prototype});
            QueueEvent(tl, EventConstruct, nullptr, &constructPending);
            if (exported) constructPending.push_back({&tl, nullptr, nullptr, nullptr, nullptr, Making::Constructor});
            QueueEvent(tl, EventInitialize, nullptr);
            // The class, registered by init actions still to run, may bring onLoad.
            QueueEvent(tl, EventLoad, exported ? nullptr : "onLoad");
            if (exported) pending.push_back({&tl, nullptr, "onLoad"});
        }
    }
    EnterFrame(tl, 0, runActions);
}

// A text field's own copy of its text and its object.
void Player::Impl::InitField(Instance& inst, TimelineState& tl, const EditText& edit)
{
    inst.edit = std::make_shared<EditText>(edit);
    inst.owner = &tl;
    inst.ref.object = vm->NewTextFieldObject(&inst);
}

// The class a script registered for the linkage name a sprite is exported under.
avm::Object* Player::Impl::RegisteredClass(const Movie* in, uint16_t id)
{
    if (!id || !in) return nullptr;
    avm::Value registry = vm->Peek(vm->objectCtor, "__registry");
    if (!registry.IsObject()) return nullptr;
    for (const auto& [name, exported] : in->exports)
        if (exported == id) {
            avm::Value c = vm->Peek(registry.o, name);
            if (c.IsObject() && c.o->IsCallable()) return c.o;
        }
    return nullptr;
}

bool Player::Impl::Exported(const Movie* in, uint16_t id)
{
    if (!in) return false;
    for (const auto& [name, exported] : in->exports)
        if (exported == id) return true;
    return false;
}

// A clip becomes an instance of the class registered for its sprite, if any: it takes the
// class's prototype, or the class's constructor runs on it.
void Player::Impl::Construct(TimelineState& tl, Making step)
{
    const Movie* placing = tl.parent ? tl.parent->movie : tl.movie;
    avm::Object* ctor = tl.instance ? RegisteredClass(placing, tl.instance->characterId) : nullptr;
    if (!ctor) return;
    if (step == Making::Prototype) {
        avm::Value proto = vm->Peek(ctor, "prototype");
        if (proto.IsObject()) tl.object->proto = proto.o;
    } else if (step == Making::Constructor) {
        vm->CallFromHost(avm::Value::Obj(ctor), avm::Value::Obj(tl.object), {});
    }
}

// The clip event actions of a timeline's placement for an event, and its method, queued
// with the frame's actions unless into names another queue.
void Player::Impl::QueueEvent(TimelineState& tl, uint32_t event, const char* method, std::deque<PendingActions>* into)
{
    std::deque<PendingActions>& queue = into ? *into : pending;
    if (tl.instance && tl.instance->events)
        for (const auto& a : *tl.instance->events)
            if (a.events & event) queue.push_back({&tl, a.code});
    if (method && tl.object && vm->HasProperty(tl.object, method)) queue.push_back({&tl, nullptr, method});
}

// Whether a timeline is still on the display (actions may remove what queued them).
bool Player::Impl::Alive(const TimelineState* tl, const TimelineState& in) const
{
    if (&in == tl) return true;
    for (const auto& [depth, inst] : in.list)
        if (inst.sprite && Alive(tl, *inst.sprite)) return true;
    return false;
}

// Whether a timeline may still run scripts: on the display, or leaving it.
bool Player::Impl::Reachable(const TimelineState* tl) const
{
    if (Alive(tl, root)) return true;
    for (const auto& [n, level] : levels)
        if (Alive(tl, *level)) return true;
    for (const auto& gone : unloading)
        if (Alive(tl, *gone)) return true;
    return false;
}

// Unload events of a timeline leaving the stage and of its clips, children first.
void Player::Impl::QueueUnload(TimelineState& tl)
{
    for (auto& [depth, inst] : tl.list)
        if (inst.sprite) QueueUnload(*inst.sprite);
    if (tl.object) QueueEvent(tl, EventUnload, "onUnload");
}

// An instance leaves the stage: a clip with unload events is kept, apart from the
// stage, until they ran.
void Player::Impl::Unload(Instance& inst)
{
    if (!inst.sprite || !inst.sprite->object) return;
    const size_t before = pending.size();
    QueueUnload(*inst.sprite);
    if (pending.size() == before) return;
    // Its parent may go before its unload events run; its level stays its _root.
    const TimelineState* top = inst.sprite->parent;
    while (top && top->parent) top = top->parent;
    inst.sprite->leftLevel = top ? top->level : 0;
    inst.sprite->instance = nullptr;
    inst.sprite->parent = nullptr;
    unloading.push_back(std::move(inst.sprite));
}

std::map<int, Instance>::iterator Player::Impl::Remove(TimelineState& tl, std::map<int, Instance>::iterator it)
{
    Unload(it->second);
    return tl.list.erase(it);
}

// Empties a depth before something new is placed there.
void Player::Impl::Vacate(TimelineState& tl, int key)
{
    auto it = tl.list.find(key);
    if (it != tl.list.end()) Remove(tl, it);
}

void Player::Impl::Apply(TimelineState& tl, const ControlTag& t, bool runActions)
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
        if (initDone.insert({tl.movie, t.characterId}).second) initPending.push_back({&tl, t.code});
        break;
    case ControlTag::StartSound:
        if (runActions && t.sound) StartTagSound(tl, *t.sound);
        break;
    case ControlTag::Remove:
        if (auto it = tl.list.find(t.depth); it != tl.list.end() && !it->second.swapped) Remove(tl, it);
        break;
    case ControlTag::Place: {
        auto it = tl.list.find(t.depth);
        if (it != tl.list.end() && it->second.swapped) return;
        Instance* inst = nullptr;
        if (t.hasCharacter) {
            const Character* c = Find(tl.movie, t.characterId);
            if (!c) return;
            if (t.move && it != tl.list.end()) {
                inst = &it->second;
                if (inst->characterId != t.characterId) {
                    inst->characterId = t.characterId;
                    inst->character = c;
                    Unload(*inst);
                    inst->sprite.reset();
                    InitSprite(*inst, tl.nesting, true, &tl);
                }
            } else {
                Instance fresh;
                fresh.characterId = t.characterId;
                fresh.character = c;
                fresh.placed = true;
                if (!t.clipActions.empty()) fresh.events = &t.clipActions;
                if (t.hasName) fresh.name = t.name;
                else if (c->kind == Character::SpriteKind || c->kind == Character::ButtonKind ||
                         c->kind == Character::EditTextKind)
                    fresh.name = "instance" + std::to_string(++unnamed);  // scripts' name for it
                Vacate(tl, t.depth);
                inst = &(tl.list[t.depth] = std::move(fresh));
                InitSprite(*inst, tl.nesting, true, &tl);
                if (c->kind == Character::EditTextKind) InitField(*inst, tl, *c->edit);
                if (c->kind == Character::ButtonKind) {
                    inst->owner = &tl;
                    inst->ref.object = vm->NewButtonObject(inst);
                }
                if (c->kind == Character::VideoKind) {
                    inst->owner = &tl;
                    inst->ref.object = vm->NewVideoObject(inst);
                }
            }
        } else {
            if (it == tl.list.end()) return;
            inst = &it->second;
        }
        if (inst->scripted && t.move) return;  // a script moved it: the timeline lets it be
        if (t.hasMatrix) inst->matrix = t.matrix, inst->hasTransform = false;
        if (t.hasCxForm) inst->cxform = t.cxform;
        if (t.hasRatio) inst->ratio = t.ratio;
        if (t.hasName) inst->name = t.name;
        if (t.hasClipDepth) inst->clipDepth = t.clipDepth;
        if (t.hasFilters) inst->filters = t.filters;
        if (t.hasBlend) inst->blend = t.blend;
        if (t.hasCache) inst->cacheAsBitmap = t.cacheAsBitmap;
        break;
    }
    }
}

// Makes frame the current one; forward from the current frame, or from the start.
void Player::Impl::EnterFrame(TimelineState& tl, int frame, bool runActions)
{
    const auto& frames = tl.timeline->frames;
    const int ready = ReadyFrames(tl);
    if (ready <= 0) return;
    frame = std::max(0, std::min(frame, ready - 1));
    if (frame == tl.frame) return;
    const int from = tl.frame;
    if (vm && vm->Running()) {
        // A script's change of frame pays before it starts for the instances it removes going
        // back and the tags it applies.
        size_t tags = 0;
        if (frame < tl.frame)
            for (const auto& [depth, inst] : tl.list) tags += depth < kScriptDepthBase && !inst.swapped;
        for (int f = frame < tl.frame ? 0 : tl.frame + 1; f <= frame; ++f) tags += frames[f].tags.size();
        Charge(std::min<size_t>(tags, kMaxWorkPerStep) * kFrameTagSteps * kHostUnitsPerStep);
    }
    if (frame < tl.frame) {
        // Back to the start: what scripts placed (depth 0 and above) or swapped stays.
        for (auto it = tl.list.begin(); it != tl.list.end();)
            it = it->first < kScriptDepthBase && !it->second.swapped ? Remove(tl, it) : std::next(it);
        tl.frame = -1;
        if (&tl == &root) redefined.clear();  // the background colour stays
    }
    for (int f = tl.frame + 1; f <= frame; ++f) {
        entering = f;
        for (const auto& t : frames[f].tags)
            if (++work <= kMaxWorkPerStep) Apply(tl, t, runActions && f == frame);
    }
    tl.frame = frame;
    sounds->Entered(&tl, *tl.timeline, from, frame, tl.playing && runActions, steps);
}

// Moves every playing timeline on by one frame, the parent before its children.
// True when a timeline moved to another frame.
bool Player::Impl::Step(TimelineState& tl, bool isRoot)
{
    bool moved = false;
    const int ready = ReadyFrames(tl);
    if (tl.playing) {
        int last = static_cast<int>(tl.timeline->frames.size()) - 1;
        if (tl.frame < ready - 1) {
            EnterFrame(tl, tl.frame + 1, true);
            moved = true;
        } else if (ready <= last) {
            // Waits for a library the next frame imports from.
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

// Runs the queued scripts, init actions first, then the construction of clips; what they
// queue runs after them. Ends every step that changes the movie. Once the frame's share is
// spent the rest wait, in their order, for the next time there is some.
void Player::Impl::RunPending()
{
    if (running) return;
    running = true;
    int blocks = 0;
    bool waiting = false;
    while (blocks < kMaxBlocksPerStep && (!initPending.empty() || !constructPending.empty() || !pending.empty())) {
        if (!vm->MayStart()) {
            waiting = true;
            break;
        }
        auto& queue = !initPending.empty() ? initPending : !constructPending.empty() ? constructPending : pending;
        PendingActions p = std::move(queue.front());
        queue.pop_front();
        if ((!Reachable(p.owner) && !LibraryScope(p.owner)) || !p.owner->object) continue;
        ++blocks;
        if (p.code) {
            // A block a bound stopped does not run again when its frame comes back.
            if (stoppedBlocks.count(p.code)) continue;
            if (!vm->Run(avm::Code{p.code, 0, p.code->size()}, p.owner->object)) stoppedBlocks.insert(p.code);
        } else if (p.target && p.message) {
            std::vector<avm::Value> args{avm::Value::Str(p.message)};
            if (p.argument) args.push_back(avm::Value::Obj(p.argument));
            vm->CallMethod(p.target, "broadcastMessage", std::move(args), p.message);
        } else if (p.target) {
            if (p.target->native) vm->CallMethod(p.target, p.method);
        } else if (p.method) {
            vm->CallMethod(p.owner->object, p.method);
        } else if (p.making != Making::None) {
            Construct(*p.owner, p.making);
        }
    }
    SyncFields(root);
    if (!waiting) {
        pending.clear();
        initPending.clear();
        constructPending.clear();
        unloading.clear();
    }
    running = false;
    work = 0;
    vm->CollectIfDue();
}

void Player::Impl::StageSize(double* width, double* height)
{
    *width = (movie->frameSize.xmax - movie->frameSize.xmin) / 20.0;
    *height = (movie->frameSize.ymax - movie->frameSize.ymin) / 20.0;
}

int Player::Impl::ClipVersion(avm::Object* clip)
{
    TimelineState* tl = TimelineOf(clip);
    return tl && tl->movie ? tl->movie->version : -1;
}

void Player::Impl::Trace(const std::string& text)
{
    // Movies before version 6 write their texts in the system's code page.
    std::string utf8 = movie->version >= 6 ? text : text::GbkToUtf8(text);
    if (std::getenv("ZV_SCRIPT_ALERTS")) std::fprintf(stderr, "flash: %s\n", utf8.c_str());
    if (traceHandler) traceHandler(utf8);
}

void Player::Impl::ScriptStopped(const std::string& text)
{
    // Movies before version 6 name their clips in the system's code page.
    const std::string utf8 = movie->version >= 6 ? text : text::GbkToUtf8(text);
    if (stopHandler)
        stopHandler(utf8);
    else
        avm::Host::ScriptStopped(utf8);
}

void Player::Impl::Roots(std::vector<avm::Object*>* roots)
{
    std::function<void(TimelineState&)> walk = [&](TimelineState& tl) {
        if (tl.object) roots->push_back(tl.object);
        if (tl.mask) roots->push_back(tl.mask);
        for (auto& [depth, inst] : tl.list) {
            if (inst.sprite) walk(*inst.sprite);
            if (inst.ref.object) roots->push_back(inst.ref.object);
        }
    };
    walk(root);
    for (auto& [n, level] : levels) walk(*level);
    for (auto& gone : unloading) walk(*gone);
    for (auto& [lib, scope] : libraryScopes) walk(*scope);
    for (avm::Object* o : {dragged, hoverClip, pressedClip, focus})
        if (o) roots->push_back(o);
    for (avm::Object* o : masks) roots->push_back(o);
    for (void* o : sounds->Scripts()) roots->push_back(static_cast<avm::Object*>(o));
    for (const auto& [id, load] : loads) {
        if (load.target) roots->push_back(load.target);
        if (load.loader) roots->push_back(load.loader);
    }
    // Blocks waiting for the next frame's share keep what they are about.
    for (const auto* queue : {&pending, &initPending, &constructPending})
        for (const auto& p : *queue)
            for (avm::Object* o : {p.argument, p.target})
                if (o) roots->push_back(o);
    for (const auto& [stream, play] : netPlays) roots->push_back(stream);
    for (auto it = videoSources.begin(); it != videoSources.end();) {
        if (!it->first->native) {  // its instance left the stage
            it = videoSources.erase(it);
            continue;
        }
        roots->push_back(it->first);
        if (it->second.stream) roots->push_back(it->second.stream);
        ++it;
    }
}

// One frame of the movie; true when anything drawn may have changed.
bool Player::Impl::Frame()
{
    ++steps;
    EnterFrameEvents(root);
    for (auto& [n, level] : levels) EnterFrameEvents(*level);
    bool moved = Step(root, true);
    for (auto& [n, level] : levels) moved = Step(*level, false) || moved;
    moved = AdvanceNetPlays() || moved;
    bool ran = !pending.empty() || !initPending.empty() || !constructPending.empty();
    RunPending();
    size_t before = vm->heap().Count();
    vm->RunIntervals(Timer());
    RunPending();
    return moved || ran || before != vm->heap().Count();
}

}  // namespace flash
