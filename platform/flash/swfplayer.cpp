// The SWF player: timelines, display lists, actions, buttons and drawing.
#include "platform/flash/swfplayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/flash/avm_sound.h"
#include "platform/flash/avm_vm.h"
#include "platform/flash/swfcanvas.h"
#include "platform/flash/swffield.h"
#include "platform/flash/swffilter.h"
#include "platform/flash/swfinput.h"
#include "platform/flash/flv.h"
#include "platform/flash/swfrender.h"
#include "platform/flash/swfsound.h"
#include "platform/flash/swfvideo.h"
#include "platform/media/decoder.h"
#include "platform/picture/plbudget.h"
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
// Frames one Advance may play to catch up with a stream sound.
constexpr int kMaxCatchUpFrames = 120;
// Movies loaded one into another, at most; and the highest level a movie loads into.
constexpr int kMaxLoadNesting = 8;
// Movies one player loads, at most: each is kept while the player lives, as what it drew
// and queued may point into it.
constexpr size_t kMaxLoadedMovies = 64;
constexpr size_t kMaxNetStreams = 8;  // NetStreams playing or loading at once
// Edges or instances a script's call makes the player go through, for one step of its budget.
constexpr size_t kHostUnitsPerStep = 16;
constexpr int kMaxLevel = 999;

}  // namespace

// The state of the stage: placed instances, timelines and the actions they wait to run.
struct TimelineState;

// A script object that stands for something the player owns; cleared when that goes.
struct ScriptRef {
    avm::Object* object = nullptr;
    ScriptRef() = default;
    ScriptRef(ScriptRef&& o) noexcept : object(o.object) { o.object = nullptr; }
    ScriptRef& operator=(ScriptRef&& o) noexcept
    {
        if (this != &o) {
            Clear();
            object = o.object;
            o.object = nullptr;
        }
        return *this;
    }
    ScriptRef(const ScriptRef&) = delete;
    ScriptRef& operator=(const ScriptRef&) = delete;
    ~ScriptRef() { Clear(); }
    void Clear()
    {
        if (object) object->native = nullptr;
        object = nullptr;
    }
};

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
    // Drawn into a layer of its own when any of these asks for it.
    std::shared_ptr<const std::vector<Filter>> filters;
    uint8_t blend = 0;
    bool cacheAsBitmap = false;
    bool scripted = false;  // moved by a script: the timeline no longer moves it
    bool swapped = false;   // its depth swapped by a script: the timeline no longer places or removes it
    // The scale (per cent) and rotation (degrees) scripts last set, read back as set; the
    // matrix's own when not set since the timeline placed it.
    bool hasTransform = false;
    double xscale = 100, yscale = 100, rotation = 0;
    int8_t focusRect = -1;  // its own _focusrect: 1 shown, 0 not, -1 the movie's
    bool opaque = false;  // opaqueBackground: a clip's bounds filled with this colour under it
    uint32_t opaqueColour = 0;
    // Text fields: their own text, the timeline they are on and their object.
    std::shared_ptr<EditText> edit;
    TimelineState* owner = nullptr;
    bool bound = false;  // the variable it shows was read once
    ScriptRef ref;  // a text field's or a button's object
    std::shared_ptr<const Character> own;  // what a script attached (a bitmap), when character is its
    bool smooth = true;  // a bitmap's pixels interpolated when scaled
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
    // What the drawing methods drew, under the children; the pen and open styles.
    std::unique_ptr<Shape> drawing;
    int drawFill = -1, drawLine = -1;
    double penX = 0, penY = 0, fillX = 0, fillY = 0;
    avm::Object* mask = nullptr;  // setMask
    SoundMixer* sounds = nullptr;  // told when it goes
    // The movie whose characters it places: the main one, or one loaded into it or an
    // ancestor; loaded holds a movie loaded here, url its address.
    const Movie* movie = nullptr;
    std::shared_ptr<const Movie> loaded;
    std::string url;
    int loads = 0;  // movies loaded into it and its ancestors
    int level = 0;  // the level of a timeline without a parent
    // A level's own place on the stage (_x, _y, scale, rotation, alpha, visibility) once a
    // script set one.
    std::unique_ptr<Instance> levelPlace;
    ~TimelineState()
    {
        if (sounds) sounds->Gone(this);
        if (live) --*live;
        if (object) object->native = nullptr;
    }
};

// A script waiting to run: an action block, an event method of the owner's clip (or of
// target, a button or broadcaster, when given), or the constructor of the class registered
// for the owner's sprite when it runs (init actions before it may register it).
struct PendingActions {
    TimelineState* owner;
    ActionCode code;
    const char* method = nullptr;
    avm::Object* target = nullptr;
    const char* message = nullptr;  // a broadcaster's message
    bool construct = false;
    avm::Object* argument = nullptr;  // what the message is about, when anything
};

static TimelineState* TimelineOf(avm::Object* o)
{
    return o && o->kind == avm::Object::Kind::Clip ? static_cast<TimelineState*>(o->native) : nullptr;
}

// The instance a clip or text field object stands for, and the timeline it is on.
static Instance* InstanceOf(avm::Object* o)
{
    if (TimelineState* tl = TimelineOf(o)) return tl->instance;
    return o && o->OnStage() ? static_cast<Instance*>(o->native) : nullptr;
}

static TimelineState* OwnerOf(avm::Object* o)
{
    if (TimelineState* tl = TimelineOf(o)) return tl->parent;
    Instance* inst = InstanceOf(o);
    return inst ? inst->owner : nullptr;
}

struct Player::Impl : avm::Host, avm::SoundHost {
    std::shared_ptr<const Movie> movie;
    std::unique_ptr<avm::Vm> vm;
    std::unique_ptr<SoundMixer> sounds;  // outlives the timelines
    TimelineState root;
    bool loop = true;
    Quality quality = Quality::High;
    uint32_t background = 0xFFFFFFFF;
    int viewW = 0, viewH = 0;
    bool mouseDown = false;
    std::function<void(const std::string&, const std::string&)> urlHandler;
    std::function<void(const std::string&)> traceHandler;
    std::function<void(const std::string&, const std::string&)> commandHandler;
    std::deque<PendingActions> pending;
    std::deque<PendingActions> initPending;  // init actions run before the rest
    // Clips taken off the stage, kept until their unload events ran.
    std::vector<std::unique_ptr<TimelineState>> unloading;
    std::set<std::pair<const Movie*, uint16_t>> initDone;  // sprites whose init actions ran
    // A clip for each shared library whose init actions ran, off the stage: their scope.
    std::map<const Movie*, std::unique_ptr<TimelineState>> libraryScopes;
    // Movies loaded into levels above 0.
    std::map<int, std::unique_ptr<TimelineState>> levels;
    const Movie* drawMovie = nullptr;  // the movie of the timeline being drawn
    std::vector<std::shared_ptr<Movie>> loadedMovies;
    std::shared_ptr<Movie> ownMain;  // the main movie's copy, when it imports characters
    // Shared libraries by address: done once loaded or failed, the movie read (null when
    // it failed), and the imports waiting for it (the importer and the import's index).
    struct Library {
        bool done = false;
        Movie* movie = nullptr;
        std::vector<std::pair<Movie*, size_t>> waiting;
    };
    std::map<std::string, Library> libraries;
    // Movies with imports: for each import, whether its library came or failed.
    std::map<const Movie*, std::vector<bool>> importsDone;
    bool running = false;
    long steps = 0;                          // frames advanced, the scripts' clock
    double dateOrigin = 0;                   // the scripts' dates at the first frame
    double mouseX = 0, mouseY = 0;           // stage twips
    avm::Object* dragged = nullptr;
    avm::Object* focus = nullptr;  // the text field, button or clip that has the focus
    bool focusShown = false;       // given by the keyboard: a button's or clip's rectangle shows
    bool focusRect = true;         // _focusrect
    Shape focusFrame;              // the rectangle drawn
    std::vector<std::unique_ptr<Shape>> backdrops;  // opaque backgrounds of the drawing under way
    FieldCaret caret;              // and its selection
    std::set<int> keysDown;
    int lastKey = 0, lastAscii = 0;
    std::set<avm::Object*> masks;        // clips that mask others: not drawn themselves
    SwfMatrix drawView;                  // stage to view of the drawing under way
    avm::Object* hoverClip = nullptr;    // the clip with button events under the mouse
    avm::Object* pressedClip = nullptr;  // the one pressed
    Character emptySprite, emptyField;   // what scripts' own clips and fields stand on
    bool dragLock = false, dragBounded = false;
    double dragBox[4] = {0, 0, 0, 0};
    double dragDX = 0, dragDY = 0;
    Renderer renderer;
    GlyphIndexes fieldGlyphs;  // for measuring fields
    // Loads of the scripts under way, by id, and those that ended, in order.
    Player::LoadHandler loadHandler;
    struct LoadUnderWay {
        avm::Host::LoadKind kind;
        avm::Object* target;
        std::string url;
        int level;  // a movie for a level not there yet: its number, else -1
        bool library = false;  // a shared library, by its address
        avm::Object* loader = nullptr;  // a MovieClipLoader that hears of it
        // Bytes come so far and of how many (0: not known), as the fetch reports them; the
        // loader has heard onLoadStart, and of `told` bytes.
        size_t loaded = 0, total = 0;
        bool started = false;
        size_t told = 0;
    };
    std::map<int, LoadUnderWay> loads;
    int nextLoad = 1;
    // NetStreams by their objects: the file they play and where they stand; Video
    // instances' objects by the NetStream they show.
    struct NetPlay {
        int load = 0;  // the load under way, 0 when none
        std::shared_ptr<void> share;  // the work's budget held for the file's frames and sound
        FlvMedia media;
        std::unique_ptr<VideoDecoder> decoder;
        uint16_t sound = 0;  // the file's sound as a loaded sound, 0 when none
        double bytes = 0;
        double position = 0;  // ms, where it stood at startedAt
        double startedAt = 0;  // the player's time (ms) it went on from position
        bool playing = false, paused = false;
    };
    std::map<avm::Object*, NetPlay> netPlays;
    struct VideoSource {
        avm::Object* stream = nullptr;
        int clearedAt = -1;  // the frame Video.clear took away
    };
    std::map<avm::Object*, VideoSource> videoSources;
    std::deque<std::tuple<int, bool, std::vector<uint8_t>>> arrived;
    struct WaitingLoad {
        int id;
        std::string url;
        bool post;
        std::string body;
    };
    std::deque<WaitingLoad> waiting;  // asked for before there was a handler
    int liveSprites = 0;
    long work = 0;
    long unnamed = 0;  // instances the timelines placed without a name
    bool withoutStrokes = false;  // bounds measured for getRect
    SwfRect edgeArea;             // the last shape's edge bounds measured
    int entering = 0;  // the frame whose tags Apply applies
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

    const Character* Find(const Movie* in, uint16_t id) const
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
        tl.sounds = sounds.get();
        const Movie* placing = parent ? parent->movie : drawMovie;
        tl.movie = inst.character->home ? inst.character->home : placing;
        if (parent && runActions) LibraryInitFor(inst, placing);
        tl.loads = parent ? parent->loads : 0;
        if (parent) {
            tl.parent = parent;
            tl.instance = &inst;
            tl.object = vm->NewClipObject(&tl);
            // Construct events, the registered class, initialize events, then load.
            if (runActions) {
                QueueEvent(tl, EventConstruct, nullptr);
                const bool exported = Exported(placing, inst.characterId);
                if (exported) pending.push_back({&tl, nullptr, nullptr, nullptr, nullptr, true});
                QueueEvent(tl, EventInitialize, nullptr);
                // The class, registered by init actions still to run, may bring onLoad.
                QueueEvent(tl, EventLoad, exported ? nullptr : "onLoad");
                if (exported) pending.push_back({&tl, nullptr, "onLoad"});
            }
        }
        EnterFrame(tl, 0, runActions);
    }

    // A text field's own copy of its text and its object.
    void InitField(Instance& inst, TimelineState& tl, const EditText& edit)
    {
        inst.edit = std::make_shared<EditText>(edit);
        inst.owner = &tl;
        inst.ref.object = vm->NewTextFieldObject(&inst);
    }

    // The class a script registered for the linkage name a sprite is exported under.
    avm::Object* RegisteredClass(const Movie* in, uint16_t id)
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

    static bool Exported(const Movie* in, uint16_t id)
    {
        if (!in) return false;
        for (const auto& [name, exported] : in->exports)
            if (exported == id) return true;
        return false;
    }

    // A clip becomes an instance of the class registered for its sprite, if any.
    void Construct(TimelineState& tl)
    {
        const Movie* placing = tl.parent ? tl.parent->movie : tl.movie;
        avm::Object* ctor = tl.instance ? RegisteredClass(placing, tl.instance->characterId) : nullptr;
        if (!ctor) return;
        avm::Value proto = vm->Peek(ctor, "prototype");
        if (proto.IsObject()) tl.object->proto = proto.o;
        vm->CallFromHost(avm::Value::Obj(ctor), avm::Value::Obj(tl.object), {});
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

    // Whether a timeline may still run scripts: on the display, or leaving it.
    bool Reachable(const TimelineState* tl) const
    {
        if (Alive(tl, root)) return true;
        for (const auto& [n, level] : levels)
            if (Alive(tl, *level)) return true;
        for (const auto& gone : unloading)
            if (Alive(tl, *gone)) return true;
        return false;
    }

    // Unload events of a timeline leaving the stage and of its clips, children first.
    void QueueUnload(TimelineState& tl)
    {
        for (auto& [depth, inst] : tl.list)
            if (inst.sprite) QueueUnload(*inst.sprite);
        if (tl.object) QueueEvent(tl, EventUnload, "onUnload");
    }

    // An instance leaves the stage: a clip with unload events is kept, apart from the
    // stage, until they ran.
    void Unload(Instance& inst)
    {
        if (!inst.sprite || !inst.sprite->object) return;
        const size_t before = pending.size();
        QueueUnload(*inst.sprite);
        if (pending.size() == before) return;
        inst.sprite->instance = nullptr;
        inst.sprite->parent = nullptr;
        unloading.push_back(std::move(inst.sprite));
    }

    std::map<int, Instance>::iterator Remove(TimelineState& tl, std::map<int, Instance>::iterator it)
    {
        Unload(it->second);
        return tl.list.erase(it);
    }

    // Empties a depth before something new is placed there.
    void Vacate(TimelineState& tl, int key)
    {
        auto it = tl.list.find(key);
        if (it != tl.list.end()) Remove(tl, it);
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
    void EnterFrame(TimelineState& tl, int frame, bool runActions)
    {
        const auto& frames = tl.timeline->frames;
        const int ready = ReadyFrames(tl);
        if (ready <= 0) return;
        frame = std::max(0, std::min(frame, ready - 1));
        if (frame == tl.frame) return;
        const int from = tl.frame;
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
    bool Step(TimelineState& tl, bool isRoot)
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
            if ((!Reachable(p.owner) && !LibraryScope(p.owner)) || !p.owner->object) continue;
            ++blocks;
            if (p.code) {
                vm->Run(avm::Code{p.code, 0, p.code->size()}, p.owner->object);
            } else if (p.target && p.message) {
                std::vector<avm::Value> args{avm::Value::Str(p.message)};
                if (p.argument) args.push_back(avm::Value::Obj(p.argument));
                vm->CallMethod(p.target, "broadcastMessage", std::move(args));
            } else if (p.target) {
                if (p.target->native) vm->CallMethod(p.target, p.method);
            } else if (p.method) {
                vm->CallMethod(p.owner->object, p.method);
            } else if (p.construct) {
                Construct(*p.owner);
            }
        }
        SyncFields(root);
        pending.clear();
        initPending.clear();
        unloading.clear();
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

    // A level, in its own place on the stage when a script set one.
    void DrawLevel(TimelineState& tl, const SwfMatrix& view)
    {
        const Instance* place = tl.levelPlace.get();
        if (place && !place->visible) return;
        DrawList(tl, place ? view * place->matrix : view, place ? place->cxform : SwfCxForm(), kMaxNesting + 8);
    }

    void DrawList(TimelineState& tl, const SwfMatrix& m, const SwfCxForm& cx, int budget)
    {
        const Movie* outer = drawMovie;
        drawMovie = tl.movie;
        if (tl.drawing) renderer.DrawShape(*tl.drawing, m, cx, *drawMovie);
        int clipUntil = -1;
        for (auto& [depth, inst] : tl.list) {
            if (clipUntil >= 0 && depth > clipUntil) {
                renderer.PopClip();
                clipUntil = -1;
            }
            if (!inst.visible) continue;
            if (ObjectOf(inst) && masks.count(ObjectOf(inst))) continue;
            SwfMatrix im = m * inst.matrix;
            SwfCxForm icx = cx * inst.cxform;
            if (inst.clipDepth > 0) {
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
            if (mask && OnStage(maskObject) && SpaceOf(maskObject, &maskSpace)) {
                renderer.PushClip(Outline(*mask, drawView * maskSpace, true));
                DrawLayered(inst, im, icx, budget, inst.filters.get(), inst.blend, inst.cacheAsBitmap);
                renderer.PopClip();
                continue;
            }
            DrawLayered(inst, im, icx, budget, inst.filters.get(), inst.blend, inst.cacheAsBitmap);
        }
        if (clipUntil >= 0) renderer.PopClip();
        drawMovie = outer;
    }

    // An object with filters, a blend mode or a cached bitmap is drawn into a layer of its
    // own, which takes its colour transform and is blended onto the stage.
    void DrawLayered(Instance& inst, const SwfMatrix& m, const SwfCxForm& cx, int budget,
                     const std::vector<Filter>* filters, uint8_t blend, bool cache)
    {
        static const std::vector<Filter> none;
        if (!filters) filters = &none;
        if (filters->empty() && blend <= BlendNormal && !cache) return DrawInstance(inst, m, cx, budget);
        const double scale = std::sqrt(std::fabs(drawView.a * drawView.d - drawView.b * drawView.c)) * 20;
        if (!renderer.BeginLayer(FilterReach(*filters, scale))) return DrawInstance(inst, m, cx, budget);
        DrawInstance(inst, m, SwfCxForm(), budget);
        renderer.EndLayer(*filters, blend, cx, scale);
    }

    // Whether a clip or text field is on the stage.
    bool OnStage(avm::Object* o)
    {
        if (TimelineState* tl = TimelineOf(o)) return tl->instance && Alive(tl, root);
        Instance* inst = InstanceOf(o);
        return inst && inst->owner && Alive(inst->owner, root);
    }

    // The filled areas an instance draws, for masks and hit tests; a text field's, in a
    // mask, are the glyphs of its embedded fonts.
    // A clip's opaque background: its bounds filled.
    void DrawBackdrop(const Instance& inst, const SwfMatrix& m, const SwfCxForm& cx)
    {
        SwfRect r;
        if (!Bounds(*inst.sprite, SwfMatrix(), &r, kMaxNesting)) return;
        auto shape = std::make_unique<Shape>();
        FillStyle fill;
        fill.argb = 0xFF000000 | inst.opaqueColour;
        shape->fills.push_back(fill);
        const int32_t corners[5][2] = {{r.xmin, r.ymin}, {r.xmax, r.ymin}, {r.xmax, r.ymax}, {r.xmin, r.ymax}, {r.xmin, r.ymin}};
        for (int i = 0; i < 4; ++i)
            shape->edges.push_back({corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1], corners[i + 1][0],
                                    corners[i + 1][1], false, -1, 0, -1});
        shape->bounds = r;
        renderer.DrawShape(*shape, m, cx, *drawMovie);
        backdrops.push_back(std::move(shape));
    }

    std::vector<std::pair<const Shape*, SwfMatrix>> Outline(const Instance& inst, const SwfMatrix& m, bool glyphs = false)
    {
        std::vector<std::pair<const Shape*, SwfMatrix>> out;
        if (inst.edit && glyphs) {
            const FieldLayout layout = LayoutField(*inst.edit, MovieOf(inst), 20, &fieldGlyphs);
            for (const auto& g : layout.glyphs)
                out.push_back({&g.font->glyphs[g.index], m * GlyphPlace(*g.font, g.size, g.x, g.y)});
            return out;
        }
        if (const Shape* shape = ShapeOf(inst)) out.push_back({shape, m});
        if (inst.sprite && inst.sprite->drawing) out.push_back({inst.sprite->drawing.get(), m});
        if (inst.sprite)
            for (auto& [d, child] : inst.sprite->list) {
                auto more = Outline(child, m * child.matrix, glyphs);
                out.insert(out.end(), more.begin(), more.end());
            }
        return out;
    }

    void DrawInstance(Instance& inst, const SwfMatrix& m, const SwfCxForm& cx, int budget)
    {
        if (!inst.character || budget <= 0) return;
        // An imported character's parts are the library's.
        const Movie* outer = drawMovie;
        if (inst.character->home) drawMovie = inst.character->home;
        DrawCharacter(inst, m, cx, budget);
        drawMovie = outer;
    }

    void DrawCharacter(Instance& inst, const SwfMatrix& m, const SwfCxForm& cx, int budget)
    {
        switch (inst.character->kind) {
        case Character::ShapeKind:
        case Character::MorphKind: {
            const Shape* shape = ShapeOf(inst);
            edgesDrawn += shape->edges.size();
            if (edgesDrawn <= kMaxEdgesPerDraw) renderer.DrawShape(*shape, m, cx, *drawMovie);
            break;
        }
        case Character::SpriteKind:
            if (inst.sprite && inst.opaque) DrawBackdrop(inst, m, cx);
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
                const Character* c = Find(drawMovie, r->characterId);
                if (!c || c->kind == Character::ButtonKind) continue;
                Instance part;
                part.character = c;
                part.characterId = r->characterId;
                if (c->kind == Character::SpriteKind) InitSprite(part, kMaxNesting - 1, false);
                DrawLayered(part, m * r->matrix, cx * r->cxform, budget - 1, r->filters.get(), r->blend, false);
            }
            break;
        }
        case Character::BitmapKind:
            renderer.DrawBitmap(*inst.character->bitmap, m, cx, inst.smooth);
            break;
        case Character::TextKind:
        case Character::EditTextKind: {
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

    // ---------------------------------------------------------------- buttons

    struct Hit {
        Instance* button = nullptr;
        TimelineState* owner = nullptr;
    };

    bool HitsShape(const Movie* in, const Character* c, const SwfMatrix& m, double x, double y, int budget)
    {
        if (!c || budget <= 0) return false;
        if (c->home) in = c->home;
        if (c->kind == Character::ShapeKind) return Renderer::Contains(*c->shape, m, x, y);
        if (c->kind == Character::SpriteKind) {
            for (const auto& f : c->sprite->frames.front().tags)
                if (f.kind == ControlTag::Place && f.hasCharacter &&
                    HitsShape(in, Find(in, f.characterId), m * f.matrix, x, y, budget - 1))
                    return true;
        }
        return false;
    }

    // The topmost button under the view point; hidden ones and those in hidden clips take
    // no part.
    void FindButton(TimelineState& tl, const SwfMatrix& m, double x, double y, Hit* hit)
    {
        for (auto& [depth, inst] : tl.list) {
            if (!inst.visible) continue;
            SwfMatrix im = m * inst.matrix;
            if (inst.sprite) FindButton(*inst.sprite, im, x, y, hit);
            if (!inst.character || inst.character->kind != Character::ButtonKind) continue;
            const Movie* parts = inst.character->home ? inst.character->home : tl.movie;
            for (const auto& r : inst.character->button->records)
                if ((r.states & 8) && HitsShape(parts, Find(parts, r.characterId), im * r.matrix, x, y, 4)) {
                    hit->button = &inst;
                    hit->owner = &tl;
                    break;
                }
        }
    }

    // The topmost text field under the view point.
    void FindField(TimelineState& tl, const SwfMatrix& m, double x, double y, avm::Object** hit, double* local = nullptr)
    {
        for (auto& [depth, inst] : tl.list) {
            if (!inst.visible) continue;
            SwfMatrix im = m * inst.matrix, inv;
            if (inst.sprite) FindField(*inst.sprite, im, x, y, hit, local);
            if (!inst.edit || !inst.ref.object || !Invert(im, &inv)) continue;
            double lx = inv.a * x + inv.c * y + inv.tx, ly = inv.b * x + inv.d * y + inv.ty;
            const SwfRect& b = inst.edit->bounds;
            if (lx >= b.xmin && lx <= b.xmax && ly >= b.ymin && ly <= b.ymax) {
                *hit = inst.ref.object;
                if (local) local[0] = lx, local[1] = ly;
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
        ButtonSound(b, owner, condition);
        for (const auto& ca : b.character->button->actions)
            if (ca.conditions & condition) pending.push_back({&owner, ca.code});
        // The button object's event methods.
        static const std::pair<uint16_t, const char*> methods[] = {
            {CondIdleToOverUp, "onRollOver"}, {CondOverUpToIdle, "onRollOut"}, {CondOverUpToOverDown, "onPress"},
            {CondOverDownToOverUp, "onRelease"}, {CondOverDownToOutDown, "onDragOut"},
            {CondOutDownToOverDown, "onDragOver"}, {CondOutDownToIdle, "onReleaseOutside"},
            {CondOverDownToIdle, "onReleaseOutside"}};
        avm::Object* self = b.ref.object;
        if (!self) return;
        for (const auto& [bit, method] : methods)
            if ((condition & bit) && vm->HasProperty(self, method)) pending.push_back({&owner, nullptr, method, self});
    }

    // Enter-frame events of every clip on the stage, before the frames move on.
    void EnterFrameEvents(TimelineState& tl)
    {
        if (tl.object) QueueEvent(tl, EventEnterFrame, "onEnterFrame");
        for (auto& [depth, inst] : tl.list)
            if (inst.sprite) EnterFrameEvents(*inst.sprite);
    }

    // Clip events of the mouse and keys, to every clip that has them, children first.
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
        // The levels from the bottom up, each where a script put it.
        std::vector<std::pair<TimelineState*, SwfMatrix>> tops{{&root, view}};
        for (auto& [n, level] : levels) tops.emplace_back(level.get(), view);
        for (auto& [top, m] : tops)
            if (top->levelPlace) m = m * top->levelPlace->matrix;
        // A hidden level takes no part in the hit tests.
        const auto shown = [](const TimelineState* top) { return !top->levelPlace || top->levelPlace->visible; };
        const char* message = kind == Mouse::Down ? "onMouseDown" : kind == Mouse::Up ? "onMouseUp" : "onMouseMove";
        for (auto& [top, m] : tops)
            MouseEvents(*top, kind == Mouse::Down ? EventMouseDown : kind == Mouse::Up ? EventMouseUp : EventMouseMove, message);
        avm::Value listeners = vm->Peek(vm->mouse, "_listeners");
        if (listeners.IsObject() && !listeners.o->elems.empty())
            pending.push_back({&root, nullptr, nullptr, vm->mouse, message});
        if (kind == Mouse::Down) {
            // A click in a field that takes typing gives it the focus (one that is not
            // selectable takes it only from scripts); elsewhere, a button or clip too, takes
            // it away.
            avm::Object* field = nullptr;
            double local[2] = {0, 0};
            for (auto& [top, m] : tops)
                if (shown(top)) FindField(*top, m, x, y, &field, local);
            Instance* inst = InstanceOf(field);
            if (inst && !inst->edit->readOnly && inst->edit->selectable) {
                SetFocusedField(field);
                // The caret where the click was.
                const FieldLayout layout = Measure(*inst);
                caret.begin = caret.end = static_cast<int>(std::min(FieldIndexAt(layout, local[0], local[1]), inst->edit->text.size()));
            } else if (!inst) {
                SetFocusedField(nullptr);
            }
        }
        Hit hit;
        for (auto& [top, m] : tops)
            if (shown(top)) FindButton(*top, m, x, y, &hit);
        avm::Object* overClip = nullptr;
        if (!hit.button)
            for (auto& [top, m] : tops)
                if (shown(top)) FindClip(*top, m, x, y, &overClip);
        ClipButtons(kind, overClip);
        if (kind == Mouse::Down) mouseDown = true;
        if (kind == Mouse::Up) mouseDown = false;
        bool changed = false;
        const auto eachButton = [&](const std::function<void(Instance&, TimelineState&)>& fn) {
            for (auto& [top, m] : tops) ForEachButton(*top, fn);
        };
        eachButton([&](Instance& b, TimelineState& owner) {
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
        if (tl && tl->levelPlace) chain.push_back(&tl->levelPlace->matrix);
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

    static void Extend(SwfRect* out, const SwfRect& r, bool* any)
    {
        if (!*any) *out = r;
        out->xmin = std::min(out->xmin, r.xmin), out->xmax = std::max(out->xmax, r.xmax);
        out->ymin = std::min(out->ymin, r.ymin), out->ymax = std::max(out->ymax, r.ymax);
        *any = true;
    }

    static SwfRect Transform(const SwfRect& local, const SwfMatrix& m)
    {
        SwfRect r;
        double xs[4] = {double(local.xmin), double(local.xmax), double(local.xmin), double(local.xmax)};
        double ys[4] = {double(local.ymin), double(local.ymin), double(local.ymax), double(local.ymax)};
        for (int i = 0; i < 4; ++i) {
            auto x = static_cast<int32_t>(std::max(-2e9, std::min(2e9, std::round(m.a * xs[i] + m.c * ys[i] + m.tx))));
            auto y = static_cast<int32_t>(std::max(-2e9, std::min(2e9, std::round(m.b * xs[i] + m.d * ys[i] + m.ty))));
            if (i == 0) r = SwfRect{x, x, y, y};
            r.xmin = std::min(r.xmin, x), r.xmax = std::max(r.xmax, x);
            r.ymin = std::min(r.ymin, y), r.ymax = std::max(r.ymax, y);
        }
        return r;
    }

    // Bounds in twips of what a timeline draws, in the space of m; false when it draws nothing.
    bool Bounds(const TimelineState& tl, const SwfMatrix& m, SwfRect* out, int budget)
    {
        bool any = false;
        if (tl.drawing && !tl.drawing->edges.empty()) {
            // The drawing's bounds are its edges'; with strokes, half the widest line more.
            SwfRect r = tl.drawing->bounds;
            if (!withoutStrokes) {
                int32_t half = 0;
                for (const auto& l : tl.drawing->lines) half = std::max<int32_t>(half, l.width / 2);
                r.xmin -= half, r.xmax += half, r.ymin -= half, r.ymax += half;
            }
            Extend(out, Transform(r, m), &any);
        }
        for (const auto& [depth, inst] : tl.list) {
            SwfRect r;
            if (InstanceBounds(inst, m, &r, budget)) Extend(out, r, &any);
        }
        return any;
    }

    // Bounds of one instance placed in the space of m.
    // Work the player does for the running script, paid for from its budget.
    void Charge(size_t units)
    {
        if (vm && vm->Running() && units >= kHostUnitsPerStep) vm->Spend(static_cast<long>(units / kHostUnitsPerStep));
    }

    bool InstanceBounds(const Instance& inst, const SwfMatrix& m, SwfRect* out, int budget)
    {
        if (!inst.character || budget <= 0) return false;
        Charge(kHostUnitsPerStep);
        SwfMatrix im = m * inst.matrix;
        if (inst.sprite) return Bounds(*inst.sprite, im, out, budget - 1);
        if (inst.character->kind == Character::ButtonKind) return ButtonBounds(inst, im, out, budget);
        const SwfRect* local = inst.edit ? &inst.edit->bounds : LocalBounds(inst);
        if (!local) return false;
        *out = Transform(*local, im);
        return true;
    }

    // Bounds of an instance in its own space.
    bool OwnBounds(const Instance& inst, SwfRect* out)
    {
        if (!inst.character) return false;
        if (inst.sprite) return Bounds(*inst.sprite, SwfMatrix(), out, kMaxNesting);
        if (inst.character->kind == Character::ButtonKind) return ButtonBounds(inst, SwfMatrix(), out, kMaxNesting);
        const SwfRect* local = LocalBounds(inst);
        if (!local) return false;
        *out = *local;
        return true;
    }

    // A button's bounds: those of what its up state shows.
    bool ButtonBounds(const Instance& inst, const SwfMatrix& m, SwfRect* out, int budget)
    {
        const Movie* parts = inst.character->home ? inst.character->home : inst.owner ? inst.owner->movie : movie.get();
        bool any = false;
        for (const auto& r : inst.character->button->records) {
            const Character* c = (r.states & 1) ? Find(parts, r.characterId) : nullptr;
            // Sprites in a button are not played until shown: they have no bounds yet.
            if (!c || c->kind == Character::ButtonKind || c->kind == Character::SpriteKind) continue;
            Instance part;
            part.character = c;
            part.matrix = r.matrix;
            SwfRect b;
            if (InstanceBounds(part, m, &b, budget - 1)) Extend(out, b, &any);
        }
        return any;
    }

    // The area a shape's edges cover, curves to their extremes: its bounds without strokes.
    static SwfRect EdgeBounds(const Shape& s)
    {
        if (s.edges.empty()) return s.bounds;
        double x0 = s.edges[0].x0, x1 = x0, y0 = s.edges[0].y0, y1 = y0;
        auto take = [&](double x, double y) {
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        };
        // A quadratic's extreme along one axis, where its derivative is zero within the edge.
        auto extreme = [](double a, double c, double b, double* t) {
            const double d = a - 2 * c + b;
            if (d == 0) return false;
            *t = (a - c) / d;
            return *t > 0 && *t < 1;
        };
        for (const auto& e : s.edges) {
            take(e.x0, e.y0), take(e.x1, e.y1);
            if (!e.curve) continue;
            double t;
            auto at = [&](double t2, double a, double c, double b) {
                return (1 - t2) * (1 - t2) * a + 2 * (1 - t2) * t2 * c + t2 * t2 * b;
            };
            if (extreme(e.x0, e.cx, e.x1, &t)) take(at(t, e.x0, e.cx, e.x1), at(t, e.y0, e.cy, e.y1));
            if (extreme(e.y0, e.cy, e.y1, &t)) take(at(t, e.x0, e.cx, e.x1), at(t, e.y0, e.cy, e.y1));
        }
        return SwfRect{static_cast<int32_t>(std::floor(x0)), static_cast<int32_t>(std::ceil(x1)),
                       static_cast<int32_t>(std::floor(y0)), static_cast<int32_t>(std::ceil(y1))};
    }

    const SwfRect* LocalBounds(const Instance& inst)
    {
        if (withoutStrokes && (inst.character->kind == Character::ShapeKind || inst.character->kind == Character::MorphKind)) {
            const Shape* shape = ShapeOf(inst);
            if (!shape) return nullptr;
            edgeArea = EdgeBounds(*shape);
            return &edgeArea;
        }
        switch (inst.character->kind) {
        case Character::ShapeKind: return &inst.character->shape->bounds;
        case Character::MorphKind: return &inst.character->morph->start.bounds;
        case Character::TextKind: return &inst.character->text->bounds;
        case Character::EditTextKind: return &inst.character->edit->bounds;
        case Character::BitmapKind:
            edgeArea = SwfRect{0, inst.character->bitmap->width * 20, 0, inst.character->bitmap->height * 20};
            return &edgeArea;
        default: return nullptr;
        }
    }

    double ToNumber(const avm::Value& v) { return vm->ToNumber(v); }

    // Scale and rotation of an instance as scripts see them: as a script set them, else its
    // matrix's.
    static void ScriptTransform(const Instance& inst, double* xs, double* ys, double* rot)
    {
        if (inst.hasTransform) {
            *xs = inst.xscale, *ys = inst.yscale, *rot = inst.rotation;
            return;
        }
        Decompose(inst.matrix, xs, ys, rot);
    }

    // A script sets scale and rotation: kept as set, and the matrix made of them.
    static void SetTransform(Instance& inst, double xs, double ys, double rot)
    {
        inst.hasTransform = true;
        inst.xscale = xs, inst.yscale = ys, inst.rotation = rot;
        Compose(&inst.matrix, xs, ys, rot);
        inst.scripted = true;
    }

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
    avm::Object* RootOf(avm::Object* clip) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return root.object;
        for (; tl->parent; tl = tl->parent)
            if (tl->loaded && tl->object && vm->ToBoolean(vm->Peek(tl->object, "_lockroot"))) return tl->object;
        return tl->object ? tl->object : root.object;
    }
    avm::Object* LevelClip(int level) override
    {
        if (level == 0) return root.object;
        auto it = levels.find(level);
        return it == levels.end() ? nullptr : it->second->object;
    }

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
            if (!inst.name.empty() && ObjectOf(inst) && vm->Key(inst.name) == key) return ObjectOf(inst);
        return nullptr;
    }

    void ChildNames(avm::Object* clip, std::vector<std::string>* names) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return;
        for (auto it = tl->list.rbegin(); it != tl->list.rend(); ++it)
            if (ObjectOf(it->second) && !it->second.name.empty()) names->push_back(it->second.name);
    }

    bool GetSpecial(avm::Object* o, const std::string& key, avm::Value* out) override
    {
        Instance* field = o->kind != avm::Object::Kind::Clip ? InstanceOf(o) : nullptr;
        if (field && field->edit && FieldGet(*field, key, out)) return true;
        if (EffectGet(o, key, out)) return true;
        int index = avm::ClipPropIndex(key);
        if (index < 0) return false;
        TimelineState* tl = TimelineOf(o);
        if (!tl && !field) {
            *out = avm::Value();
            return true;
        }
        if (field) {
            // A text field has the display properties of a clip, without frames.
            SwfMatrix m = field->matrix;
            double xs, ys, rot;
            ScriptTransform(*field, &xs, &ys, &rot);
            SwfRect r;
            switch (index) {
            case avm::PropX: *out = avm::Value::Num(m.tx / 20); break;
            case avm::PropY: *out = avm::Value::Num(m.ty / 20); break;
            case avm::PropXScale: *out = avm::Value::Num(xs); break;
            case avm::PropYScale: *out = avm::Value::Num(ys); break;
            case avm::PropRotation: *out = avm::Value::Num(rot); break;
            case avm::PropAlpha: *out = avm::Value::Num(field->cxform.am * 100); break;
            case avm::PropVisible: *out = avm::Value::Bool(field->visible); break;
            case avm::PropWidth:
            case avm::PropHeight:
                InstanceBounds(*field, SwfMatrix(), &r, 1);
                *out = avm::Value::Num(index == avm::PropWidth ? (r.xmax - r.xmin) / 20.0 : (r.ymax - r.ymin) / 20.0);
                break;
            case avm::PropName: *out = avm::Value::Str(field->name); break;
            case avm::PropFocusRect:
                *out = avm::Value::Bool(field->focusRect >= 0 ? field->focusRect > 0 : focusRect);
                break;
            case avm::PropTarget:
                *out = avm::Value::Str((field->owner && field->owner->instance ? SlashPath(field->owner->object) : "") + "/" +
                                       field->name);
                break;
            default: *out = avm::Value(); break;
            }
            return true;
        }
        Instance* inst = tl->instance;
        const Instance* place = inst ? inst : tl->levelPlace.get();
        SwfMatrix m = place ? place->matrix : SwfMatrix();
        double xs = 100, ys = 100, rot = 0;
        if (place) ScriptTransform(*place, &xs, &ys, &rot);
        using avm::Value;
        switch (index) {
        case avm::PropX: *out = Value::Num(m.tx / 20); break;
        case avm::PropY: *out = Value::Num(m.ty / 20); break;
        case avm::PropXScale: *out = Value::Num(xs); break;
        case avm::PropYScale: *out = Value::Num(ys); break;
        case avm::PropRotation: *out = Value::Num(rot); break;
        case avm::PropCurrentFrame: *out = Value::Num(tl->frame + 1); break;
        case avm::PropTotalFrames: *out = Value::Num(static_cast<double>(tl->timeline->frames.size())); break;
        case avm::PropFramesLoaded: *out = Value::Num(ReadyFrames(*tl)); break;
        case avm::PropAlpha: *out = Value::Num(place ? place->cxform.am * 100 : 100); break;
        case avm::PropVisible: *out = Value::Bool(place ? place->visible : true); break;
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
        case avm::PropUrl: *out = Value::Str(UrlOf(*tl)); break;
        case avm::PropDropTarget: *out = Value::Str(""); break;
        case avm::PropHighQuality:
            *out = Value::Num(quality == Quality::Low ? 0 : quality == Quality::Best ? 2 : 1);
            break;
        case avm::PropQuality: *out = Value::Str(QualityName(quality)); break;
        case avm::PropFocusRect: *out = Value::Bool(inst && inst->focusRect >= 0 ? inst->focusRect > 0 : focusRect); break;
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

    bool SetSpecial(avm::Object* o, const std::string& key, const avm::Value& value) override
    {
        if (EffectSet(o, key, value)) return true;
        if (o->kind == avm::Object::Kind::TextField && key == vm->Key("styleSheet")) {
            if (Instance* field = InstanceOf(o); field && field->edit) SetStyleSheet(*field, value);
            return true;
        }
        int index = avm::ClipPropIndex(key);
        // Only a field's own properties and display properties convert the value (a clip's
        // other members take it as it is), each as its kind: text, truth or number. Converted
        // before anything is looked up: a valueOf may change the stage.
        if (index < 0 && o->kind != avm::Object::Kind::TextField) return false;
        const avm::Value v = index == avm::PropName || index == avm::PropQuality ? avm::Value::Str(vm->ToString(value))
                             : index == avm::PropVisible                         ? avm::Value::Bool(vm->ToBoolean(value))
                             : index >= 0                                        ? avm::Value::Num(ToNumber(value))
                                                                                 : vm->ToPrimitive(value);
        Instance* field = o->kind != avm::Object::Kind::Clip ? InstanceOf(o) : nullptr;
        if (field && field->edit && FieldSet(*field, key, v)) return true;
        if (index < 0) return false;
        TimelineState* tl = TimelineOf(o);
        Instance* inst = tl ? tl->instance : field;
        if (index == avm::PropHighQuality) {
            const double n = ToNumber(v);
            quality = n == 0 ? Quality::Low : n == 2 ? Quality::Best : Quality::High;
            return true;
        }
        if (index == avm::PropQuality) {
            QualityFromName(vm->ToString(v), &quality);  // an unknown name changes nothing
            return true;
        }
        if (index == avm::PropFocusRect) {
            // The main timeline's is the movie's; a clip's or button's its own.
            if (inst) inst->focusRect = vm->ToBoolean(v) ? 1 : 0;
            else focusRect = vm->ToBoolean(v);
            return true;
        }
        if (!inst && tl && !tl->parent) {
            if (!tl->levelPlace) tl->levelPlace = std::make_unique<Instance>();
            inst = tl->levelPlace.get();
        }
        if (!inst) return true;
        double n = ToNumber(v);
        bool finite = std::isfinite(n);
        SwfMatrix& m = inst->matrix;
        double xs, ys, rot;
        ScriptTransform(*inst, &xs, &ys, &rot);
        switch (index) {
        case avm::PropX:
            if (finite) m.tx = n * 20, inst->scripted = true;
            break;
        case avm::PropY:
            if (finite) m.ty = n * 20, inst->scripted = true;
            break;
        case avm::PropXScale:
            if (finite) SetTransform(*inst, n, ys, rot);
            break;
        case avm::PropYScale:
            if (finite) SetTransform(*inst, xs, n, rot);
            break;
        case avm::PropRotation:
            if (finite) {
                n = std::fmod(n, 360);
                if (n > 180) n -= 360;
                if (n < -180) n += 360;
                SetTransform(*inst, xs, ys, n);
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
            if (finite && n >= 0 && inst->edit) {
                // A text field's box takes the size; its text is not scaled.
                const double scale = (index == avm::PropWidth ? xs : ys) / 100;
                if (scale == 0) break;
                const double local = std::min(n * 20 / std::fabs(scale), 2e8);
                SwfRect& b = inst->edit->bounds;
                if (index == avm::PropWidth) b.xmax = b.xmin + static_cast<int32_t>(std::lround(local));
                else b.ymax = b.ymin + static_cast<int32_t>(std::lround(local));
                break;
            }
            // A level's own bounds are those of what it shows.
            const bool level = tl && inst == tl->levelPlace.get();
            if (!finite || n < 0 || !(level ? Bounds(*tl, SwfMatrix(), &r, kMaxNesting) : OwnBounds(*inst, &r))) break;
            // The size in the parent is that of the box around the clip's own bounds as
            // placed: |a|w + |c|h across, |b|w + |d|h down. Setting it scales the clip's own
            // x (or y) axis alone, rotation, skew and the other scale kept.
            const double w = r.xmax - r.xmin, h = r.ymax - r.ymin;
            const bool across = index == avm::PropWidth;
            const double own = across ? std::fabs(m.a) * w : std::fabs(m.d) * h;
            const double other = across ? std::fabs(m.c) * h : std::fabs(m.b) * w;
            if (!(own > 1e-9)) break;
            const double k = std::max(0.0, (std::min(n, 1e7) * 20 - other) / own);
            if (across) m.a *= k, m.b *= k, xs *= k;
            else m.c *= k, m.d *= k, ys *= k;
            if (inst->hasTransform) inst->xscale = xs, inst->yscale = ys;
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
        TimelineState* tl = TimelineOf(clip);
        // A text field or button: its name on the timeline it is on.
        Instance* inst = tl ? nullptr : InstanceOf(clip);
        if (inst && inst->owner) names.push_back(inst->name), tl = inst->owner;
        for (; tl && tl->instance; tl = tl->parent) names.push_back(tl->instance->name);
        std::string out = "_level" + std::to_string(tl ? tl->level : 0);
        for (auto it = names.rbegin(); it != names.rend(); ++it) out += "." + *it;
        return out;
    }

    std::string SlashPath(avm::Object* clip) override
    {
        std::vector<std::string> names;
        TimelineState* tl = TimelineOf(clip);
        for (; tl && tl->instance; tl = tl->parent) names.push_back(tl->instance->name);
        std::string out = tl && tl->level ? "_level" + std::to_string(tl->level) : "";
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
        copy.hasTransform = from.hasTransform;
        copy.xscale = from.xscale, copy.yscale = from.yscale, copy.rotation = from.rotation;
        copy.cxform = from.cxform;
        copy.events = from.events;
        copy.visible = from.visible;
        copy.name = name;
        copy.scripted = true;
        Vacate(parent, depth);
        Instance& inst = parent.list[depth] = std::move(copy);
        InitSprite(inst, parent.nesting, true, &parent);
    }

    // Only what sits at a script depth (0 and above) can be removed.
    void RemoveClip(avm::Object* o) override
    {
        TimelineState* owner = OwnerOf(o);
        Instance* inst = InstanceOf(o);
        if (!owner || !inst) return;
        auto it = Find(*owner, inst);
        if (it != owner->list.end() && it->first >= kScriptDepthBase) Remove(*owner, it);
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

    // ---------------------------------------------------------------- clips made by scripts

    // Script depth to the display list's key and back.
    static int KeyOf(int depth) { return depth + kScriptDepthBase; }
    static int DepthOfKey(int key) { return key - kScriptDepthBase; }

    // Where an object's instance is in its timeline's list.
    std::map<int, Instance>::iterator Find(TimelineState& owner, const Instance* inst)
    {
        for (auto it = owner.list.begin(); it != owner.list.end(); ++it)
            if (&it->second == inst) return it;
        return owner.list.end();
    }

    avm::Object* ObjectOf(Instance& inst) { return inst.sprite ? inst.sprite->object : inst.ref.object; }

    // A new instance of a character at a script depth, replacing what was there.
    Instance* PlaceScripted(TimelineState& tl, const Character* c, uint16_t id, const std::string& name, int depth)
    {
        if (depth < -kScriptDepthBase || depth > 2130690045 - kScriptDepthBase) return nullptr;
        Instance fresh;
        fresh.characterId = id;
        fresh.character = c;
        fresh.name = name;
        fresh.scripted = true;
        Vacate(tl, KeyOf(depth));
        Instance& inst = tl.list[KeyOf(depth)] = std::move(fresh);
        return &inst;
    }

    avm::Object* AttachMovie(avm::Object* clip, const std::string& linkage, const std::string& name, int depth) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return nullptr;
        for (const auto& [exported, id] : tl->movie->exports) {
            if (vm->Key(exported) != vm->Key(linkage)) continue;
            const Character* c = Find(tl->movie, id);
            if (!c || c->kind != Character::SpriteKind) return nullptr;
            Instance* inst = PlaceScripted(*tl, c, id, name, depth);
            if (!inst) return nullptr;
            InitSprite(*inst, tl->nesting, true, tl);
            if (!inst->sprite) return nullptr;
            // The registered class constructs the clip now, before anything queued for it.
            TimelineState* made = inst->sprite.get();
            for (auto& p : pending)
                if (p.owner == made && p.construct) {
                    p.construct = false;
                    Construct(*made);
                    break;
                }
            return made->object;
        }
        return nullptr;
    }

    avm::Object* CreateEmptyClip(avm::Object* clip, const std::string& name, int depth) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return nullptr;
        Instance* inst = PlaceScripted(*tl, &emptySprite, 0, name, depth);
        if (!inst) return nullptr;
        InitSprite(*inst, tl->nesting, true, tl);
        return inst->sprite ? inst->sprite->object : nullptr;
    }

    avm::Object* CreateTextField(avm::Object* clip, const std::string& name, int depth, const double* box) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return nullptr;
        Instance* inst = PlaceScripted(*tl, &emptyField, 0, name, depth);
        if (!inst) return nullptr;
        EditText edit;
        edit.readOnly = true;  // "dynamic" until a script makes it an input field
        edit.bounds = SwfRect{0, static_cast<int32_t>(std::max(0.0, std::min(box[2], 1e5)) * 20), 0,
                              static_cast<int32_t>(std::max(0.0, std::min(box[3], 1e5)) * 20)};
        InitField(*inst, *tl, edit);
        inst->matrix.tx = std::max(-1e7, std::min(box[0], 1e7)) * 20;
        inst->matrix.ty = std::max(-1e7, std::min(box[1], 1e7)) * 20;
        return inst->ref.object;
    }

    bool DepthOf(avm::Object* o, int* depth) override
    {
        TimelineState* owner = OwnerOf(o);
        Instance* inst = InstanceOf(o);
        if (!owner || !inst) return false;
        auto it = Find(*owner, inst);
        if (it == owner->list.end()) return false;
        *depth = DepthOfKey(it->first);
        return true;
    }

    int NextHighestDepth(avm::Object* clip) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl || tl->list.empty()) return 0;
        return std::max(0, DepthOfKey(tl->list.rbegin()->first) + 1);
    }

    avm::Object* InstanceAtDepth(avm::Object* clip, int depth) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return nullptr;
        auto it = tl->list.find(KeyOf(depth));
        return it == tl->list.end() ? nullptr : ObjectOf(it->second);
    }

    void SwapDepths(avm::Object* o, int depth, avm::Object* with) override
    {
        TimelineState* owner = OwnerOf(o);
        Instance* inst = InstanceOf(o);
        if (!owner || !inst || (with && OwnerOf(with) != owner)) return;
        auto it = Find(*owner, inst);
        if (it == owner->list.end()) return;
        int from = it->first, to = KeyOf(depth);
        if (from == to) return;
        // Nodes keep their addresses: the objects' links to them stay good.
        auto mine = owner->list.extract(it);
        auto theirs = owner->list.extract(to);
        mine.key() = to;
        mine.mapped().scripted = true;
        mine.mapped().swapped = true;
        owner->list.insert(std::move(mine));
        if (!theirs.empty()) {
            theirs.key() = from;
            theirs.mapped().scripted = true;
            theirs.mapped().swapped = true;
            owner->list.insert(std::move(theirs));
        }
    }

    // Stage twips of an object's space.
    bool SpaceOf(avm::Object* o, SwfMatrix* m)
    {
        if (!o) {
            *m = SwfMatrix();
            return true;
        }
        if (TimelineState* tl = TimelineOf(o)) {
            *m = GlobalMatrix(tl);
            return true;
        }
        Instance* inst = InstanceOf(o);
        if (!inst || !inst->owner) return false;
        *m = GlobalMatrix(inst->owner) * inst->matrix;
        return true;
    }

    bool ToStage(avm::Object* clip, double* x, double* y) override
    {
        SwfMatrix m;
        if (!SpaceOf(clip, &m)) return false;
        double px = *x * 20, py = *y * 20;
        *x = (m.a * px + m.c * py + m.tx) / 20;
        *y = (m.b * px + m.d * py + m.ty) / 20;
        return true;
    }

    bool FromStage(avm::Object* clip, double* x, double* y) override
    {
        SwfMatrix m, inv;
        if (!SpaceOf(clip, &m) || !Invert(m, &inv)) return false;
        double px = *x * 20, py = *y * 20;
        *x = (inv.a * px + inv.c * py + inv.tx) / 20;
        *y = (inv.b * px + inv.d * py + inv.ty) / 20;
        return true;
    }

    bool BoundsIn(avm::Object* o, avm::Object* space, double* box, bool strokes = true) override
    {
        withoutStrokes = !strokes;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{withoutStrokes};
        SwfMatrix own, in, inv;
        if (!SpaceOf(o, &own) || !SpaceOf(space, &in) || !Invert(in, &inv)) return false;
        SwfRect r;
        SwfMatrix m = inv * own;
        bool any = false;
        if (TimelineState* tl = TimelineOf(o)) {
            any = Bounds(*tl, m, &r, kMaxNesting);
        } else if (Instance* inst = InstanceOf(o)) {
            SwfMatrix unplaced = m * Inverse(inst->matrix);
            any = InstanceBounds(*inst, unplaced, &r, kMaxNesting);
        }
        if (!any) return false;
        box[0] = r.xmin / 20.0, box[1] = r.xmax / 20.0, box[2] = r.ymin / 20.0, box[3] = r.ymax / 20.0;
        return true;
    }

    static SwfMatrix Inverse(const SwfMatrix& m)
    {
        SwfMatrix inv;
        Invert(m, &inv);
        return inv;
    }

    bool HitsPoint(avm::Object* o, double x, double y, bool shape) override
    {
        if (!shape) {
            double box[4];
            return BoundsIn(o, nullptr, box) && x >= box[0] && x <= box[1] && y >= box[2] && y <= box[3];
        }
        TimelineState* tl = TimelineOf(o);
        if (!tl || !tl->instance) return false;
        SwfMatrix pixels;
        pixels.a = pixels.d = 1 / 20.0;
        SwfMatrix m = pixels * GlobalMatrix(tl);
        const auto outline = Outline(*tl->instance, m);
        size_t edges = outline.size();
        for (const auto& [part, pm] : outline) edges += part->edges.size();
        Charge(edges);
        for (const auto& [part, pm] : outline)
            if (Renderer::Contains(*part, pm, x, y)) return true;
        return false;
    }

    void SetMask(avm::Object* clip, avm::Object* mask) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return;
        if (tl->mask) masks.erase(tl->mask);
        tl->mask = mask != clip ? mask : nullptr;
        if (tl->mask) masks.insert(tl->mask);
    }

    void Draw(avm::Object* clip, int op, const double* a, size_t count) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return;
        if (tl->drawing) renderer.Forget(*tl->drawing);
        auto need = [&]() -> Shape& {
            if (!tl->drawing) tl->drawing = std::make_unique<Shape>();
            return *tl->drawing;
        };
        auto colour = [](double rgb, double alpha) {
            uint32_t c = avm::ToUint32(rgb) & 0xFFFFFF;
            double al = std::max(0.0, std::min(alpha, 100.0));
            return (static_cast<uint32_t>(al * 2.55 + 0.5) << 24) | c;
        };
        auto edge = [&](double cx, double cy, double x, double y, bool curve) {
            Shape& s = need();
            if (s.edges.size() >= kMaxEdgesPerShape) return;
            ShapeEdge e;
            e.x0 = static_cast<int32_t>(tl->penX), e.y0 = static_cast<int32_t>(tl->penY);
            e.cx = static_cast<int32_t>(cx), e.cy = static_cast<int32_t>(cy);
            e.x1 = static_cast<int32_t>(x), e.y1 = static_cast<int32_t>(y);
            e.curve = curve;
            e.fill0 = -1, e.fill1 = tl->drawFill, e.line = tl->drawLine;
            // The bounds the drawing covers, for hit tests and sizes, grow with each edge.
            SwfRect& b = s.bounds;
            if (s.edges.empty()) b = SwfRect{e.x0, e.x0, e.y0, e.y0};
            for (auto [px, py] : {std::make_pair(e.x0, e.y0), std::make_pair(e.cx, e.cy), std::make_pair(e.x1, e.y1)}) {
                b.xmin = std::min(b.xmin, px), b.xmax = std::max(b.xmax, px);
                b.ymin = std::min(b.ymin, py), b.ymax = std::max(b.ymax, py);
            }
            s.edges.push_back(e);
            tl->penX = x, tl->penY = y;
        };
        auto closeFill = [&]() {
            if (tl->drawFill >= 0 && (tl->penX != tl->fillX || tl->penY != tl->fillY)) {
                int line = tl->drawLine;
                tl->drawLine = -1;
                edge(tl->fillX, tl->fillY, tl->fillX, tl->fillY, false);
                tl->drawLine = line;
            }
        };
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
            if (s.lines.size() >= kMaxStylesPerShape) break;
            LineStyle l;
            l.width = static_cast<uint16_t>(std::max(1.0, std::min(a[0] * 20, 5100.0)));
            l.argb = colour(count > 1 ? a[1] : 0, count > 2 ? a[2] : 100);
            s.lines.push_back(l);
            tl->drawLine = static_cast<int>(s.lines.size()) - 1;
            break;
        }
        case 2: {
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
            tl->fillX = tl->penX, tl->fillY = tl->penY;
            break;
        }
        case 7: {
            closeFill();
            Shape& s = need();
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
            if (count < 8 || !fillBitmap || s.fills.size() >= kMaxStylesPerShape) {
                tl->drawFill = -1;
                break;
            }
            FillStyle f;
            f.kind = a[0] != 0 ? (a[1] != 0 ? FillStyle::RepeatingBitmap : FillStyle::RepeatingBitmapHard)
                               : (a[1] != 0 ? FillStyle::ClippedBitmap : FillStyle::ClippedBitmapHard);
            f.bitmap = fillBitmap;
            auto bounded = [](double v, double limit) { return std::max(-limit, std::min(v, limit)); };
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

    // ---------------------------------------------------------------- text fields

    std::u16string FromScript(const std::string& s) const
    {
        return avm::Utf8To16(movie->version >= 6 ? s : text::GbkToUtf8(s));
    }

    std::string ToScript(const std::u16string& s) const
    {
        std::string utf8 = avm::Utf16To8(s);
        return movie->version >= 6 ? utf8 : text::Utf8ToGbk(utf8);
    }

    void SetFieldText(Instance& inst, const std::string& text, bool html)
    {
        SetFieldContent(inst, text, html);
        AutoSize(inst);
    }

    // HTML with each run of white space outside its tags made one space.
    static std::u16string CondenseWhite(const std::u16string& html)
    {
        std::u16string out;
        bool inTag = false, white = false;
        for (char16_t c : html) {
            const bool space = !inTag && (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n');
            if (space) {
                if (!white) out.push_back(u' ');
                white = true;
                continue;
            }
            white = false;
            if (c == u'<') inTag = true;
            if (c == u'>') inTag = false;
            out.push_back(c);
        }
        return out;
    }

    void SetFieldContent(Instance& inst, const std::string& text, bool html)
    {
        // The new text takes the format kept for it, else the first character's.
        EditText& e = *inst.edit;
        std::u16string t = FromScript(text);
        const bool parse = html || e.html;
        if (!parse && !e.hasTypingFormat && e.spans.empty()) {
            e.text = std::move(t);
            e.htmlSource.clear();
            return;
        }
        unsigned parts = 0;
        FieldSpan format = e.hasTypingFormat ? e.typingFormat : CommonFieldFormat(e, MovieOf(inst), 0, 0, &parts);
        if (parse) {
            if (e.condenseWhite) t = CondenseWhite(t);
            e.spans = ReadFieldHtml(t, format, &e.text, e.styleSheet.get());
            e.htmlSource = std::move(t);
        } else {
            format.length = t.size();
            e.spans.assign(1, format);
            e.text = std::move(t);
            e.htmlSource.clear();
        }
    }

    // What a field's variable holds: an HTML field's HTML, else its text.
    std::string BoundText(const EditText& e) const { return ToScript(e.html ? e.htmlSource : e.text); }

    // Fields show the variables they are bound to; a variable not yet set takes the text.
    // Reading a variable may run a getter, which may change the stage: the fields are
    // gathered first and found again through their objects.
    void SyncFields(TimelineState& top)
    {
        std::vector<avm::Object*> fields;
        std::function<void(TimelineState&)> gather = [&](TimelineState& tl) {
            for (auto& [depth, inst] : tl.list) {
                if (inst.sprite) gather(*inst.sprite);
                if (inst.edit && !inst.edit->variable.empty() && inst.ref.object) fields.push_back(inst.ref.object);
            }
        };
        gather(top);
        for (avm::Object* field : fields) {
            Instance* inst = InstanceOf(field);
            if (!inst || !inst->owner || !inst->owner->object) continue;
            avm::Object* timeline = inst->owner->object;
            std::string variable = inst->edit->variable;
            avm::Value v = vm->GetVariableAt(timeline, variable);
            if (!v.IsUndefined()) v = avm::Value::Str(vm->ToString(v));
            inst = InstanceOf(field);
            if (!inst) continue;
            if (v.IsUndefined()) {
                bool bound = inst->bound;
                inst->bound = true;
                if (!bound) vm->SetVariableAt(timeline, variable, avm::Value::Str(BoundText(*inst->edit)));
            } else if (v.s != BoundText(*inst->edit)) {
                SetFieldText(*inst, v.s, false);
                inst->bound = true;
            }
        }
    }

    // A clip's blendMode (by name, or its number when set), cacheAsBitmap and filters, from
    // version 8 on.
    static constexpr const char* kBlendNames[] = {"normal", "normal", "layer", "multiply", "screen",
                                                  "lighten", "darken", "difference", "add", "subtract",
                                                  "invert", "alpha", "erase", "overlay", "hardlight"};

    bool EffectGet(avm::Object* o, const std::string& key, avm::Value* out)
    {
        if (vm->version() < 8 || o->kind != avm::Object::Kind::Clip) return false;
        Instance* inst = InstanceOf(o);
        if (key == vm->Key("blendMode")) {
            *out = avm::Value::Str(kBlendNames[inst && inst->blend <= BlendHardlight ? inst->blend : 0]);
        } else if (key == vm->Key("cacheAsBitmap")) {
            *out = avm::Value::Bool(inst && (inst->cacheAsBitmap || (inst->filters && !inst->filters->empty())));
        } else if (key == vm->Key("filters")) {
            *out = avm::FiltersToScript(*vm, inst && inst->filters ? *inst->filters : std::vector<Filter>());
        } else if (key == vm->Key("opaqueBackground")) {
            *out = inst && inst->opaque ? avm::Value::Num(inst->opaqueColour) : avm::Value();
        } else {
            return false;
        }
        return true;
    }

    bool EffectSet(avm::Object* o, const std::string& key, const avm::Value& value)
    {
        if (vm->version() < 8 || o->kind != avm::Object::Kind::Clip) return false;
        if (key == vm->Key("blendMode")) {
            // Converted before the clip is looked up: a valueOf may change the stage.
            const avm::Value v = vm->ToPrimitive(value);
            Instance* inst = InstanceOf(o);
            if (!inst) return true;
            if (v.type == avm::Value::String) {
                for (uint8_t i = BlendNormal; i <= BlendHardlight; ++i)
                    if (v.s == kBlendNames[i]) inst->blend = i;
            } else {
                const double n = ToNumber(v);
                if (n >= BlendNormal && n <= BlendHardlight) inst->blend = static_cast<uint8_t>(n);
            }
        } else if (key == vm->Key("cacheAsBitmap")) {
            if (Instance* inst = InstanceOf(o)) inst->cacheAsBitmap = vm->ToBoolean(value);
        } else if (key == vm->Key("filters")) {
            auto filters = std::make_shared<std::vector<Filter>>(avm::FiltersFromScript(*vm, value));
            if (Instance* inst = InstanceOf(o)) inst->filters = std::move(filters);  // the conversion may run scripts
        } else if (key == vm->Key("opaqueBackground")) {
            const avm::Value v = vm->ToPrimitive(value);
            const uint32_t colour = v.IsNullish() ? 0 : avm::ToUint32(vm->ToNumber(v)) & 0xFFFFFF;
            if (Instance* inst = InstanceOf(o)) inst->opaque = !v.IsNullish(), inst->opaqueColour = colour;
        } else {
            return false;
        }
        return true;
    }

    bool FieldGet(Instance& inst, const std::string& key, avm::Value* out)
    {
        using avm::Value;
        if (key == vm->Key("text")) {
            *out = Value::Str(ToScript(inst.edit->text));
        } else if (key == vm->Key("htmlText")) {
            std::u16string text;
            const auto spans = FieldSpans(*inst.edit, MovieOf(inst), &text);
            *out = Value::Str(ToScript(inst.edit->html ? WriteFieldHtml(text, spans) : inst.edit->text));
        } else if (key == vm->Key("textColor")) {
            *out = Value::Num(inst.edit->argb & 0xFFFFFF);
        } else if (key == vm->Key("variable")) {
            *out = inst.edit->variable.empty() ? Value::NullValue() : Value::Str(inst.edit->variable);
        } else if (key == vm->Key("length")) {
            *out = Value::Num(static_cast<double>(inst.edit->text.size()));
        } else if (key == vm->Key("html")) {
            *out = Value::Bool(inst.edit->html);
        } else if (key == vm->Key("multiline")) {
            *out = Value::Bool(inst.edit->multiline);
        } else if (key == vm->Key("wordWrap")) {
            *out = Value::Bool(inst.edit->wordWrap);
        } else if (key == vm->Key("border")) {
            *out = Value::Bool(inst.edit->border);
        } else if (key == vm->Key("type")) {
            *out = Value::Str(inst.edit->readOnly ? "dynamic" : "input");
        } else if (key == vm->Key("maxChars")) {
            *out = inst.edit->maxLength ? Value::Num(inst.edit->maxLength) : Value::NullValue();
        } else if (key == vm->Key("restrict")) {
            *out = inst.edit->hasRestrict ? Value::Str(ToScript(inst.edit->restrict)) : Value::NullValue();
        } else if (key == vm->Key("password")) {
            *out = Value::Bool(inst.edit->password);
        } else if (key == vm->Key("selectable")) {
            *out = Value::Bool(inst.edit->selectable);
        } else if (key == vm->Key("textWidth") || key == vm->Key("textHeight")) {
            const FieldLayout layout = Measure(inst);
            *out = Value::Num(std::round((key == vm->Key("textWidth") ? layout.textWidth : layout.textHeight) / 20));
        } else if (key == vm->Key("scroll")) {
            *out = Value::Num(std::min(std::max(1, inst.edit->scroll), Measure(inst).maxScroll));
        } else if (key == vm->Key("maxscroll")) {
            *out = Value::Num(Measure(inst).maxScroll);
        } else if (key == vm->Key("bottomScroll")) {
            *out = Value::Num(Measure(inst).bottomScroll);
        } else if (key == vm->Key("autoSize")) {
            static const char* const names[] = {"none", "left", "center", "right"};
            *out = Value::Str(names[inst.edit->autoSize & 3]);
        } else if (key == vm->Key("background")) {
            *out = Value::Bool(inst.edit->background);
        } else if (key == vm->Key("backgroundColor")) {
            *out = Value::Num(inst.edit->backgroundColor & 0xFFFFFF);
        } else if (key == vm->Key("borderColor")) {
            *out = Value::Num(inst.edit->borderColor & 0xFFFFFF);
        } else if (key == vm->Key("embedFonts")) {
            *out = Value::Bool(inst.edit->useOutlines);
        } else if (key == vm->Key("condenseWhite")) {
            *out = Value::Bool(inst.edit->condenseWhite);
        } else if (key == vm->Key("styleSheet")) {
            *out = inst.ref.object ? vm->Peek(inst.ref.object, "$styleSheet") : Value();
        } else if (key == vm->Key("hscroll")) {
            *out = Value::Num(std::min(inst.edit->hscroll, MaxHScroll(*inst.edit, Measure(inst))));
        } else if (key == vm->Key("maxhscroll")) {
            *out = Value::Num(MaxHScroll(*inst.edit, Measure(inst)));
        } else if (key == vm->Key("mouseWheelEnabled")) {
            *out = Value::Bool(inst.edit->mouseWheelEnabled);
        } else {
            return false;
        }
        return true;
    }

    // A style sheet's rules, as they are now, for the field's HTML: read again with them.
    void SetStyleSheet(Instance& inst, const avm::Value& sheet)
    {
        EditText& e = *inst.edit;
        if (inst.ref.object) inst.ref.object->Put(vm->Key("$styleSheet"), "$styleSheet", sheet, avm::DontEnum);
        std::shared_ptr<FieldStyleSheet> rules;
        if (sheet.IsObject()) {
            rules = std::make_shared<FieldStyleSheet>();
            for (const auto& [selector, style] : avm::StyleSheetStyles(*vm, sheet)) {
                FieldStyleRule& rule = rules->rules[FromScript(selector)];
                rule.format = SpanFormat(style.format);
                rule.parts = style.format.present;
                rule.display = style.display;
            }
        }
        e.styleSheet = std::move(rules);
        if (e.html && !e.htmlSource.empty()) {
            SpendOnLayout(e.htmlSource.size());
            e.spans = ReadFieldHtml(e.htmlSource, FieldBaseFormat(e, MovieOf(inst)), &e.text, e.styleSheet.get());
        }
        AutoSize(inst);
    }

    // Laying out text costs a script a step per few characters.
    void SpendOnLayout(size_t characters)
    {
        if (vm->Running()) vm->Spend(1 + static_cast<long>(characters / 16));
    }

    // The layout of all a field's text, for its measures.
    FieldLayout Measure(const Instance& inst)
    {
        SpendOnLayout(inst.edit->text.size());
        return LayoutField(*inst.edit, MovieOf(inst), 20, &fieldGlyphs);
    }

    // A field whose box follows its text takes the text's size and the gutter around it,
    // anchored at its left, centre or right; a wrapping field keeps its width.
    void AutoSize(Instance& inst)
    {
        EditText& e = *inst.edit;
        if (!e.autoSize) return;
        const FieldLayout layout = Measure(inst);
        SwfRect& b = e.bounds;
        const auto height = static_cast<int32_t>(std::ceil(std::min(layout.textHeight, 2e6))) + 80;
        b.ymax = b.ymin + height;
        if (e.wordWrap) return;
        const auto width = static_cast<int32_t>(std::ceil(std::min(layout.textWidth, 2e6))) + 80;
        if (e.autoSize == 1) {
            b.xmax = b.xmin + width;
        } else if (e.autoSize == 3) {
            b.xmin = b.xmax - width;
        } else {
            const int32_t centre = b.xmin + (b.xmax - b.xmin) / 2;
            b.xmin = centre - width / 2, b.xmax = b.xmin + width;
        }
    }

    bool FieldSet(Instance& inst, const std::string& key, const avm::Value& v)
    {
        if (key == vm->Key("text") || key == vm->Key("htmlText")) {
            SetFieldText(inst, vm->ToString(v), key == vm->Key("htmlText"));
            if (!inst.edit->variable.empty() && inst.owner && inst.owner->object)
                vm->SetVariableAt(inst.owner->object, inst.edit->variable, avm::Value::Str(BoundText(*inst.edit)));
        } else if (key == vm->Key("textColor")) {
            inst.edit->argb = 0xFF000000 | (avm::ToUint32(vm->ToNumber(v)) & 0xFFFFFF);
            FieldSpan colour;
            colour.style.argb = inst.edit->argb;
            if (!inst.edit->spans.empty()) FormatFieldRange(*inst.edit, MovieOf(inst), 0, SIZE_MAX, colour, FormatColor);
        } else if (key == vm->Key("variable")) {
            inst.edit->variable = v.IsNullish() ? "" : vm->ToString(v);
            inst.bound = false;
        } else if (key == vm->Key("html")) {
            inst.edit->html = vm->ToBoolean(v);
        } else if (key == vm->Key("multiline")) {
            inst.edit->multiline = vm->ToBoolean(v);
        } else if (key == vm->Key("wordWrap")) {
            inst.edit->wordWrap = vm->ToBoolean(v);
        } else if (key == vm->Key("border")) {
            inst.edit->border = vm->ToBoolean(v);
        } else if (key == vm->Key("type")) {
            inst.edit->readOnly = vm->ToString(v) != "input";
        } else if (key == vm->Key("maxChars")) {
            double n = v.IsNullish() ? 0 : vm->ToNumber(v);
            inst.edit->maxLength = static_cast<uint16_t>(std::isfinite(n) ? std::max(0.0, std::min(n, 65535.0)) : 0);
        } else if (key == vm->Key("restrict")) {
            inst.edit->hasRestrict = !v.IsNullish();
            inst.edit->restrict = v.IsNullish() ? std::u16string() : FromScript(vm->ToString(v));
        } else if (key == vm->Key("password")) {
            inst.edit->password = vm->ToBoolean(v);
        } else if (key == vm->Key("selectable")) {
            inst.edit->selectable = vm->ToBoolean(v);
        } else if (key == vm->Key("scroll")) {
            const double n = vm->ToInteger(v);
            inst.edit->scroll = static_cast<int>(std::max(1.0, std::min(n, static_cast<double>(Measure(inst).maxScroll))));
        } else if (key == vm->Key("hscroll")) {
            const double n = vm->ToInteger(v);
            inst.edit->hscroll = static_cast<int>(std::max(0.0, std::min(n, double(MaxHScroll(*inst.edit, Measure(inst))))));
        } else if (key == vm->Key("mouseWheelEnabled")) {
            inst.edit->mouseWheelEnabled = vm->ToBoolean(v);
        } else if (key == vm->Key("autoSize")) {
            uint8_t mode = 0;
            if (v.type == avm::Value::Boolean) {
                mode = v.b ? 1 : 0;
            } else {
                const std::string name = vm->ToString(v);
                mode = name == "left" ? 1 : name == "center" ? 2 : name == "right" ? 3 : 0;
            }
            inst.edit->autoSize = mode;
            AutoSize(inst);
        } else if (key == vm->Key("background")) {
            inst.edit->background = vm->ToBoolean(v);
        } else if (key == vm->Key("embedFonts")) {
            inst.edit->useOutlines = vm->ToBoolean(v);
        } else if (key == vm->Key("condenseWhite")) {
            inst.edit->condenseWhite = vm->ToBoolean(v);
        } else if (key == vm->Key("backgroundColor") || key == vm->Key("borderColor")) {
            const uint32_t rgb = avm::ToUint32(vm->ToNumber(v)) & 0xFFFFFF;
            (key == vm->Key("borderColor") ? inst.edit->borderColor : inst.edit->backgroundColor) = 0xFF000000 | rgb;
        } else if (key == vm->Key("textWidth") || key == vm->Key("textHeight") || key == vm->Key("maxscroll") ||
                   key == vm->Key("bottomScroll") || key == vm->Key("maxhscroll")) {
            // read-only
        } else {
            return false;
        }
        if (key == vm->Key("wordWrap") || key == vm->Key("multiline") || key == vm->Key("html") ||
            key == vm->Key("embedFonts"))
            AutoSize(inst);
        return true;
    }

    // ---------------------------------------------------------------- formats, focus, typing

    avm::FieldFormat ScriptFormat(const FieldSpan& s) const
    {
        avm::FieldFormat f;
        f.font = ToScript(s.style.face.empty() ? u"Times New Roman" : s.style.face);
        f.size = s.style.size / 20.0;
        f.color = s.style.argb & 0xFFFFFF;
        f.bold = s.style.bold, f.italic = s.style.italic, f.underline = s.style.underline;
        f.align = s.align & 3;
        f.leftMargin = s.leftMargin / 20.0, f.rightMargin = s.rightMargin / 20.0;
        f.indent = s.indent / 20.0, f.leading = s.leading / 20.0;
        return f;
    }

    FieldSpan SpanFormat(const avm::FieldFormat& f) const
    {
        FieldSpan s;
        s.style.face = FromScript(f.font);
        s.style.size = std::round(f.size * 20);
        s.style.argb = 0xFF000000 | (f.color & 0xFFFFFF);
        s.style.bold = f.bold, s.style.italic = f.italic, s.style.underline = f.underline;
        s.align = static_cast<uint8_t>(f.align & 3);
        s.leftMargin = static_cast<uint16_t>(std::lround(f.leftMargin * 20));
        s.rightMargin = static_cast<uint16_t>(std::lround(f.rightMargin * 20));
        s.indent = static_cast<int16_t>(std::lround(f.indent * 20));
        s.leading = static_cast<int16_t>(std::lround(f.leading * 20));
        return s;
    }

    // The format new text takes: the one kept for it, else the first character's.
    FieldSpan NewTextFormat(const Instance& inst)
    {
        const EditText& e = *inst.edit;
        unsigned parts = 0;
        return e.hasTypingFormat ? e.typingFormat : CommonFieldFormat(e, MovieOf(inst), 0, 0, &parts);
    }

    // The movie whose characters an instance's fonts come from.
    const Movie& MovieOf(const Instance& inst) const
    {
        if (inst.character && inst.character->home) return *inst.character->home;
        return inst.owner && inst.owner->movie ? *inst.owner->movie : *movie;
    }

    bool GetFieldFormat(avm::Object* field, size_t begin, size_t end, bool forNew, avm::FieldFormat* f) override
    {
        Instance* inst = InstanceOf(field);
        if (!inst || !inst->edit) return false;
        unsigned parts = FormatAll;
        *f = ScriptFormat(forNew ? NewTextFormat(*inst) : CommonFieldFormat(*inst->edit, MovieOf(*inst), begin, end, &parts));
        f->present = parts;
        return true;
    }

    void SetFieldFormat(avm::Object* field, size_t begin, size_t end, bool forNew, const avm::FieldFormat& f) override
    {
        Instance* inst = InstanceOf(field);
        if (!inst || !inst->edit) return;
        EditText& e = *inst->edit;
        if (forNew) {
            FieldSpan kept = NewTextFormat(*inst);
            SetFieldFormatParts(kept, SpanFormat(f), f.present);
            kept.length = 0;
            e.typingFormat = kept;
            e.hasTypingFormat = true;
        } else {
            FormatFieldRange(e, MovieOf(*inst), begin, end, SpanFormat(f), f.present);
            AutoSize(*inst);
        }
    }

    avm::Object* FocusedField() override
    {
        Instance* inst = InstanceOf(focus);
        return inst && inst->edit ? focus : nullptr;
    }

    void SetFocusedField(avm::Object* field) override
    {
        Instance* inst = InstanceOf(field);
        if (field && (!inst || !inst->edit)) return;
        SetFocused(field);
    }

    avm::Object* Focused() override
    {
        if (!focus) return nullptr;
        if (TimelineState* tl = TimelineOf(focus)) return Reachable(tl) && tl->instance ? focus : nullptr;
        Instance* inst = InstanceOf(focus);
        return inst && inst->owner && Reachable(inst->owner) ? focus : nullptr;
    }

    // Moves the focus (a field's whole text selected); the one that loses it, the one that
    // gets it and the Selection's listeners hear of it.
    bool SetFocused(avm::Object* o) override
    {
        Instance* inst = InstanceOf(o);
        if (o && (!inst || (!inst->edit && !TimelineOf(o) && o->kind != avm::Object::Kind::Button))) return false;
        avm::Object* old = Focused();
        focus = o;
        focusShown = false;
        caret.begin = 0;
        caret.end = inst && inst->edit ? static_cast<int>(inst->edit->text.size()) : 0;
        if (old == o) return true;
        const avm::Value was = old ? avm::Value::Obj(old) : avm::Value::NullValue();
        const avm::Value now = o ? avm::Value::Obj(o) : avm::Value::NullValue();
        if (old) vm->CallMethod(old, "onKillFocus", {now});
        if (o) vm->CallMethod(o, "onSetFocus", {was});
        avm::Value selection = vm->Peek(vm->global, "Selection");
        if (selection.IsObject())
            vm->CallMethod(selection.o, "broadcastMessage", {avm::Value::Str("onSetFocus"), was, now});
        return true;
    }

    // ---------------------------------------------------------------- tab order

    // What Tab moves through, in the order it goes: input fields, buttons and clips that
    // act as buttons, unless their tabEnabled is false (and clips whose tabEnabled is true),
    // not inside a clip whose tabChildren is false; by tabIndex when any has one, else by
    // where they are on the stage, top to bottom, then left to right.
    std::vector<avm::Object*> TabOrder()
    {
        struct Stop {
            avm::Object* object;
            double index, y, x;
        };
        std::vector<Stop> stops;
        bool indexed = false;
        std::function<void(TimelineState&)> walk = [&](TimelineState& tl) {
            for (auto& [depth, inst] : tl.list) {
                if (!inst.visible) continue;
                avm::Object* o = ObjectOf(inst);
                if (!o) continue;
                const avm::Value enabled = vm->Peek(o, "tabEnabled");
                bool stop = false;
                if (inst.edit) stop = !inst.edit->readOnly;
                else if (inst.character && inst.character->kind == Character::ButtonKind) stop = true;
                else if (inst.sprite) stop = HasButtonEvents(*inst.sprite) || (enabled.type == avm::Value::Boolean && enabled.b);
                if (enabled.type == avm::Value::Boolean && !enabled.b) stop = false;
                if (stop) {
                    const avm::Value index = vm->Peek(o, "tabIndex");
                    double box[4] = {0, 0, 0, 0};
                    BoundsIn(o, nullptr, box);
                    const bool has = index.type == avm::Value::Number && std::isfinite(index.n);
                    indexed = indexed || has;
                    stops.push_back({o, has ? index.n : -1, box[2], box[0]});
                }
                const avm::Value children = inst.sprite ? vm->Peek(o, "tabChildren") : avm::Value();
                if (inst.sprite && !(children.type == avm::Value::Boolean && !children.b)) walk(*inst.sprite);
            }
        };
        walk(root);
        if (indexed) {
            stops.erase(std::remove_if(stops.begin(), stops.end(), [](const Stop& s) { return s.index < 0; }), stops.end());
            std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.index < b.index; });
        } else {
            std::stable_sort(stops.begin(), stops.end(),
                             [](const Stop& a, const Stop& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        }
        std::vector<avm::Object*> out;
        for (const auto& s : stops) out.push_back(s.object);
        return out;
    }

    // Tab (backwards with Shift) gives the focus to the next in the tab order.
    void TabFocus(bool back)
    {
        const std::vector<avm::Object*> order = TabOrder();
        if (order.empty()) return;
        auto at = std::find(order.begin(), order.end(), Focused());
        size_t next;
        if (at == order.end()) next = back ? order.size() - 1 : 0;
        else next = (static_cast<size_t>(at - order.begin()) + (back ? order.size() - 1 : 1)) % order.size();
        SetFocused(order[next]);
        focusShown = true;
    }

    // Enter or Space on a focused button or clip presses and releases it.
    void PressFocused()
    {
        avm::Object* o = Focused();
        if (!o || InstanceOf(o)->edit) return;
        if (TimelineState* tl = TimelineOf(o)) {
            QueueEvent(*tl, EventPress, "onPress");
            QueueEvent(*tl, EventRelease, "onRelease");
            return;
        }
        Instance* b = InstanceOf(o);
        if (b && b->owner && b->character && b->character->kind == Character::ButtonKind) {
            Fire(*b, *b->owner, CondOverUpToOverDown);
            Fire(*b, *b->owner, CondOverDownToOverUp);
        }
    }

    // The focus rectangle around a button or clip the keyboard gave the focus: yellow, a
    // pixel wide, unless its own _focusrect, or else the movie's, says not.
    void DrawFocus(const SwfMatrix& view)
    {
        avm::Object* o = focusShown ? Focused() : nullptr;
        Instance* inst = InstanceOf(o);
        if (!inst || inst->edit) return;
        if (inst->focusRect >= 0 ? inst->focusRect == 0 : !focusRect) return;
        double box[4];
        if (!BoundsIn(o, nullptr, box)) return;
        focusFrame = Shape();
        LineStyle line;
        line.width = static_cast<uint16_t>(std::max(1.0, std::min(1 / std::max(std::fabs(view.a), 1e-6), 2000.0)));
        line.argb = 0xFFFFFF00;
        line.startCap = line.endCap = 1;
        line.join = 2;
        focusFrame.lines.push_back(line);
        // Just outside the bounds.
        const double half = line.width / 2.0;
        const auto x0 = static_cast<int32_t>(box[0] * 20 - half), x1 = static_cast<int32_t>(box[1] * 20 + half);
        const auto y0 = static_cast<int32_t>(box[2] * 20 - half), y1 = static_cast<int32_t>(box[3] * 20 + half);
        const int32_t corners[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        for (int i = 0; i < 4; ++i)
            focusFrame.edges.push_back({corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1],
                                        corners[i + 1][0], corners[i + 1][1], false, -1, -1, 0});
        focusFrame.bounds = SwfRect{x0, x1, y0, y1};
        renderer.DrawShape(focusFrame, view, SwfCxForm(), *movie);
    }

    void GetSelection(int* begin, int* end, int* at) override
    {
        Instance* inst = InstanceOf(FocusedField());
        if (!inst) return;
        int size = static_cast<int>(inst->edit->text.size());
        caret.begin = std::min(caret.begin, size), caret.end = std::min(caret.end, size);
        *begin = std::min(caret.begin, caret.end), *end = std::max(caret.begin, caret.end), *at = caret.end;
    }

    void SetSelection(int begin, int end) override
    {
        Instance* inst = InstanceOf(FocusedField());
        if (!inst) return;
        int size = static_cast<int>(inst->edit->text.size());
        caret.begin = std::min(begin, size), caret.end = std::min(end, size);
    }

    void ReplaceFieldText(avm::Object* field, size_t begin, size_t end, const std::string& text) override
    {
        Instance* inst = InstanceOf(field);
        if (!inst || !inst->edit) return;
        EditText& e = *inst->edit;
        EnsureFieldSpans(e, MovieOf(*inst));
        begin = std::min(begin, e.text.size());
        end = std::max(begin, std::min(end, e.text.size()));
        unsigned parts = 0;
        const FieldSpan format = CommonFieldFormat(e, MovieOf(*inst), begin > 0 && begin == end ? begin - 1 : begin,
                                                   begin > 0 && begin == end ? begin : begin + 1, &parts);
        const std::u16string added = FromScript(text);
        if (e.text.size() - (end - begin) + added.size() > avm::kMaxStringBytes) return;
        EraseFieldText(e, begin, end - begin);
        InsertFieldText(e, begin, added, &format);
        Changed(*inst);
    }

    void TextExtent(const avm::FieldFormat& format, const std::string& text, double width, double out[4]) override
    {
        EditText e;
        e.fontName = FromScript(format.font);
        e.height = static_cast<uint16_t>(std::max(0.0, std::min(format.size * 20, 65535.0)));
        e.bold = format.bold, e.italic = format.italic;
        e.multiline = true;
        e.wordWrap = width > 0;
        e.bounds = SwfRect{0, static_cast<int32_t>(std::min(width > 0 ? width * 20 + 80 : 2e8, 2e8)), 0, 2000000000};
        e.text = FromScript(text);
        SpendOnLayout(e.text.size());
        const FieldLayout layout = LayoutField(e, *movie, 20, &fieldGlyphs);
        out[0] = std::round(layout.textWidth / 20), out[1] = std::round(layout.textHeight / 20);
        out[2] = std::round(layout.ascent / 20), out[3] = std::round(layout.descent / 20);
    }

    void FontNames(std::vector<std::string>* names) override
    {
        for (const std::u16string& name : DeviceFontNames()) names->push_back(ToScript(name));
    }

    // The focused field when it takes typing: an input field without a style sheet.
    Instance* InputField()
    {
        Instance* inst = InstanceOf(FocusedField());
        return inst && !inst->edit->readOnly && !inst->edit->styleSheet ? inst : nullptr;
    }

    // Typing changed a field: what any change does, and its onChanged.
    void Typed(Instance& inst)
    {
        Changed(inst);
        if (inst.owner && inst.ref.object && vm->HasProperty(inst.ref.object, "onChanged"))
            pending.push_back({inst.owner, nullptr, "onChanged", inst.ref.object});
    }

    // A field's text changed in place: its box, an HTML field's HTML and its variable follow.
    void Changed(Instance& inst)
    {
        AutoSize(inst);
        if (inst.edit->html) {
            std::u16string text;
            const auto spans = FieldSpans(*inst.edit, MovieOf(inst), &text);
            inst.edit->htmlSource = WriteFieldHtml(text, spans);
        }
        if (!inst.edit->variable.empty() && inst.owner && inst.owner->object)
            vm->SetVariableAt(inst.owner->object, inst.edit->variable, avm::Value::Str(BoundText(*inst.edit)));
    }

    bool OnChar(char16_t c)
    {
        Instance* inst = InputField();
        if (inst && (inst->edit->hasTypingFormat || inst->edit->html)) EnsureFieldSpans(*inst->edit, MovieOf(*inst));
        if (!inst || !TypeChar(*inst->edit, caret, c)) return false;
        Typed(*inst);
        KeepCaretShown(*inst);
        RunPending();
        return true;
    }

    // A single-line field moves its text sideways to keep the caret inside the box.
    void KeepCaretShown(Instance& inst)
    {
        EditText& e = *inst.edit;
        if (e.wordWrap || e.multiline) return;
        EditText before = e;
        EraseFieldText(before, static_cast<size_t>(std::max(0, caret.end)), SIZE_MAX);
        before.hscroll = 0;
        SpendOnLayout(before.text.size());
        const double x = LayoutField(before, MovieOf(inst), 20, &fieldGlyphs).textWidth / 20;
        const double box = (e.bounds.xmax - e.bounds.xmin - 80) / 20.0;
        if (x - e.hscroll > box) e.hscroll = static_cast<int>(std::ceil(x - box));
        else if (x < e.hscroll) e.hscroll = static_cast<int>(std::floor(x));
        e.hscroll = std::max(0, std::min(e.hscroll, MaxHScroll(e, Measure(inst))));
    }

    // The wheel over a multiline field whose mouseWheelEnabled holds scrolls it three lines
    // a notch.
    bool OnWheel(int x, int y, int delta)
    {
        if (viewW <= 0 || viewH <= 0 || delta == 0) return false;
        avm::Object* field = nullptr;
        FindField(root, StageToView(viewW, viewH), x, y, &field);
        Instance* inst = InstanceOf(field);
        if (!inst || !inst->edit->multiline || !inst->edit->mouseWheelEnabled) return false;
        const int lines = std::max(-1000, std::min(delta * 3 / 120, 1000));
        const int maxScroll = Measure(*inst).maxScroll;
        const int now = std::min(std::max(1, inst->edit->scroll), maxScroll);
        const int next = std::max(1, std::min(now - (lines ? lines : delta > 0 ? 1 : -1), maxScroll));
        inst->edit->scroll = next;
        return next != now;
    }

    // ---------------------------------------------------------------- clips as buttons

    static constexpr uint32_t kButtonEvents = EventPress | EventRelease | EventReleaseOutside | EventRollOver |
                                              EventRollOut | EventDragOver | EventDragOut;

    bool HasButtonEvents(TimelineState& tl)
    {
        if (!tl.object) return false;
        if (tl.instance && tl.instance->events)
            for (const auto& a : *tl.instance->events)
                if (a.events & kButtonEvents) return true;
        for (const char* m : {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver", "onDragOut"})
            if (vm->HasProperty(tl.object, m)) return true;
        return false;
    }

    // The topmost clip with button events whose shapes are under the view point.
    void FindClip(TimelineState& tl, const SwfMatrix& m, double x, double y, avm::Object** hit)
    {
        for (auto& [depth, inst] : tl.list) {
            if (!inst.sprite || !inst.visible) continue;
            SwfMatrix im = m * inst.matrix;
            avm::Object* before = *hit;
            FindClip(*inst.sprite, im, x, y, hit);
            if (*hit != before) continue;
            if (!HasButtonEvents(*inst.sprite)) continue;
            for (const auto& [part, pm] : Outline(inst, im))
                if (Renderer::Contains(*part, pm, x, y)) {
                    *hit = inst.sprite->object;
                    break;
                }
        }
    }

    void ClipEvent(avm::Object* clip, uint32_t event, const char* method)
    {
        TimelineState* tl = TimelineOf(clip);
        if (tl && Alive(tl, root)) QueueEvent(*tl, event, method);
    }

    void ClipButtons(Mouse kind, avm::Object* over)
    {
        if (over != hoverClip) {
            if (hoverClip) {
                bool drag = pressedClip == hoverClip;
                ClipEvent(hoverClip, drag ? EventDragOut : EventRollOut, drag ? "onDragOut" : "onRollOut");
            }
            if (over && (!mouseDown || pressedClip == over)) {
                bool drag = pressedClip == over;
                ClipEvent(over, drag ? EventDragOver : EventRollOver, drag ? "onDragOver" : "onRollOver");
            }
            hoverClip = over;
        }
        if (kind == Mouse::Down && over) {
            pressedClip = over;
            ClipEvent(over, EventPress, "onPress");
        }
        if (kind == Mouse::Up && pressedClip) {
            bool inside = pressedClip == over;
            ClipEvent(pressedClip, inside ? EventRelease : EventReleaseOutside, inside ? "onRelease" : "onReleaseOutside");
            pressedClip = nullptr;
        }
    }

    bool GetColor(avm::Object* clip, double* t) override
    {
        Instance* inst = InstanceOf(clip);
        if (!inst) return false;
        const SwfCxForm& c = inst->cxform;
        double v[8] = {c.rm * 100, c.gm * 100, c.bm * 100, c.am * 100, double(c.ra), double(c.ga), double(c.ba), double(c.aa)};
        std::copy(v, v + 8, t);
        return true;
    }

    void SetColor(avm::Object* clip, const double* t) override
    {
        Instance* inst = InstanceOf(clip);
        if (!inst) return;
        auto offset = [](double v) { return static_cast<int>(std::max(-255.0, std::min(255.0, v))); };
        auto mult = [](double v) { return std::max(-256.0, std::min(256.0, v / 100)); };
        SwfCxForm& c = inst->cxform;
        c.rm = mult(t[0]), c.gm = mult(t[1]), c.bm = mult(t[2]), c.am = mult(t[3]);
        c.ra = offset(t[4]), c.ga = offset(t[5]), c.ba = offset(t[6]), c.aa = offset(t[7]);
    }

    bool GetMatrix(avm::Object* clip, double* m) override
    {
        Instance* inst = InstanceOf(clip);
        if (!inst) return false;
        const SwfMatrix& s = inst->matrix;
        const double v[6] = {s.a, s.b, s.c, s.d, s.tx / 20, s.ty / 20};
        std::copy(v, v + 6, m);
        return true;
    }

    void SetMatrix(avm::Object* clip, const double* m) override
    {
        Instance* inst = InstanceOf(clip);
        for (int i = 0; i < 6; ++i)
            if (!std::isfinite(m[i])) return;
        if (!inst) return;
        SwfMatrix& s = inst->matrix;
        s.a = m[0], s.b = m[1], s.c = m[2], s.d = m[3], s.tx = m[4] * 20, s.ty = m[5] * 20;
        // Scale and rotation read from the new matrix, not as a script set them before.
        inst->hasTransform = false;
        inst->scripted = true;
    }

    bool KeyIsDown(int code) override { return keysDown.count(code) > 0; }
    int LastKey(bool ascii) override { return ascii ? lastAscii : lastKey; }

    // The code a key press condition names a key by: its own for the keys that type
    // nothing, the character for the rest.
    static int PressCode(int code, int ascii)
    {
        static const std::pair<int, int> special[] = {{37, 1}, {39, 2}, {36, 3}, {35, 4}, {45, 5}, {46, 6}, {8, 8},
                                                      {13, 13}, {38, 14}, {40, 15}, {33, 16}, {34, 17}, {9, 18}, {27, 19}};
        for (auto [vk, press] : special)
            if (vk == code) return press;
        return ascii >= 32 && ascii < 256 ? ascii : 0;
    }

    void KeyPressActions(TimelineState& tl, int press)
    {
        for (auto& [depth, inst] : tl.list) {
            if (inst.sprite) KeyPressActions(*inst.sprite, press);
            if (inst.sprite && inst.events)
                for (const auto& a : *inst.events)
                    if ((a.events & EventKeyPress) && a.key == press) pending.push_back({inst.sprite.get(), a.code});
            if (inst.character && inst.character->kind == Character::ButtonKind)
                for (const auto& ca : inst.character->button->actions)
                    if (ca.key && ca.key == press) pending.push_back({&tl, ca.code});
        }
    }

    bool OnKey(bool down, int code, int ascii)
    {
        bool typed = false;
        if (down && code == 9) {
            TabFocus(keysDown.count(16) > 0);
            typed = true;
        } else if (down && (code == 13 || code == 32) && Focused() && !FocusedField()) {
            PressFocused();
        } else if (Instance* inst = down ? InputField() : nullptr) {
            bool changed = false;
            if (inst->edit->html) EnsureFieldSpans(*inst->edit, MovieOf(*inst));
            typed = TypeKey(*inst->edit, caret, code, &changed);
            if (changed) Typed(*inst);
            if (typed) KeepCaretShown(*inst);
        }
        if (down) {
            keysDown.insert(code);
            lastKey = code, lastAscii = ascii;
        } else {
            keysDown.erase(code);
        }
        MouseEvents(root, down ? EventKeyDown : EventKeyUp, nullptr);
        avm::Value listeners = vm->Peek(vm->key, "_listeners");
        if (listeners.IsObject() && !listeners.o->elems.empty())
            pending.push_back({&root, nullptr, nullptr, vm->key, down ? "onKeyDown" : "onKeyUp"});
        if (int press = down ? PressCode(code, ascii) : 0) KeyPressActions(root, press);
        bool ran = !pending.empty();
        RunPending();
        return ran || typed;
    }

    void StageSize(double* width, double* height) override
    {
        *width = (movie->frameSize.xmax - movie->frameSize.xmin) / 20.0;
        *height = (movie->frameSize.ymax - movie->frameSize.ymin) / 20.0;
    }

    void ToggleQuality() override { quality = quality == Quality::Low ? Quality::High : Quality::Low; }
    std::string MovieAddress() override { return movie->address; }
    int ClipVersion(avm::Object* clip) override
    {
        TimelineState* tl = TimelineOf(clip);
        return tl && tl->movie ? tl->movie->version : -1;
    }
    void StopSounds() override { sounds->StopAll(); }

    void Trace(const std::string& text) override
    {
        // Movies before version 6 write their texts in the system's code page.
        std::string utf8 = movie->version >= 6 ? text : text::GbkToUtf8(text);
        if (std::getenv("ZV_SCRIPT_ALERTS")) std::fprintf(stderr, "flash: %s\n", utf8.c_str());
        if (traceHandler) traceHandler(utf8);
    }

    void GetUrl(avm::Object* from, const std::string& url, const std::string& target, int method, bool loadTarget,
                bool loadVariables) override
    {
        // FSCommands go to the host; levels, loading into clips and loading variables fetch
        // nothing here.
        if (url.size() >= 10 && text::CompareNoCase(url.data(), 10, "FSCommand:", 10) == 0) {
            if (commandHandler) {
                const bool utf8 = movie->version >= 6;
                commandHandler(utf8 ? url.substr(10) : text::GbkToUtf8(url.substr(10)), utf8 ? target : text::GbkToUtf8(target));
            }
            return;
        }
        // print and printAsBitmap: nothing prints here.
        if ((url.size() >= 6 && text::CompareNoCase(url.data(), 6, "print:", 6) == 0) ||
            (url.size() >= 14 && text::CompareNoCase(url.data(), 14, "printasbitmap:", 14) == 0))
            return;
        if (target.compare(0, 6, "_level") == 0 || loadTarget || loadVariables) {
            avm::LoadFromGetUrl(*vm, from, url, target, method, loadTarget, loadVariables);
            return;
        }
        if (urlHandler) urlHandler(url, target);
    }

    void Load(LoadKind kind, avm::Object* target, const std::string& url, bool post, const std::string& body) override
    {
        StartLoad(kind, target, -1, url, post, body);
    }

    void LoadLevel(int level, const std::string& url, bool post, const std::string& body) override
    {
        if (level >= 0 && level <= kMaxLevel) StartLoad(LoadMovie, nullptr, level, url, post, body);
    }

    bool StartLoad(LoadKind kind, avm::Object* target, int level, const std::string& url, bool post,
                   const std::string& body, avm::Object* loader = nullptr)
    {
        if (kind == LoadMovie && loadedMovies.size() >= kMaxLoadedMovies) return false;
        if (kind == LoadMovie && target) {
            TimelineState* tl = TimelineOf(target);
            if (!tl || tl->loads >= kMaxLoadNesting) return false;
        }
        int id = nextLoad++;
        std::string utf8 = movie->version >= 6 ? url : text::GbkToUtf8(url);
        loads[id] = {kind, target, utf8, level, false, loader};
        waiting.push_back({id, utf8, post, body});
        if (loadHandler) StartLoads();
        return true;
    }

    bool TextLoadBytes(avm::Object* target, double* loaded, double* total) override
    {
        for (const auto& [id, load] : loads)
            if (load.kind == LoadText && load.target == target && load.loaded) {
                *loaded = static_cast<double>(load.loaded);
                *total = static_cast<double>(load.total);
                return true;
            }
        return false;
    }

    bool LoadClip(avm::Object* loader, avm::Object* target, int level, const std::string& url) override
    {
        if (!target && (level < 0 || level > kMaxLevel)) return false;
        return StartLoad(LoadMovie, target, target ? -1 : level, url, false, std::string(), loader);
    }

    void ClipBytes(avm::Object* clip, double* loaded, double* total) override
    {
        *loaded = *total = 0;
        TimelineState* tl = TimelineOf(clip);
        if (!tl || !tl->movie) return;
        for (const auto& [id, load] : loads)
            if (load.target == clip && load.kind == LoadMovie) {
                // A movie on its way: the bytes come so far.
                *loaded = static_cast<double>(load.loaded);
                *total = static_cast<double>(load.total);
                return;
            }
        *total = tl->movie->length;
        // A movie waiting for a library has its bytes up to the frame that waits.
        *loaded = ReadyFrames(*tl) < static_cast<int>(tl->timeline->frames.size()) ? 0 : *total;
    }

    // A MovieClipLoader's listeners hear of its load.
    void Tell(avm::Object* loader, const char* message, std::vector<avm::Value> args)
    {
        args.insert(args.begin(), avm::Value::Str(message));
        vm->CallMethod(loader, "broadcastMessage", std::move(args));
    }

    // ---------------------------------------------------------------- shared libraries

    // Frames of a timeline that may be entered: a movie's main timeline waits at the frame
    // of an import whose library has not come yet.
    int ReadyFrames(const TimelineState& tl) const
    {
        const int all = static_cast<int>(tl.timeline->frames.size());
        if (!tl.movie || tl.timeline != &tl.movie->main) return all;
        auto it = importsDone.find(tl.movie);
        if (it == importsDone.end()) return all;
        int ready = all;
        for (size_t i = 0; i < it->second.size(); ++i)
            if (!it->second[i]) ready = std::min(ready, tl.movie->imports[i].frame);
        return ready;
    }

    bool LibraryScope(const TimelineState* tl) const
    {
        for (const auto& [lib, scope] : libraryScopes)
            if (scope.get() == tl) return true;
        return false;
    }

    bool IsLibrary(const Movie* m) const
    {
        if (!m) return false;
        for (const auto& [url, lib] : libraries)
            if (lib.movie == m) return true;
        return false;
    }

    // A library's init actions for one of its sprites, queued once before the sprite is
    // first used, to run on the library's own clip (off the stage).
    void LibraryInit(const Movie* lib, uint16_t sprite)
    {
        if (!initDone.insert({lib, sprite}).second) return;
        auto& scope = libraryScopes[lib];
        if (!scope) {
            scope = std::make_unique<TimelineState>();
            scope->timeline = &lib->main;
            scope->movie = lib;
            scope->sounds = sounds.get();
            scope->playing = false;
            scope->object = vm->NewClipObject(scope.get());
        }
        for (const flash::Frame& f : lib->main.frames)
            for (const ControlTag& t : f.tags)
                if (t.kind == ControlTag::InitActions && t.characterId == sprite)
                    initPending.push_back({scope.get(), t.code});
    }

    // The library and its id of a sprite about to be placed from it, if it comes from one.
    void LibraryInitFor(const Instance& inst, const Movie* placing)
    {
        const Movie* from = inst.character->home ? inst.character->home : placing;
        if (from == movie.get() || !IsLibrary(from)) return;
        if (!inst.character->home) {
            LibraryInit(from, inst.characterId);
            return;
        }
        for (const auto& [id, c] : from->characters)
            if (c.kind == Character::SpriteKind && c.sprite == inst.character->sprite) {
                LibraryInit(from, id);
                return;
            }
    }

    // An address relative to the movie it is written in, whose own address is base.
    static std::string Relative(const std::string& base, const std::string& url)
    {
        const size_t colon = url.find(':'), slash = url.find_first_of("/\\");
        const bool absolute = url.empty() || url[0] == '/' || url[0] == '\\' ||
                              (colon != std::string::npos && (slash == std::string::npos || colon < slash));
        if (base.empty() || absolute) return url;
        const std::string path = base.substr(0, base.find_first_of("?#"));
        const size_t cut = path.find_last_of("/\\");
        return cut == std::string::npos ? url : path.substr(0, cut + 1) + url;
    }

    // Asks for the libraries a movie imports from, each address once; base: the movie's
    // own address (empty for the main movie).
    void ResolveImports(Movie* m, const std::string& base)
    {
        if (m->imports.empty() || importsDone.count(m)) return;
        importsDone[m].assign(m->imports.size(), false);
        for (size_t i = 0; i < m->imports.size(); ++i) {
            const std::string& written = m->imports[i].url;
            const std::string url = Relative(base, m->version >= 6 ? written : text::GbkToUtf8(written));
            auto it = libraries.find(url);
            if (it == libraries.end()) {
                it = libraries.emplace(url, Library()).first;
                if (!StartLibraryLoad(url)) it->second.done = true;
            }
            if (it->second.done)
                Bind(m, i, it->second.movie);
            else
                it->second.waiting.emplace_back(m, i);
        }
    }

    bool StartLibraryLoad(const std::string& url)
    {
        if (loadedMovies.size() >= kMaxLoadedMovies) return false;
        const int id = nextLoad++;
        loads[id] = {LoadMovie, nullptr, url, -1, true};
        waiting.push_back({id, url, false, std::string()});
        if (loadHandler) StartLoads();
        return true;
    }

    // An import's characters join the importer under their ids there, and its names its
    // exports; a library that failed, or a name it does not export, brings nothing.
    void Bind(Movie* m, size_t index, const Movie* lib)
    {
        std::vector<bool>& done = importsDone[m];
        if (index < done.size()) done[index] = true;
        if (!lib) return;
        for (const auto& imported : m->imports[index].names) {
            const auto id = imported.first;
            const std::string& name = imported.second;
            auto e = lib->exports.find(name);
            if (e == lib->exports.end())
                e = std::find_if(lib->exports.begin(), lib->exports.end(), [&](const auto& x) {
                    return text::CompareNoCase(x.first.data(), x.first.size(), name.data(), name.size()) == 0;
                });
            if (e == lib->exports.end()) continue;
            auto c = lib->characters.find(e->second);
            if (c == lib->characters.end()) continue;
            Character copy = c->second;
            if (!copy.home) copy.home = lib;
            if (m->characters.emplace(id, std::move(copy)).second) m->exports.emplace(name, id);
        }
    }

    void LibraryArrived(const std::string& url, bool ok, const std::vector<uint8_t>& bytes)
    {
        auto it = libraries.find(url);
        if (it == libraries.end() || it->second.done) return;
        it->second.done = true;
        std::string error;
        std::shared_ptr<Movie> read = ok ? ReadMovie(bytes.data(), bytes.size(), &error, movie->budget) : nullptr;
        if (read && loadedMovies.size() < kMaxLoadedMovies) {
            loadedMovies.push_back(read);
            it->second.movie = read.get();
            ResolveImports(read.get(), url);
        }
        const auto importers = std::move(it->second.waiting);
        for (const auto& [m, index] : importers) Bind(m, index, it->second.movie);
    }

    // A loaded movie takes the place of a clip's timeline or makes a level; the clip keeps
    // its name, depth and transform, and loses its variables.
    TimelineState* LoadInto(TimelineState* tl, int level, std::shared_ptr<Movie> loaded, const std::string& url)
    {
        if (!tl) {
            auto& made = levels[level];
            if (made) {
                tl = made.get();
            } else {
                made = std::make_unique<TimelineState>();
                tl = made.get();
                tl->level = level;
                tl->sounds = sounds.get();
                tl->object = vm->NewClipObject(tl);
            }
        } else {
            for (auto it = tl->list.begin(); it != tl->list.end();) it = Remove(*tl, it);
            tl->drawing.reset();
            sounds->Gone(tl);
            tl->object->props.clear();
            tl->object->watches.clear();
            tl->object->proto = vm->clipProto;
        }
        ++tl->loads;
        tl->loaded = std::move(loaded);
        tl->movie = tl->loaded.get();
        tl->timeline = &tl->loaded->main;
        tl->url = url;
        tl->frame = -1;
        tl->playing = true;
        tl->born = steps;
        QueueEvent(*tl, EventLoad, nullptr);
        EnterFrame(*tl, 0, true);
        QueueEvent(*tl, EventData, "onData");
        return tl;
    }

    // Hands the loads asked for to the handler; without one they fail on the next frame.
    void StartLoads()
    {
        std::deque<WaitingLoad> start;
        start.swap(waiting);
        for (auto& w : start) {
            if (loadHandler)
                loadHandler(w.id, w.url, w.post, w.body);
            else
                arrived.emplace_back(w.id, false, std::vector<uint8_t>());
        }
    }

    void UnloadMovie(avm::Object* clip) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl) return;
        if (!tl->instance && tl != &root) {
            // A level goes whole, after its unload events.
            auto it = levels.find(tl->level);
            if (it == levels.end()) return;
            QueueUnload(*it->second);
            unloading.push_back(std::move(it->second));
            levels.erase(it);
            return;
        }
        tl->list.clear();
        tl->drawing.reset();
        tl->playing = false;
    }

    // The address of the movie loaded into a clip or an ancestor; empty for the main movie.
    static std::string UrlOf(const TimelineState& tl)
    {
        for (const TimelineState* t = &tl; t; t = t->parent)
            if (t->loaded) return t->url;
        return std::string();
    }

    // Hands the loads that ended to the scripts; true when any did.
    bool DeliverLoads()
    {
        StartLoads();
        std::deque<std::tuple<int, bool, std::vector<uint8_t>>> done;
        done.swap(arrived);
        // Loads that ended together are heard in the order they started.
        std::stable_sort(done.begin(), done.end(),
                         [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
        bool told = TellProgress(done);
        for (auto& [id, ok, bytes] : done) {
            auto it = loads.find(id);
            if (it == loads.end()) continue;
            LoadUnderWay load = std::move(it->second);
            loads.erase(it);
            auto kind = load.kind;
            avm::Object* target = load.target;
            if (load.library) {
                LibraryArrived(load.url, ok, bytes);
            } else if (kind == LoadMovie) {
                TimelineState* tl = TimelineOf(target);
                if (target && (!tl || !Reachable(tl))) continue;
                if (!target && load.level < 0) continue;
                avm::Object* loader = load.loader;
                const avm::Value about = target ? avm::Value::Obj(target) : avm::Value();
                if (!ok) {
                    if (loader) Tell(loader, "onLoadError", {about, avm::Value::Str("URLNotFound"), avm::Value::Num(0)});
                    continue;
                }
                std::string error;
                std::shared_ptr<Movie> loaded = ReadMovie(bytes.data(), bytes.size(), &error, movie->budget);
                if (!loaded || loadedMovies.size() >= kMaxLoadedMovies) {
                    if (loader) {
                        if (!load.started) Tell(loader, "onLoadStart", {about});
                        Tell(loader, "onLoadError", {about, avm::Value::Str("LoadNeverCompleted"), avm::Value::Num(0)});
                    }
                    continue;
                }
                loadedMovies.push_back(loaded);
                ResolveImports(loaded.get(), load.url);
                tl = LoadInto(tl, load.level, std::move(loaded), load.url);
                if (loader) {
                    // What the loader has not heard yet: the start, the last bytes; then it
                    // completes, and is ready once its first frame's actions ran.
                    const avm::Value clip = avm::Value::Obj(tl->object);
                    const auto size = static_cast<double>(bytes.size());
                    if (!load.started) Tell(loader, "onLoadStart", {clip});
                    if (!load.started || load.told != bytes.size() || load.total != bytes.size())
                        Tell(loader, "onLoadProgress", {clip, avm::Value::Num(size), avm::Value::Num(size)});
                    Tell(loader, "onLoadComplete", {clip, avm::Value::Num(0)});
                    PendingActions init{tl, nullptr, nullptr, loader, "onLoadInit"};
                    init.argument = tl->object;
                    pending.push_back(init);
                }
            } else if (kind == LoadStream && target) {
                NetStreamArrived(target, id, ok, bytes);
            } else if (kind == LoadSound && target) {
                auto pcm = std::make_shared<zvmedia::Pcm>();
                int sound = 0;
                // A sound the work's budget has no room for is refused before it is decoded.
                const uint64_t frames = ok ? Mp3Frames(bytes.data(), bytes.size()) : 0;
                if (ok && sounds->Room(frames) &&
                    DecodeSoundData(SoundFormat{SoundFormat::Mp3}, bytes.data(), bytes.size(), pcm.get(), frames))
                    sound = sounds->AddSound(std::move(pcm));
                avm::SoundLoaded(*vm, target, sound, static_cast<double>(bytes.size()));
            } else if (kind == LoadText && target) {
                // A body longer than a string may be fails, as one too long to fetch does.
                avm::Value text;
                if (ok && bytes.size() <= avm::kMaxStringBytes) {
                    std::string loaded = avm::LoadedText(*vm, bytes);
                    if (loaded.size() <= avm::kMaxStringBytes) text = avm::Value::Str(std::move(loaded));
                }
                if (ok) target->Put(vm->Key("$bytes"), "$bytes", avm::Value::Num(static_cast<double>(bytes.size())), avm::DontEnum);
                vm->CallMethod(target, "onData", {text});
            } else if (kind == LoadVariables && ok && bytes.size() <= avm::kMaxStringBytes) {
                TimelineState* tl = TimelineOf(target);
                if (!tl || !Alive(tl, root)) continue;
                DecodeInto(target, avm::LoadedText(*vm, bytes));
                if ((tl = TimelineOf(target))) QueueEvent(*tl, EventData, "onData");
            }
        }
        if (done.empty() && !told) return false;
        RunPending();
        return true;
    }

    // Movies on their way to a MovieClipLoader whose bytes grew since the last frame: it
    // hears onLoadStart first, then onLoadProgress with the bytes come so far, in the order
    // the loads started; loads ending now are told when they are heard. True when any was.
    bool TellProgress(const std::deque<std::tuple<int, bool, std::vector<uint8_t>>>& ending)
    {
        bool any = false;
        for (auto& [id, load] : loads) {
            if (!load.loader || load.kind != LoadMovie || load.loaded == load.told || load.loaded == 0) continue;
            if (std::any_of(ending.begin(), ending.end(), [id = id](const auto& e) { return std::get<0>(e) == id; }))
                continue;
            avm::Value about;
            if (load.target) {
                if (!Reachable(TimelineOf(load.target))) continue;
                about = avm::Value::Obj(load.target);
            } else if (auto level = levels.find(load.level); level != levels.end()) {
                about = avm::Value::Obj(level->second->object);
            }
            if (!load.started) Tell(load.loader, "onLoadStart", {about});
            load.started = true;
            load.told = load.loaded;
            Tell(load.loader, "onLoadProgress",
                 {about, avm::Value::Num(static_cast<double>(load.loaded)),
                  avm::Value::Num(static_cast<double>(load.total))});
            any = true;
        }
        return any;
    }

    // Decodes loaded variables onto a clip within a script budget of their own.
    void DecodeInto(avm::Object* clip, const std::string& text)
    {
        avm::Object* fn = vm->NewFunction([](avm::Vm& m, const avm::Value& self, std::vector<avm::Value>& args) {
            avm::DecodeVariables(m, self.o, args[0].s);
            return avm::Value();
        });
        vm->CallFromHost(avm::Value::Obj(fn), avm::Value::Obj(clip), {avm::Value::Str(text)});
    }

    double Now() override { return dateOrigin + Timer(); }

    double Timer() override { return movie->frameRate > 0 ? steps * 1000.0 / movie->frameRate : steps * 83.0; }

    void Roots(std::vector<avm::Object*>* roots) override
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
        for (const auto& p : pending)
            if (p.argument) roots->push_back(p.argument);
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

    // ---------------------------------------------------------------- NetStream

    void NetStatus(avm::Object* stream, const char* code, const char* level)
    {
        avm::Object* info = vm->NewObject();
        info->Put(vm->Key("code"), "code", avm::Value::Str(code));
        info->Put(vm->Key("level"), "level", avm::Value::Str(level));
        vm->CallMethod(stream, "onStatus", {avm::Value::Obj(info)});
    }

    avm::Value FromAmf(const AmfValue& a, int depth = 0)
    {
        switch (a.type) {
        case AmfValue::Number: return avm::Value::Num(a.n);
        case AmfValue::Boolean: return avm::Value::Bool(a.n != 0);
        case AmfValue::String: return vm->MakeString(a.s);
        case AmfValue::Null: return avm::Value::NullValue();
        case AmfValue::Date: {
            std::vector<avm::Value> args{avm::Value::Num(a.n)};
            return vm->Construct(vm->Get(vm->global, "Date"), args);
        }
        case AmfValue::Object: {
            avm::Object* o = vm->NewObject();
            for (const auto& [name, v] : a.members) vm->Set(o, name, depth < 16 ? FromAmf(v, depth + 1) : avm::Value());
            return avm::Value::Obj(o);
        }
        case AmfValue::Array: {
            std::vector<avm::Value> elems;
            for (const auto& v : a.elements) elems.push_back(depth < 16 ? FromAmf(v, depth + 1) : avm::Value());
            return avm::Value::Obj(vm->NewArray(std::move(elems)));
        }
        case AmfValue::Undefined: break;
        }
        return avm::Value();
    }

    double NetPosition(const NetPlay& play)
    {
        if (!play.playing || play.paused) return play.position;
        return std::min(play.media.durationMs, play.position + (Timer() - play.startedAt));
    }

    int NetFrame(const NetPlay& play)
    {
        const auto& times = play.media.frameTimes;
        const auto it = std::upper_bound(times.begin(), times.end(), static_cast<uint32_t>(NetPosition(play)));
        return it == times.begin() ? 0 : static_cast<int>(it - times.begin()) - 1;
    }

    const Bitmap* NetPicture(const VideoSource& source)
    {
        auto it = netPlays.find(source.stream);
        if (it == netPlays.end() || !it->second.decoder || it->second.media.frameTimes.empty()) return nullptr;
        const int frame = NetFrame(it->second);
        return frame == source.clearedAt ? nullptr : it->second.decoder->FrameAt(static_cast<uint16_t>(frame));
    }

    void NetSoundFrom(NetPlay& play, double ms)
    {
        if (!play.sound) return;
        sounds->Stop(nullptr, play.sound);
        sounds->Start(play.sound, SoundInfo(), &root, root.frame, steps, nullptr, static_cast<uint64_t>(ms * 44.1));
    }

    void NetStreamArrived(avm::Object* stream, int id, bool ok, const std::vector<uint8_t>& bytes)
    {
        auto it = netPlays.find(stream);
        if (it == netPlays.end() || it->second.load != id) return;  // closed, or playing another file
        NetPlay& play = it->second;
        play.load = 0;
        std::string error;
        // The file's coded frames and sound are kept while it plays: they need room in the budget.
        if (ok) play.share = PLPictureBudget::Take(PictureBudget(), static_cast<long long>(bytes.size()), 0);
        if (!ok || !play.share || !ReadFlv(bytes.data(), bytes.size(), &play.media, &error)) {
            netPlays.erase(it);
            NetStatus(stream, "NetStream.Play.StreamNotFound", "error");
            return;
        }
        play.bytes = static_cast<double>(bytes.size());
        if (VideoDecoder::Plays(play.media.video->codec) && !play.media.frameTimes.empty())
            play.decoder = std::make_unique<VideoDecoder>(play.media.video);
        // The sound, when the work's budget has room for it before it is decoded.
        const FlvMedia& m = play.media;
        if (m.hasSound && m.soundFormat.Plays() && !m.soundPackets.empty()) {
            const uint64_t frames = m.soundFormat.codec == SoundFormat::Mp3
                                        ? Mp3Frames(m.soundPackets[0].data(), m.soundPackets[0].size())
                                        : static_cast<uint64_t>(m.durationMs * 44.1) + 44100;
            auto pcm = std::make_shared<zvmedia::Pcm>();
            bool decoded = frames > 0 && sounds->Room(frames);
            for (const auto& packet : m.soundPackets) {
                if (!decoded) break;
                zvmedia::Pcm part;
                if (DecodeSoundData(m.soundFormat, packet.data(), packet.size(), &part))
                    pcm->samples.insert(pcm->samples.end(), part.samples.begin(), part.samples.end());
                decoded = pcm->Frames() <= frames + 44100;
            }
            if (decoded && pcm->Frames()) play.sound = sounds->AddSound(std::move(pcm));
        }
        play.playing = true;
        play.position = 0;
        play.startedAt = Timer();
        NetSoundFrom(play, 0);
        NetStatus(stream, "NetStream.Play.Start", "status");
        if (play.media.hasMetaData) vm->CallMethod(stream, "onMetaData", {FromAmf(play.media.metaData)});
        NetStatus(stream, "NetStream.Buffer.Full", "status");
    }

    // Streams that reached their end stop; true while any plays.
    bool AdvanceNetPlays()
    {
        bool any = false;
        std::vector<avm::Object*> ended;
        for (auto& [stream, play] : netPlays) {
            if (!play.playing || play.paused) continue;
            any = true;
            if (NetPosition(play) >= play.media.durationMs) ended.push_back(stream);
        }
        for (avm::Object* stream : ended) {
            auto it = netPlays.find(stream);
            if (it == netPlays.end()) continue;
            it->second.position = it->second.media.durationMs;
            it->second.playing = false;
            NetStatus(stream, "NetStream.Play.Stop", "status");
            NetStatus(stream, "NetStream.Buffer.Empty", "status");
        }
        return any;
    }

    void StreamPlay(avm::Object* stream, const std::string& url) override
    {
        auto it = netPlays.find(stream);
        if (it == netPlays.end()) {
            // A stream that ended and no Video shows makes room.
            for (auto old = netPlays.begin(); netPlays.size() >= kMaxNetStreams && old != netPlays.end(); ++old) {
                const bool shown = std::any_of(videoSources.begin(), videoSources.end(),
                                               [&](const auto& v) { return v.second.stream == old->first; });
                if (!old->second.playing && !old->second.load && !shown) {
                    netPlays.erase(old);
                    break;
                }
            }
            if (netPlays.size() >= kMaxNetStreams) {
                NetStatus(stream, "NetStream.Play.StreamNotFound", "error");
                return;
            }
            it = netPlays.emplace(stream, NetPlay()).first;
        }
        if (it->second.sound) sounds->Stop(nullptr, it->second.sound);
        it->second = NetPlay();
        const int id = nextLoad;
        if (StartLoad(LoadStream, stream, -1, url, false, std::string())) it->second.load = id;
        else netPlays.erase(it);
    }

    void StreamControl(avm::Object* stream, StreamOp op, double value) override
    {
        auto it = netPlays.find(stream);
        if (it == netPlays.end()) return;
        NetPlay& play = it->second;
        if (op == StreamClose) {
            if (play.sound) sounds->Stop(nullptr, play.sound);
            netPlays.erase(it);
            for (auto& [video, source] : videoSources)
                if (source.stream == stream) source.stream = nullptr;
            return;
        }
        if (!play.playing && play.position < play.media.durationMs && op == StreamPause) return;
        const double now = NetPosition(play);
        if (op == StreamPause) {
            const bool pause = value < 0 ? !play.paused : value > 0;
            if (pause == play.paused || !play.playing) return;
            play.paused = pause;
            play.position = now;
            play.startedAt = Timer();
            if (pause) {
                if (play.sound) sounds->Stop(nullptr, play.sound);
            } else {
                NetSoundFrom(play, now);
            }
            return;
        }
        // Seeking: to the picture standing on its own nearest the time asked; a stream at
        // its end plays again.
        if (!std::isfinite(value)) return;
        double to = std::clamp(value * 1000, 0.0, play.media.durationMs);
        double nearest = -1;
        for (uint32_t key : play.media.keyTimes)
            if (nearest < 0 || std::abs(key - to) < std::abs(nearest - to)) nearest = key;
        play.position = nearest < 0 ? to : nearest;
        play.startedAt = Timer();
        if (play.load == 0 && !play.playing && play.position < play.media.durationMs) play.playing = true;
        if (play.playing && !play.paused) NetSoundFrom(play, play.position);
        NetStatus(stream, "NetStream.Seek.Notify", "status");
    }

    StreamState StreamStateOf(avm::Object* stream) override
    {
        StreamState s;
        auto it = netPlays.find(stream);
        if (it == netPlays.end()) return s;
        const NetPlay& play = it->second;
        s.time = NetPosition(play) / 1000;
        s.bytesLoaded = s.bytesTotal = play.load ? 0 : play.bytes;
        s.bufferLength = play.load ? 0 : std::max(0.0, play.media.durationMs / 1000 - s.time);
        if (play.playing && !play.paused && play.media.durationMs > 0)
            s.fps = std::round(play.media.frameTimes.size() * 1000.0 / play.media.durationMs);
        return s;
    }

    void AttachVideo(avm::Object* video, avm::Object* stream) override
    {
        if (!InstanceOf(video)) return;
        if (!stream) {
            videoSources.erase(video);
            return;
        }
        videoSources[video] = VideoSource{stream, -1};
    }

    void ClearVideo(avm::Object* video) override
    {
        auto it = videoSources.find(video);
        if (it == videoSources.end()) return;
        auto play = netPlays.find(it->second.stream);
        it->second.clearedAt = play == netPlays.end() ? -1 : NetFrame(play->second);
    }

    void VideoSize(avm::Object* video, double* width, double* height) override
    {
        auto it = videoSources.find(video);
        if (it == videoSources.end()) return;
        if (const Bitmap* picture = NetPicture(it->second)) {
            *width = picture->width;
            *height = picture->height;
        }
    }

    // ---------------------------------------------------------------- sound

    // One frame of the movie; true when anything drawn may have changed.
    bool Frame()
    {
        ++steps;
        EnterFrameEvents(root);
        for (auto& [n, level] : levels) EnterFrameEvents(*level);
        bool moved = Step(root, true);
        for (auto& [n, level] : levels) moved = Step(*level, false) || moved;
        moved = AdvanceNetPlays() || moved;
        bool ran = !pending.empty() || !initPending.empty();
        RunPending();
        size_t before = vm->heap().Count();
        vm->RunIntervals(Timer());
        RunPending();
        return moved || ran || before != vm->heap().Count();
    }

    // Event and button sounds come from the characters of the movie that placed them: the
    // main movie's under their own ids, a library's or a loaded movie's under ids of their
    // own in the mixer. The sound's id for the mixer, 0 for none.
    uint16_t SoundKey(const Movie* in, uint16_t id)
    {
        if (in == movie.get()) return id;
        if (!in) return 0;
        auto c = in->characters.find(id);
        if (c == in->characters.end() || c->second.kind != Character::SoundKind) return 0;
        return sounds->Adopt(c->second.sound);
    }

    void StartTagSound(TimelineState& tl, const SoundStart& start)
    {
        uint16_t id = start.soundId;
        if (!start.className.empty()) {
            auto e = tl.movie->exports.find(start.className);
            id = tl.movie == movie.get() ? static_cast<uint16_t>(SoundId(start.className))
                 : e != tl.movie->exports.end() ? e->second : 0;
        }
        id = id ? SoundKey(tl.movie, id) : 0;
        if (id) sounds->Start(id, start.info, &tl, entering, steps);
    }

    void ButtonSound(Instance& b, TimelineState& owner, uint16_t condition)
    {
        const ButtonSounds* bs = b.character->button->sounds.get();
        const Movie* parts = b.character->home ? b.character->home : owner.movie;
        if (!bs) return;
        static const uint16_t transitions[4] = {CondOverUpToIdle, CondIdleToOverUp, CondOverUpToOverDown,
                                                CondOverDownToOverUp};
        for (int i = 0; i < 4; ++i)
            if ((condition & transitions[i]) && bs->id[i])
                if (const uint16_t id = SoundKey(parts, bs->id[i]))
                    sounds->Start(id, bs->info[i], &owner, owner.frame, steps);
    }

    // Frames the timelines are behind their stream sounds; streams of stopped timelines end.
    int SoundLag()
    {
        int lag = 0;
        for (SoundMixer::Clip c : sounds->StreamClips()) {
            auto* tl = static_cast<const TimelineState*>(c);
            if (!tl->playing) {
                sounds->Halted(c);
                continue;
            }
            lag = std::max(lag, sounds->Lag(c, tl->frame));
        }
        return std::min(lag, kMaxCatchUpFrames);
    }

    // Sounds that ended tell the Sound objects that started them.
    void SoundsEnded()
    {
        auto done = sounds->Sweep();
        for (auto& [script, ms] : done) {
            auto* o = static_cast<avm::Object*>(script);
            o->Put(vm->Key("$soundEnded"), "$soundEnded", avm::Value::Num(ms), avm::DontEnum);
            vm->CallMethod(o, "onSoundComplete");
        }
        if (!done.empty()) RunPending();
    }

    avm::SoundHost* Sounds() override { return this; }

    // ---------------------------------------------------------------- bitmaps of scripts

    std::shared_ptr<PLPictureBudget> ownBudget;  // when the movie came without the work's
    std::shared_ptr<const Bitmap> fillBitmap;    // the bitmap of the fill Draw begins

    std::shared_ptr<PLPictureBudget> PictureBudget() override
    {
        if (movie->budget) return movie->budget;
        if (!ownBudget)
            ownBudget = std::make_shared<PLPictureBudget>(static_cast<long long>(kMaxBitmapPixelsPerMovie * sizeof(uint32_t)));
        return ownBudget;
    }

    std::shared_ptr<const Bitmap> ExportedBitmap(const std::string& linkage) override
    {
        for (const auto& [exported, id] : movie->exports) {
            if (vm->Key(exported) != vm->Key(linkage)) continue;
            const Character* c = Find(movie.get(), id);
            return c && c->kind == Character::BitmapKind ? c->bitmap : nullptr;
        }
        return nullptr;
    }

    bool AttachBitmap(avm::Object* clip, std::shared_ptr<const Bitmap> bitmap, int depth, bool smooth) override
    {
        TimelineState* tl = TimelineOf(clip);
        if (!tl || !bitmap) return false;
        auto c = std::make_shared<Character>();
        c->kind = Character::BitmapKind;
        c->bitmap = std::const_pointer_cast<Bitmap>(std::move(bitmap));
        Instance* inst = PlaceScripted(*tl, c.get(), 0, "", depth);
        if (!inst) return false;
        inst->own = std::move(c);
        inst->smooth = smooth;
        return true;
    }

    void BeginBitmapFill(avm::Object* clip, std::shared_ptr<const Bitmap> bitmap, const double* m, bool repeat,
                         bool smooth) override
    {
        fillBitmap = std::move(bitmap);
        const double a[8] = {repeat ? 1.0 : 0.0, smooth ? 1.0 : 0.0, m[0], m[1], m[2], m[3], m[4], m[5]};
        Draw(clip, 8, a, 8);
        fillBitmap.reset();
    }

    bool DrawIntoBitmap(Bitmap* target, avm::Object* source, const Bitmap* bitmap, const SwfMatrix& m,
                        const SwfCxForm& cx, const int* clip, bool smooth) override
    {
        TimelineState* tl = TimelineOf(source);
        if (!bitmap && !tl) return false;
        // The pixels are drawn on a copy, which the work's memory has to have room for.
        const auto bytes = static_cast<long long>(target->pixels.size() * sizeof(uint32_t));
        if (!PLPictureBudget::Take(PictureBudget(), 0, bytes)) return false;
        BitmapCanvas canvas(*target);
        if (!canvas.Dc()) return false;
        RECT area{0, 0, target->width, target->height};
        if (clip) {
            area.left = std::max<LONG>(area.left, clip[0]), area.top = std::max<LONG>(area.top, clip[1]);
            area.right = std::min<LONG>(area.right, clip[0] + clip[2]);
            area.bottom = std::min<LONG>(area.bottom, clip[1] + clip[3]);
            if (area.right <= area.left || area.bottom <= area.top) return true;
        }
        // The source's twips to the target's pixels.
        SwfMatrix px = m;
        px.a /= 20, px.b /= 20, px.c /= 20, px.d /= 20;
        const SwfMatrix view = drawView;
        const size_t drawn = edgesDrawn;
        const Movie* outer = drawMovie;
        if (!renderer.Begin(canvas.Dc(), area, quality != Quality::Low)) return false;
        renderer.SetBitmapSmoothing(smooth);
        edgesDrawn = 0;
        if (bitmap) {
            renderer.DrawBitmap(*bitmap, px, cx);
        } else {
            SwfMatrix inv;
            drawView = Invert(GlobalMatrix(tl), &inv) ? px * inv : px;
            drawMovie = tl->movie;
            DrawList(*tl, px, cx, kMaxNesting + 8);
        }
        renderer.End();
        const size_t edges = edgesDrawn;
        drawView = view, edgesDrawn = drawn, drawMovie = outer;
        Charge(edges);
        canvas.CopyTo(target);
        return true;
    }

    int SoundId(const std::string& linkage) override
    {
        auto it = movie->exports.find(linkage);
        if (it == movie->exports.end())
            it = std::find_if(movie->exports.begin(), movie->exports.end(), [&](const auto& e) {
                return e.first.size() == linkage.size() &&
                       std::equal(e.first.begin(), e.first.end(), linkage.begin(),
                                  [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
            });
        if (it == movie->exports.end()) return 0;
        auto c = movie->characters.find(it->second);
        return c != movie->characters.end() && c->second.kind == Character::SoundKind ? it->second : 0;
    }

    double SoundDuration(int id) override { return sounds->DurationMs(static_cast<uint16_t>(id)); }

    void StartSound(avm::Object* sound, avm::Object* target, int id, double offsetSeconds, int loops) override
    {
        SoundInfo info;
        info.loops = static_cast<uint16_t>(std::max(1, std::min(loops, 65535)));
        TimelineState* tl = target ? TimelineOf(target) : nullptr;
        if (target && !tl) return;
        const auto offset = static_cast<uint64_t>(std::min(offsetSeconds, 86400.0) * zvmedia::kPcmRate);
        sounds->Start(static_cast<uint16_t>(id), info, tl, (tl ? tl : &root)->frame, steps, sound, offset);
    }

    void StopSound(avm::Object* target, int id) override
    {
        TimelineState* tl = target ? TimelineOf(target) : nullptr;
        if (target && !tl) return;
        sounds->Stop(tl, static_cast<uint16_t>(id));
    }

    double SoundPosition(avm::Object* sound) override { return sounds->PositionMs(sound); }

    void GetSoundTransform(avm::Object* target, double t[5]) override
    {
        SoundTransform s = sounds->Transform(target ? TimelineOf(target) : nullptr);
        t[0] = s.volume, t[1] = s.ll, t[2] = s.lr, t[3] = s.rr, t[4] = s.rl;
    }

    void SetSoundTransform(avm::Object* target, const double t[5]) override
    {
        TimelineState* tl = target ? TimelineOf(target) : nullptr;
        if (target && !tl) return;
        sounds->SetTransform(tl, SoundTransform{t[0], t[1], t[2], t[3], t[4]});
    }
};

Player::Player(std::shared_ptr<const Movie> movie, UrlHandler urlHandler, TraceHandler traceHandler,
               CommandHandler commandHandler)
    : d_(std::make_unique<Impl>())
{
    if (movie && !movie->imports.empty()) {
        // Imported characters join a copy of the movie's own.
        d_->ownMain = std::make_shared<Movie>(*movie);
        movie = d_->ownMain;
    }
    d_->movie = std::move(movie);
    d_->urlHandler = std::move(urlHandler);
    d_->traceHandler = std::move(traceHandler);
    d_->commandHandler = std::move(commandHandler);
    d_->dateOrigin = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
    d_->vm = std::make_unique<avm::Vm>(d_->movie->version, d_.get());
    d_->root.timeline = &d_->movie->main;
    d_->root.movie = d_->movie.get();
    d_->drawMovie = d_->movie.get();
    d_->root.object = d_->vm->NewClipObject(&d_->root);
    d_->emptySprite.kind = Character::SpriteKind;
    d_->emptySprite.sprite = std::make_shared<Timeline>();
    d_->emptySprite.sprite->frames.resize(1);
    d_->emptyField.kind = Character::EditTextKind;
    d_->emptyField.edit = std::make_shared<EditText>();
    d_->renderer.SetRedefined(&d_->redefined, d_->movie.get());
    d_->sounds = std::make_unique<SoundMixer>(*d_->movie);
    d_->sounds->SetBudget(d_->movie->budget);
    d_->sounds->SetParentOf([](SoundMixer::Clip c) -> SoundMixer::Clip { return static_cast<const TimelineState*>(c)->parent; });
    if (d_->ownMain) d_->ResolveImports(d_->ownMain.get(), std::string());
    d_->EnterFrame(d_->root, 0, true);
    d_->RunPending();
}

Player::~Player() = default;

const Movie& Player::GetMovie() const { return *d_->movie; }
int Player::CurrentFrame() const { return std::max(0, d_->root.frame); }
int Player::TotalFrames() const { return static_cast<int>(d_->movie->main.frames.size()); }
bool Player::IsPlaying() const { return d_->root.playing; }
void Player::Play() { d_->root.playing = true; }
void Player::Stop()
{
    d_->root.playing = false;
    d_->sounds->Halted(&d_->root);
}
void Player::SetLoop(bool loop) { d_->loop = loop; }
bool Player::Loop() const { return d_->loop; }
uint32_t Player::BackgroundColor() const { return d_->background; }
Quality Player::GetQuality() const { return d_->quality; }
void Player::SetQuality(Quality q) { d_->quality = q; }

bool QualityFromName(const std::string& name, Quality* out)
{
    std::string upper;
    for (char c : name) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    static const std::pair<const char*, Quality> names[] = {
        {"LOW", Quality::Low},   {"MEDIUM", Quality::Medium}, {"HIGH", Quality::High},
        {"BEST", Quality::Best}, {"AUTOLOW", Quality::Low},   {"AUTOHIGH", Quality::High}};
    for (const auto& [n, q] : names)
        if (upper == n) return *out = q, true;
    return false;
}

const char* QualityName(Quality q)
{
    return q == Quality::Low ? "LOW" : q == Quality::Medium ? "MEDIUM" : q == Quality::High ? "HIGH" : "BEST";
}

void Player::SetUrlHandler(UrlHandler handler)
{
    d_->urlHandler = std::move(handler);
}

void Player::SetTraceHandler(TraceHandler handler)
{
    d_->traceHandler = std::move(handler);
}

void Player::SetDateOrigin(double msSince1970)
{
    d_->dateOrigin = msSince1970 - d_->Timer();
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

void Player::SetLoadHandler(LoadHandler handler)
{
    d_->loadHandler = std::move(handler);
    if (d_->loadHandler) d_->StartLoads();
}

size_t Player::LoadLimit(int id) const
{
    auto it = d_->loads.find(id);
    if (it == d_->loads.end()) return 0;
    const auto kind = it->second.kind;
    return kind == avm::Host::LoadMovie || kind == avm::Host::LoadSound || kind == avm::Host::LoadStream
               ? kMaxMovieBytes
               : avm::kMaxStringBytes;
}

void Player::LoadProgress(int id, size_t loaded, size_t total)
{
    auto it = d_->loads.find(id);
    if (it == d_->loads.end()) return;
    auto& load = it->second;
    load.total = total;
    load.loaded = std::max(load.loaded, total ? std::min(loaded, total) : loaded);
}

void Player::LoadDone(int id, bool ok, std::vector<uint8_t> bytes)
{
    d_->arrived.emplace_back(id, ok, std::move(bytes));
}

bool Player::Advance()
{
    d_->vm->BeginStep();
    bool changed = d_->DeliverLoads();
    changed = d_->Frame() || changed;
    // A stream sound ahead of its timeline: the frames it passed play now, undrawn.
    for (int lag = d_->SoundLag(); lag > 0; --lag) changed = d_->Frame() || changed;
    d_->SoundsEnded();
    return changed;
}

std::vector<SoundReport> Player::Sounds() const
{
    return d_->sounds->Reports();
}

void Player::Draw(HDC hdc, const RECT& bounds, bool transparent)
{
    int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    if (w <= 0 || h <= 0) return;
    SetViewSize(w, h);
    SwfMatrix view = d_->StageToView(w, h);
    view.tx += bounds.left;
    view.ty += bounds.top;
    d_->drawView = view;
    if (!d_->renderer.Begin(hdc, bounds, d_->quality != Quality::Low)) return;
    d_->renderer.SetBitmapSmoothing(d_->quality == Quality::High || d_->quality == Quality::Best);
    if (!transparent) d_->renderer.Clear(bounds, d_->background);
    d_->edgesDrawn = 0;
    d_->TrimMorphs();
    d_->renderer.Forget(d_->focusFrame);
    for (const auto& shape : d_->backdrops) d_->renderer.Forget(*shape);
    d_->backdrops.clear();
    d_->DrawLevel(d_->root, view);
    for (auto& [n, level] : d_->levels) d_->DrawLevel(*level, view);
    d_->DrawFocus(view);
    d_->renderer.End();
}

void Player::SetViewSize(int width, int height)
{
    d_->viewW = width;
    d_->viewH = height;
}

bool Player::KeyDown(int code, int ascii) { return d_->OnKey(true, code, ascii); }
bool Player::KeyUp(int code, int ascii) { return d_->OnKey(false, code, ascii); }
bool Player::Char(char16_t c) { return d_->OnChar(c); }
bool Player::MouseMove(int x, int y) { return d_->OnMouse(Impl::Mouse::Move, x, y); }
bool Player::MouseDown(int x, int y) { return d_->OnMouse(Impl::Mouse::Down, x, y); }
bool Player::MouseUp(int x, int y) { return d_->OnMouse(Impl::Mouse::Up, x, y); }
bool Player::MouseWheel(int x, int y, int delta) { return d_->OnWheel(x, y, delta); }

}  // namespace flash
