// The state of a SWF player, shared by the files that make it up.
#pragma once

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
#include "platform/flash/swfplayer.h"
#include "platform/flash/flv.h"
#include "platform/flash/swfrender.h"
#include "platform/flash/swfsound.h"
#include "platform/flash/swfvideo.h"
#include "platform/media/decoder.h"
#include "platform/picture/plbudget.h"
#include "platform/text/codepage.h"

namespace flash {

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
// Steps a script's change of frame pays for each control tag it applies and each instance it
// removes going back (an instance made or dropped, its place in the list).
constexpr size_t kFrameTagSteps = 16;
// Steps a script pays for drawing into a bitmap, so that a step of its budget costs about
// as much time as an action does: for each edge drawn, each row of pixels an edge crosses,
// each pixel the shapes and bitmaps cover, and each of the bitmap's pixels (copied there
// and back).
constexpr double kEdgeSteps = 40, kEdgeRowSteps = 60, kCoveredPixelSteps = 0.25, kCopiedPixelSteps = 4;
constexpr int kMaxLevel = 999;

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
    bool placed = false;    // placed by its timeline (not made by a script)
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
    // A clip taken off its parent whose unload events are still to run: the level it left,
    // its _root. Its own path is _level0's then, as it has no name or parent.
    int leftLevel = -1;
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
// target, a button or broadcaster, when given), or a step of making the owner an instance
// of the class registered for its sprite when it runs (init actions before it may
// register it): the class's prototype, then (after the construct events) its constructor.
enum class Making : uint8_t { None, Prototype, Constructor };

struct PendingActions {
    TimelineState* owner;
    ActionCode code;
    const char* method = nullptr;
    avm::Object* target = nullptr;
    const char* message = nullptr;  // a broadcaster's message
    Making making = Making::None;
    avm::Object* argument = nullptr;  // what the message is about, when anything
};

inline TimelineState* TimelineOf(avm::Object* o)
{
    return o && o->kind == avm::Object::Kind::Clip ? static_cast<TimelineState*>(o->native) : nullptr;
}

// The instance a clip or text field object stands for, and the timeline it is on.
inline Instance* InstanceOf(avm::Object* o)
{
    if (TimelineState* tl = TimelineOf(o)) return tl->instance;
    return o && o->OnStage() ? static_cast<Instance*>(o->native) : nullptr;
}

inline TimelineState* OwnerOf(avm::Object* o)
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
    std::function<void(const std::string&)> stopHandler;  // runs a bound stopped
    std::unique_ptr<scriptshare::FrameShare> ownShare;     // when the host gave none
    scriptshare::FrameShare* share = nullptr;             // the frame's, or the own one
    std::function<void(const std::string&, const std::string&)> commandHandler;
    std::deque<PendingActions> pending;
    std::set<ActionCode> stoppedBlocks;  // action blocks a bound stopped
    // Init actions run first, then the construction of clips, then the rest.
    std::deque<PendingActions> initPending;
    std::deque<PendingActions> constructPending;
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
        // The loaded movie whose code asked for it, by its load's address; "" the main one.
        std::string from = std::string();
    };
    std::map<int, LoadUnderWay> loads;
    // The addresses of the loaded movies code ran from (ClipOrigin), kept for the player's life.
    std::set<std::string> origins;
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
    // Loads that ended, heard in turn; a movie among them is read first, a slice at a time
    // from the frame's share, and the loads after it wait until it is.
    struct Arrival {
        int id;
        bool ok;
        std::vector<uint8_t> bytes;
        std::shared_ptr<void> charge;  // the work's memory held for the bytes
        std::unique_ptr<MovieReading> reading;
    };
    std::deque<Arrival> arrived;
    size_t arrivedInTurn = 0;  // of them, those at the front already put in order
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
    // While a script draws into a bitmap: its pixels, and the steps the shapes and bitmaps
    // drawn cost (their edges, the rows of pixels the edges cross, the pixels they cover),
    // for the script to pay; shapes past what its budget has left are not drawn.
    const RECT* coverArea = nullptr;
    double drawSteps = 0, drawAllowance = 0;
    void Cover(const SwfRect& local, const SwfMatrix& m);
    // Whether the shape is drawn: false when the script cannot pay for it.
    bool CoverShape(const Shape& shape, const SwfMatrix& m);

    // Morph shapes at a ratio, kept while drawn so that their paths are made once.
    std::map<std::pair<const MorphShape*, uint16_t>, std::unique_ptr<Shape>> morphs;

    const Shape* MorphAt(const MorphShape& morph, uint16_t ratio);

    std::map<const VideoStream*, std::unique_ptr<VideoDecoder>> videos;
    // Ids given a new character by the main timeline so far.
    std::map<uint16_t, const Character*> redefined;

    const Bitmap* VideoAt(const std::shared_ptr<VideoStream>& stream, uint16_t frame);
    void TrimMorphs();
    const Shape* ShapeOf(const Instance& inst);
    const Character* Find(const Movie* in, uint16_t id) const;
    void InitSprite(Instance& inst, int nesting, bool runActions = true, TimelineState* parent = nullptr);
    void InitField(Instance& inst, TimelineState& tl, const EditText& edit);
    avm::Object* RegisteredClass(const Movie* in, uint16_t id);
    static bool Exported(const Movie* in, uint16_t id);
    void Construct(TimelineState& tl, Making step);
    void QueueEvent(TimelineState& tl, uint32_t event, const char* method, std::deque<PendingActions>* into = nullptr);
    bool Alive(const TimelineState* tl, const TimelineState& in) const;
    bool Reachable(const TimelineState* tl) const;
    void QueueUnload(TimelineState& tl);
    void Unload(Instance& inst);
    std::map<int, Instance>::iterator Remove(TimelineState& tl, std::map<int, Instance>::iterator it);
    void Vacate(TimelineState& tl, int key);
    void Apply(TimelineState& tl, const ControlTag& t, bool runActions);
    void EnterFrame(TimelineState& tl, int frame, bool runActions);
    bool Step(TimelineState& tl, bool isRoot);
    void RunPending();

    // ---------------------------------------------------------------- view

    SwfMatrix StageToView(double w, double h) const;
    void DrawLevel(TimelineState& tl, const SwfMatrix& view);
    void DrawList(TimelineState& tl, const SwfMatrix& m, const SwfCxForm& cx, int budget);
    void DrawLayered(Instance& inst, const SwfMatrix& m, const SwfCxForm& cx, int budget,
                     const std::vector<Filter>* filters, uint8_t blend, bool cache);
    bool OnStage(avm::Object* o);
    void DrawBackdrop(const Instance& inst, const SwfMatrix& m, const SwfCxForm& cx);
    std::vector<std::pair<const Shape*, SwfMatrix>> Outline(const Instance& inst, const SwfMatrix& m, bool glyphs = false);
    void DrawInstance(Instance& inst, const SwfMatrix& m, const SwfCxForm& cx, int budget);
    void DrawCharacter(Instance& inst, const SwfMatrix& m, const SwfCxForm& cx, int budget);

    // ---------------------------------------------------------------- buttons

    struct Hit {
        Instance* button = nullptr;
        TimelineState* owner = nullptr;
    };

    bool HitsShape(const Movie* in, const Character* c, const SwfMatrix& m, double x, double y, int budget);
    void FindButton(TimelineState& tl, const SwfMatrix& m, double x, double y, Hit* hit);
    void FindField(TimelineState& tl, const SwfMatrix& m, double x, double y, avm::Object** hit, double* local = nullptr);
    void ForEachButton(TimelineState& tl, const std::function<void(Instance&, TimelineState&)>& fn);
    void Fire(Instance& b, TimelineState& owner, uint16_t condition);
    void EnterFrameEvents(TimelineState& tl);
    void MouseEvents(TimelineState& tl, uint32_t event, const char* method);

    enum class Mouse { Move, Down, Up };

    bool OnMouse(Mouse kind, int x, int y);

    // ---------------------------------------------------------------- scripts' host

    SwfMatrix GlobalMatrix(const TimelineState* tl) const;
    static bool Invert(const SwfMatrix& m, SwfMatrix* out);
    static void Extend(SwfRect* out, const SwfRect& r, bool* any);
    static SwfRect Transform(const SwfRect& local, const SwfMatrix& m);
    bool Bounds(const TimelineState& tl, const SwfMatrix& m, SwfRect* out, int budget);
    void Charge(size_t units);
    bool InstanceBounds(const Instance& inst, const SwfMatrix& m, SwfRect* out, int budget);
    bool OwnBounds(const Instance& inst, SwfRect* out);
    bool ButtonBounds(const Instance& inst, const SwfMatrix& m, SwfRect* out, int budget);
    static SwfRect EdgeBounds(const Shape& s);
    const SwfRect* LocalBounds(const Instance& inst);

    double ToNumber(const avm::Value& v) { return vm->ToNumber(v); }

    static void ScriptTransform(const Instance& inst, double* xs, double* ys, double* rot);
    static void SetTransform(Instance& inst, double xs, double ys, double rot);
    static void Decompose(const SwfMatrix& m, double* xs, double* ys, double* rot);
    static void Compose(SwfMatrix* m, double xs, double ys, double rot);

    avm::Object* RootClip() override { return root.object; }
    avm::Object* RootOf(avm::Object* clip) override;
    avm::Object* LevelClip(int level) override;
    avm::Object* ParentClip(avm::Object* clip) override;
    avm::Object* ChildClip(avm::Object* clip, const std::string& key) override;
    void ChildNames(avm::Object* clip, std::vector<std::string>* names) override;
    bool GetSpecial(avm::Object* o, const std::string& key, avm::Value* out) override;
    bool SetSpecial(avm::Object* o, const std::string& key, const avm::Value& value) override;
    std::string TargetPath(avm::Object* clip) override;
    std::string SlashPath(avm::Object* clip) override;
    void Goto(avm::Object* clip, int frame, int play) override;
    bool GotoLabel(avm::Object* clip, const std::string& label, int play) override;
    void SetPlaying(avm::Object* clip, bool playing) override;
    void Step(avm::Object* clip, int delta) override;
    int FrameOfLabel(avm::Object* clip, const std::string& label) override;
    int TotalFrames(avm::Object* clip) override;
    void CallFrame(avm::Object* clip, int frame) override;
    void CloneClip(avm::Object* clip, const std::string& name, int depth) override;
    void RemoveClip(avm::Object* o) override;
    void StartDrag(avm::Object* clip, bool lockCenter, const double* box) override;

    void StopDrag() override { dragged = nullptr; }

    void ParentPoint(const TimelineState& tl, double* x, double* y);
    void Drag();

    // ---------------------------------------------------------------- clips made by scripts

    // Script depth to the display list's key and back.
    static int KeyOf(int depth) { return depth + kScriptDepthBase; }
    static int DepthOfKey(int key) { return key - kScriptDepthBase; }

    std::map<int, Instance>::iterator Find(TimelineState& owner, const Instance* inst);

    avm::Object* ObjectOf(Instance& inst) { return inst.sprite ? inst.sprite->object : inst.ref.object; }

    Instance* PlaceScripted(TimelineState& tl, const Character* c, uint16_t id, const std::string& name, int depth);
    avm::Object* AttachMovie(avm::Object* clip, const std::string& linkage, const std::string& name, int depth) override;
    avm::Object* CreateEmptyClip(avm::Object* clip, const std::string& name, int depth) override;
    avm::Object* CreateTextField(avm::Object* clip, const std::string& name, int depth, const double* box) override;
    bool DepthOf(avm::Object* o, int* depth) override;
    int NextHighestDepth(avm::Object* clip) override;
    avm::Object* InstanceAtDepth(avm::Object* clip, int depth) override;
    void SwapDepths(avm::Object* o, int depth, avm::Object* with) override;
    bool SpaceOf(avm::Object* o, SwfMatrix* m);
    bool ToStage(avm::Object* clip, double* x, double* y) override;
    bool FromStage(avm::Object* clip, double* x, double* y) override;
    bool BoundsIn(avm::Object* o, avm::Object* space, double* box, bool strokes = true) override;
    double NoBounds(int askerVersion, bool ownSpace) override;
    bool noBoundsRounded = false;  // the answer for no bounds is rounded from now on
    static SwfMatrix Inverse(const SwfMatrix& m);
    bool HitsPoint(avm::Object* o, double x, double y, bool shape) override;
    void SetMask(avm::Object* clip, avm::Object* mask) override;
    void Draw(avm::Object* clip, int op, const double* a, size_t count) override;

    // ---------------------------------------------------------------- text fields

    std::u16string FromScript(const std::string& s) const;
    std::string ToScript(const std::u16string& s) const;
    void SetFieldText(Instance& inst, const std::string& text, bool html);
    static std::u16string CondenseWhite(const std::u16string& html);
    void SetFieldContent(Instance& inst, const std::string& text, bool html);

    // What a field's variable holds: an HTML field's HTML, else its text.
    std::string BoundText(const EditText& e) const { return ToScript(e.html ? e.htmlSource : e.text); }

    void SyncFields(TimelineState& top);
    void SyncField(avm::Object* field);  // one bound field, in a run of its own

    // A clip's blendMode (by name, or its number when set), cacheAsBitmap and filters, from
    // version 8 on.
    static constexpr const char* kBlendNames[] = {"normal", "normal", "layer", "multiply", "screen",
                                                  "lighten", "darken", "difference", "add", "subtract",
                                                  "invert", "alpha", "erase", "overlay", "hardlight"};

    bool EffectGet(avm::Object* o, const std::string& key, avm::Value* out);
    bool EffectSet(avm::Object* o, const std::string& key, const avm::Value& value);
    bool FieldGet(Instance& inst, const std::string& key, avm::Value* out);
    void SetStyleSheet(Instance& inst, const avm::Value& sheet);
    void SpendOnLayout(size_t characters);
    FieldLayout Measure(const Instance& inst);
    void AutoSize(Instance& inst);
    bool FieldSet(Instance& inst, const std::string& key, const avm::Value& v);

    // ---------------------------------------------------------------- formats, focus, typing

    avm::FieldFormat ScriptFormat(const FieldSpan& s) const;
    FieldSpan SpanFormat(const avm::FieldFormat& f) const;
    FieldSpan NewTextFormat(const Instance& inst);
    const Movie& MovieOf(const Instance& inst) const;
    bool GetFieldFormat(avm::Object* field, size_t begin, size_t end, bool forNew, avm::FieldFormat* f) override;
    void SetFieldFormat(avm::Object* field, size_t begin, size_t end, bool forNew, const avm::FieldFormat& f) override;
    avm::Object* FocusedField() override;
    void SetFocusedField(avm::Object* field) override;
    avm::Object* Focused() override;
    bool SetFocused(avm::Object* o) override;

    // ---------------------------------------------------------------- tab order

    std::vector<avm::Object*> TabOrder();
    void TabFocus(bool back);
    void PressFocused();
    void DrawFocus(const SwfMatrix& view);
    void GetSelection(int* begin, int* end, int* at) override;
    void SetSelection(int begin, int end) override;
    void ReplaceFieldText(avm::Object* field, size_t begin, size_t end, const std::string& text) override;
    void TextExtent(const avm::FieldFormat& format, const std::string& text, double width, double out[4]) override;
    void FontNames(std::vector<std::string>* names) override;
    Instance* InputField();
    void Typed(Instance& inst);
    void Changed(Instance& inst);
    bool OnChar(char16_t c);
    void KeepCaretShown(Instance& inst);
    bool OnWheel(int x, int y, int delta);

    // ---------------------------------------------------------------- clips as buttons

    static constexpr uint32_t kButtonEvents = EventPress | EventRelease | EventReleaseOutside | EventRollOver |
                                              EventRollOut | EventDragOver | EventDragOut;

    bool HasButtonEvents(TimelineState& tl);
    void FindClip(TimelineState& tl, const SwfMatrix& m, double x, double y, avm::Object** hit);
    void ClipEvent(avm::Object* clip, uint32_t event, const char* method);
    void ClipButtons(Mouse kind, avm::Object* over);
    bool GetColor(avm::Object* clip, double* t) override;
    void SetColor(avm::Object* clip, const double* t) override;
    bool GetMatrix(avm::Object* clip, double* m) override;
    void SetMatrix(avm::Object* clip, const double* m) override;

    bool KeyIsDown(int code) override { return keysDown.count(code) > 0; }
    int LastKey(bool ascii) override { return ascii ? lastAscii : lastKey; }

    static int PressCode(int code, int ascii);
    void KeyPressActions(TimelineState& tl, int press);
    bool OnKey(bool down, int code, int ascii);
    void StageSize(double* width, double* height) override;

    void ToggleQuality() override { quality = quality == Quality::Low ? Quality::High : Quality::Low; }
    std::string MovieAddress() override { return movie->address; }
    int ClipVersion(avm::Object* clip) override;
    const std::string* ClipOrigin(avm::Object* clip) override;
    void StopSounds() override { sounds->StopAll(); }

    void Trace(const std::string& text) override;
    void ScriptStopped(const std::string& text) override;
    void GetUrl(avm::Object* from, const std::string& url, const std::string& target, int method, bool loadTarget,
                bool loadVariables) override;
    void Load(LoadKind kind, avm::Object* target, const std::string& url, bool post, const std::string& body) override;
    void LoadLevel(int level, const std::string& url, bool post, const std::string& body) override;
    bool StartLoad(LoadKind kind, avm::Object* target, int level, const std::string& url, bool post,
                   const std::string& body, avm::Object* loader = nullptr);
    bool TextLoadBytes(avm::Object* target, double* loaded, double* total) override;
    bool LoadClip(avm::Object* loader, avm::Object* target, int level, const std::string& url) override;
    void ClipBytes(avm::Object* clip, double* loaded, double* total) override;
    void Tell(avm::Object* loader, const char* message, std::vector<avm::Value> args);

    // ---------------------------------------------------------------- shared libraries

    int ReadyFrames(const TimelineState& tl) const;
    bool LibraryScope(const TimelineState* tl) const;
    bool IsLibrary(const Movie* m) const;
    void LibraryInit(const Movie* lib, uint16_t sprite);
    void LibraryInitFor(const Instance& inst, const Movie* placing);
    static std::string Relative(const std::string& base, const std::string& url);
    void ResolveImports(Movie* m, const std::string& base);
    bool StartLibraryLoad(const std::string& url, const std::string& from);
    void Bind(Movie* m, size_t index, const Movie* lib);
    void LibraryArrived(const std::string& url, std::shared_ptr<Movie> read);
    TimelineState* LoadInto(TimelineState* tl, int level, std::shared_ptr<Movie> loaded, const std::string& url);
    void StartLoads();
    void UnloadMovie(avm::Object* clip) override;
    static std::string UrlOf(const TimelineState& tl);
    bool DeliverLoads();
    bool ReadArrival(Arrival& a, const LoadUnderWay& load);
    bool TellProgress();
    void DecodeInto(avm::Object* clip, std::string text);

    double Now() override { return dateOrigin + Timer(); }

    double Timer() override { return movie->frameRate > 0 ? steps * 1000.0 / movie->frameRate : steps * 83.0; }

    void Roots(std::vector<avm::Object*>* roots) override;

    // ---------------------------------------------------------------- NetStream

    void NetStatus(avm::Object* stream, const char* code, const char* level);
    avm::Value FromAmf(const AmfValue& a, int depth = 0);
    double NetPosition(const NetPlay& play);
    int NetFrame(const NetPlay& play);
    const Bitmap* NetPicture(const VideoSource& source);
    void NetSoundFrom(NetPlay& play, double ms);
    void NetStreamArrived(avm::Object* stream, int id, bool ok, const std::vector<uint8_t>& bytes);
    bool AdvanceNetPlays();
    void StreamPlay(avm::Object* stream, const std::string& url) override;
    void StreamControl(avm::Object* stream, StreamOp op, double value) override;
    StreamState StreamStateOf(avm::Object* stream) override;
    void AttachVideo(avm::Object* video, avm::Object* stream) override;
    void ClearVideo(avm::Object* video) override;
    void VideoSize(avm::Object* video, double* width, double* height) override;

    // ---------------------------------------------------------------- sound

    bool Frame();
    uint16_t SoundKey(const Movie* in, uint16_t id);
    void StartTagSound(TimelineState& tl, const SoundStart& start);
    void ButtonSound(Instance& b, TimelineState& owner, uint16_t condition);
    int SoundLag();
    void SoundsEnded();

    avm::SoundHost* Sounds() override { return this; }

    // ---------------------------------------------------------------- bitmaps of scripts

    std::shared_ptr<PLPictureBudget> ownBudget;  // when the movie came without the work's
    std::shared_ptr<const Bitmap> fillBitmap;    // the bitmap of the fill Draw begins

    std::shared_ptr<PLPictureBudget> PictureBudget() override;
    std::shared_ptr<const Bitmap> ExportedBitmap(const std::string& linkage) override;
    bool AttachBitmap(avm::Object* clip, std::shared_ptr<const Bitmap> bitmap, int depth, bool smooth) override;
    void BeginBitmapFill(avm::Object* clip, std::shared_ptr<const Bitmap> bitmap, const double* m, bool repeat,
                         bool smooth) override;
    bool DrawIntoBitmap(Bitmap* target, avm::Object* source, const Bitmap* bitmap, const SwfMatrix& m,
                        const SwfCxForm& cx, const int* clip, bool smooth) override;
    int SoundId(const std::string& linkage) override;

    double SoundDuration(int id) override { return sounds->DurationMs(static_cast<uint16_t>(id)); }

    void StartSound(avm::Object* sound, avm::Object* target, int id, double offsetSeconds, int loops) override;
    void StopSound(avm::Object* target, int id) override;

    double SoundPosition(avm::Object* sound) override { return sounds->PositionMs(sound); }

    void GetSoundTransform(avm::Object* target, double t[5]) override;
    void SetSoundTransform(avm::Object* target, const double t[5]) override;
};

}  // namespace flash
