// The script machine of one movie (SWF 4 to 8 action model): the heap, the global
// object and built-in classes, property access with prototypes, getters and setters,
// value conversions, calls, and the action interpreter. The player is its Host: it owns
// the display list, and the machine reaches clips only through it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/flash/avm_object.h"
#include "platform/flash/avm_value.h"
#include "platform/flash/swf.h"
#include "platform/script/frameshare.h"

namespace flash::avm {

class SoundHost;
class SharedObjects;

// Bounds on what one movie's scripts may do. The frame's share counts steps of the Lua
// machine; a step of this one takes about as long as three of those.
constexpr long kShareUnitsPerStep = 3;
// One run of the movie's scripts may spend the frame's whole share.
constexpr long kStepBudget = static_cast<long>(scriptshare::kFrameShare / kShareUnitsPerStep);
// Steps between two looks at the run's backstop.
constexpr long kStepsPerBackstopLook = 4096;
// Lines a step writes for runs a bound stopped; the rest are counted in one more.
constexpr int kStopLinesPerStep = 4;
constexpr size_t kFreeLinks = 4;              // links of a chain walked at no charge
constexpr int kMaxChainLinks = 256;           // links of a prototype chain any walk goes
constexpr int kMaxCallDepth = 256;            // script functions and callbacks
constexpr size_t kMaxStack = 1u << 16;        // values on one stack
constexpr size_t kMaxArrayLength = 1u << 22;
constexpr size_t kTextBytesPerStep = 256;     // a string made or copied costs a step per this many bytes
// A string of this many bytes or more costs four times as much: it lands in fresh pages,
// which cost more to fill than the copy.
constexpr size_t kLargeTextBytes = size_t(1) << 20;
constexpr size_t kUnitsPerStep = 8;           // a text converted or searched unit by unit, per this many
// Text kept in objects past the most the heap kept before in the run costs a step per this
// many bytes: it was made in fresh pages, which cost about 2 ms a MiB here mapped at once (a
// step per 4 bytes); half that leaves an honest text of megabytes room for its searches.
constexpr size_t kGrownTextBytesPerStep = 8;
constexpr long kStepsPerPropertyWalked = 32;  // a property listed by walking an object's table
constexpr long kLoadSteps = 20000;            // a load started: its request, transfer and arrival

// Display properties by their number in GetProperty and SetProperty.
enum ClipProp {
    PropX, PropY, PropXScale, PropYScale, PropCurrentFrame, PropTotalFrames, PropAlpha, PropVisible,
    PropWidth, PropHeight, PropRotation, PropTarget, PropFramesLoaded, PropName, PropDropTarget, PropUrl,
    PropHighQuality, PropFocusRect, PropSoundBufTime, PropQuality, PropXMouse, PropYMouse, PropCount
};
// The number of a display property by name ("_x" ...), -1 when none.
int ClipPropIndex(const std::string& name);
const char* ClipPropName(int index);

// A text field's format as TextFormat shows it; sizes and margins in pixels. present: the
// parts (FieldFormatPart) that are set, or that a range shares.
struct FieldFormat {
    std::string font;
    double size = 12;
    uint32_t color = 0;
    bool bold = false, italic = false, underline = false;
    int align = 0;  // 0 left, 1 right, 2 center, 3 justify
    double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
    unsigned present = FormatAll;
};

// A style of a TextField.StyleSheet: the format parts it sets (present), and how its element
// shows: -1 unset, 0 in the line, 1 as a paragraph of its own, 2 not at all.
struct CssStyle {
    FieldFormat format;
    int display = -1;
};

class Host {
public:
    virtual ~Host() = default;
    virtual Object* RootClip() = 0;
    virtual Object* LevelClip(int level) = 0;
    // What _root and "/" name for code of a clip: the clip of its level, or the nearest
    // clip holding a loaded movie that set _lockroot.
    virtual Object* RootOf(Object* /*clip*/) { return RootClip(); }
    virtual Object* ParentClip(Object* clip) = 0;
    // A child instance by its name, a display or text field property (key folded).
    virtual Object* ChildClip(Object* clip, const std::string& key) = 0;
    virtual bool GetSpecial(Object* o, const std::string& key, Value* out) = 0;
    virtual bool SetSpecial(Object* o, const std::string& key, const Value& v) = 0;
    virtual std::string TargetPath(Object* clip) = 0;  // "_level0.a.b"
    virtual std::string SlashPath(Object* clip) = 0;   // "/a/b"
    virtual void ChildNames(Object* clip, std::vector<std::string>* names) = 0;

    // Timeline control; frames count from 0.
    // play: 1 plays, 0 stops, -1 keeps the play state.
    virtual void Goto(Object* clip, int frame, int play) = 0;
    virtual bool GotoLabel(Object* clip, const std::string& label, int play) = 0;
    virtual void SetPlaying(Object* clip, bool playing) = 0;
    virtual void Step(Object* clip, int delta) = 0;  // next and previous frame, stopping
    virtual int FrameOfLabel(Object* clip, const std::string& label) = 0;
    virtual int TotalFrames(Object* clip) = 0;
    virtual void CallFrame(Object* clip, int frame) = 0;
    virtual void CloneClip(Object* clip, const std::string& name, int depth) = 0;
    virtual void RemoveClip(Object* clip) = 0;
    virtual void StartDrag(Object* clip, bool lockCenter, const double* bounds) = 0;
    virtual void StopDrag() = 0;
    virtual void ToggleQuality() = 0;
    virtual void StopSounds() = 0;

    // Movie clip methods. Depths are as scripts see them (timeline instances below 0).
    virtual Object* AttachMovie(Object* clip, const std::string& linkage, const std::string& name, int depth) = 0;
    virtual Object* CreateEmptyClip(Object* clip, const std::string& name, int depth) = 0;
    virtual Object* CreateTextField(Object* clip, const std::string& name, int depth, const double* box) = 0;
    virtual bool DepthOf(Object* o, int* depth) = 0;
    virtual int NextHighestDepth(Object* clip) = 0;
    virtual Object* InstanceAtDepth(Object* clip, int depth) = 0;
    virtual void SwapDepths(Object* o, int depth, Object* with) = 0;
    // Stage points and rectangles in pixels, in the space of a clip (null: the stage).
    virtual bool ToStage(Object* clip, double* x, double* y) = 0;
    virtual bool FromStage(Object* clip, double* x, double* y) = 0;
    // xmin, xmax, ymin, ymax; without strokes: the area the edges cover (getRect).
    virtual bool BoundsIn(Object* o, Object* space, double* box, bool strokes = true) = 0;
    // What each side of the bounds of a clip without any reads as, to getBounds or getRect
    // asked by code of a movie of that version, in the clip's own space or another's.
    virtual double NoBounds(int /*askerVersion*/, bool /*ownSpace*/) { return 6710886.35; }
    virtual bool HitsPoint(Object* o, double x, double y, bool shape) = 0;  // stage pixels
    virtual void SetMask(Object* clip, Object* mask) = 0;
    // The drawing API: op 0 clear, 1 lineStyle, 2 beginFill, 3 endFill, 4 moveTo, 5 lineTo, 6 curveTo,
    // 7 beginGradientFill (its arguments as the clip's method packs them).
    virtual void Draw(Object* clip, int op, const double* args, size_t count) = 0;
    // A clip's colour transform: multipliers (per cent) and offsets of red, green, blue
    // and alpha.
    virtual bool GetColor(Object* clip, double* t) = 0;
    virtual void SetColor(Object* clip, const double* t) = 0;
    virtual void StageSize(double* width, double* height) = 0;
    // The matrix a clip is placed with in its parent: a, b, c, d, then tx and ty in pixels.
    virtual bool GetMatrix(Object* /*clip*/, double* /*m*/) { return false; }
    virtual void SetMatrix(Object* /*clip*/, const double* /*m*/) {}
    // Text fields: the format of their characters [begin, end) (forNew: the format kept for
    // the text the field gets next), focus and the focused field's selection in UTF-16 units
    // (-1 without a focused field). Setting a format sets its present parts.
    virtual bool GetFieldFormat(Object* field, size_t begin, size_t end, bool forNew, FieldFormat* format) = 0;
    virtual void SetFieldFormat(Object* field, size_t begin, size_t end, bool forNew, const FieldFormat& format) = 0;
    virtual Object* FocusedField() = 0;
    virtual void SetFocusedField(Object* field) = 0;
    // What has the keyboard focus: a text field, a button or a clip (null: nothing). Giving
    // it to something that cannot take it gives false.
    virtual Object* Focused() = 0;
    virtual bool SetFocused(Object* o) = 0;
    // A field's characters [begin, end) (clamped) replaced by text, which takes the format
    // of the first character replaced (or of the one before, when none is).
    virtual void ReplaceFieldText(Object* field, size_t begin, size_t end, const std::string& text) = 0;
    // The size a text takes in a format (wrapped at width pixels when width > 0): width,
    // height, ascent and descent of its first line, in pixels.
    virtual void TextExtent(const FieldFormat& format, const std::string& text, double width, double out[4]) = 0;
    // The device fonts' names, as script strings.
    virtual void FontNames(std::vector<std::string>* /*names*/) {}
    virtual void GetSelection(int* begin, int* end, int* caret) = 0;
    virtual void SetSelection(int begin, int end) = 0;
    virtual bool KeyIsDown(int code) = 0;
    virtual int LastKey(bool ascii) = 0;

    virtual void Trace(const std::string& text) = 0;
    // A run a bound stopped: what names it and why, in a line.
    virtual void ScriptStopped(const std::string& text);
    // GetURL and GetURL2: method 0 none, 1 GET, 2 POST; loadTarget and loadVariables flags.
    virtual void GetUrl(Object* from, const std::string& url, const std::string& target, int method, bool loadTarget,
                        bool loadVariables) = 0;
    // Loads for scripts, answered on a later frame: variables into a clip, a movie into a
    // clip, or text for an object (LoadVars, XML: its onData hears the text, or undefined
    // when the load failed; none when target is null). body: a POST's form data.
    // A sound (MP3) for a Sound object: the player hands it to SoundLoaded.
    enum LoadKind { LoadVariables, LoadMovie, LoadText, LoadSound, LoadStream };
    virtual void Load(LoadKind kind, Object* target, const std::string& url, bool post, const std::string& body) = 0;
    // A movie for a level that holds none yet ("_levelN" with N above 0).
    virtual void LoadLevel(int /*level*/, const std::string& /*url*/, bool /*post*/, const std::string& /*body*/) {}
    virtual void UnloadMovie(Object* clip) = 0;
    // A movie for a clip, or for a level when target is null, whose loader (a
    // MovieClipLoader) hears onLoadStart, onLoadProgress, onLoadComplete and onLoadInit, or
    // onLoadError. False when the load cannot start.
    virtual bool LoadClip(Object* loader, Object* target, int level, const std::string& url) = 0;
    // The bytes come so far, and of how many (0: not known), of a text load on its way for
    // an object; false when none is, or none of its bytes came yet.
    virtual bool TextLoadBytes(Object* /*target*/, double* /*loaded*/, double* /*total*/) { return false; }
    // NetStream: plays an FLV file fetched as movies are; pauses (value -1 toggles, 0
    // resumes, 1 pauses), seeks to a time in seconds, closes; where it stands.
    enum StreamOp { StreamPause, StreamSeek, StreamClose };
    struct StreamState {
        double time = 0, bytesLoaded = 0, bytesTotal = 0, bufferLength = 0, fps = 0;
    };
    virtual void StreamPlay(Object* /*stream*/, const std::string& /*url*/) {}
    virtual void StreamControl(Object* /*stream*/, StreamOp /*op*/, double /*value*/) {}
    virtual StreamState StreamStateOf(Object* /*stream*/) { return StreamState(); }
    // A Video instance shows a NetStream's pictures (null: none); the size of its picture.
    virtual void AttachVideo(Object* /*video*/, Object* /*stream*/) {}
    virtual void ClearVideo(Object* /*video*/) {}
    virtual void VideoSize(Object* /*video*/, double* /*width*/, double* /*height*/) {}
    // A clip's bytes as getBytesLoaded and getBytesTotal give them: those of the movie it
    // is part of; none while a movie loads into it.
    virtual void ClipBytes(Object* clip, double* loaded, double* total) = 0;
    virtual double Timer() = 0;  // milliseconds since the movie started
    virtual double Now() = 0;    // milliseconds since 1970 (UTC), for dates
    // Objects the player keeps alive (the clips on the stage and their queued scripts).
    virtual void Roots(std::vector<Object*>* roots) = 0;
    // The Sound class's player; none: sounds are silent.
    virtual SoundHost* Sounds() { return nullptr; }
    // Where the movie was read from, in UTF-8: an http or https address or a file's path;
    // its shared objects are kept by it. "" when not known: it keeps none.
    virtual std::string MovieAddress() { return std::string(); }
    // The version of the movie a clip is part of (a loaded movie has its own); -1 for none.
    virtual int ClipVersion(Object* /*clip*/) { return -1; }
    // The loaded movie a clip is part of, by the address its load named, kept for the
    // player's life: the origin of the code that runs on the clip; null for the main movie.
    virtual const std::string* ClipOrigin(Object* /*clip*/) { return nullptr; }

    // BitmapData (version 8). The work's memory budget bitmaps take their pixels from.
    virtual std::shared_ptr<PLPictureBudget> PictureBudget() { return nullptr; }
    // The bitmap character exported under a linkage name; null when none.
    virtual std::shared_ptr<const Bitmap> ExportedBitmap(const std::string& /*linkage*/) { return nullptr; }
    // A bitmap shown at a script depth of a clip, drawn from its pixels as they are then.
    virtual bool AttachBitmap(Object* /*clip*/, std::shared_ptr<const Bitmap> /*bitmap*/, int /*depth*/, bool /*smooth*/)
    {
        return false;
    }
    // The drawing API's bitmap fill; m: bitmap pixels to the clip's (a, b, c, d, tx, ty).
    virtual void BeginBitmapFill(Object* /*clip*/, std::shared_ptr<const Bitmap> /*bitmap*/, const double* /*m*/,
                                 bool /*repeat*/, bool /*smooth*/)
    {
    }
    // A clip (in its own space) or a bitmap drawn onto target's pixels through m (to target
    // pixels) and cx, within clip (x, y, width, height; null: all of it).
    virtual bool DrawIntoBitmap(Bitmap* /*target*/, Object* /*source*/, const Bitmap* /*bitmap*/, const SwfMatrix& /*m*/,
                                const SwfCxForm& /*cx*/, const int* /*clip*/, bool /*smooth*/)
    {
        return false;
    }
};

// A script error that ends the whole run (budget, depth, memory); not catchable.
struct Abort {
    const char* why;
};
// A value thrown by a script.
struct Thrown {
    Value value;
};

class Vm {
public:
    Vm(int version, Host* host);
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    int version() const { return version_; }
    Host& host() { return *host_; }
    // A machine made ahead of its player (making the built-ins takes time) is handed it
    // before anything runs.
    void SetHost(Host* host) { host_ = host; }
    Heap& heap() { return heap_; }

    // The one way in from the player: body runs as a run of scripts, which may spend the
    // frame's whole share when no script runs yet. A bound it passes (instructions, memory,
    // nesting, the run's backstop) or a value thrown and not caught ends that run, and
    // only it; inside a running script the bound ends the outer run instead. False when a
    // bound ended it; the host is told (Host::ScriptStopped) with what names the run (what,
    // as of the object when one is given). The script function a bound stopped, when the
    // run was a call from the player, is not called by the player again.
    // Calls and constructions made while no script runs come through here by themselves.
    bool Enter(const std::function<void()>& body, const char* what = "a script", Object* of = nullptr);
    // Runs an action block on a timeline; errors end the block. False when it was cut
    // short by a bound.
    bool Run(const Code& code, Object* clip);
    // Calls a method of an object by name, when it has one, as an event does.
    // event, when given, names the run instead (a broadcast by its message).
    bool CallMethod(Object* o, const std::string& name, std::vector<Value> args = {}, const char* event = nullptr);
    // Calls a function value from the player (listeners); errors end it. False when a
    // bound ended it.
    bool CallFromHost(const Value& fn, const Value& self, std::vector<Value> args);
    // Frees what nothing reaches, when no script runs and the heap grew.
    void CollectIfDue(bool force = false);
    // Runs the intervals that are due by the time given (milliseconds) while the frame's
    // share lasts (the rest wait); one whose run a bound ended is cleared.
    void RunIntervals(double now);
    bool Running() const { return depth_ > 0; }
    // The timeline of the innermost block or function body running; null when none runs.
    Object* RunningClip() const;
    // The loaded movie whose code runs (Host::ClipOrigin): a function keeps the origin of
    // the code that defined it. Null for the main movie, or when none runs.
    const std::string* RunningOrigin() const;
    // A new step of the movie.
    void BeginStep();
    // The frame the movie's runs belong to: what they spend leaves its share, and its
    // backstop ends them.
    void SetShare(scriptshare::FrameShare* share) { share_ = share; }
    // Whether a run that can wait (a block queued, an interval due) may start now: false
    // once the frame's share is spent.
    bool MayStart() const { return !share_ || share_->MayStart(); }
    // Charges a link of a walk along a scope or prototype chain, past the first few, to the
    // running script: a chain made long on purpose costs like the steps that made it.
    void SpendOnLink(size_t link)
    {
        if (link >= kFreeLinks && Running()) Spend(1);
    }
    // Charges a native's work on n elements of an array (made, moved or compared), before
    // it is done where it can be.
    void SpendOnElements(size_t n) { Spend(static_cast<long>(std::min<size_t>(n, kMaxArrayLength))); }

    // The last short text the string methods turned into units, kept for the next call on
    // the same text (a loop over a text's characters converts it once).
    struct TextUnits {
        int version = -1;
        SharedText text;
        std::u16string units;
    } textUnits;

    // ---- the object model
    std::string Key(const std::string& name) const;  // folded when names ignore case
    // The same without a copy: the name itself when folding leaves it as it is, else the
    // folded name, made in buf.
    const std::string& KeyOf(const std::string& name, std::string& buf) const;
    Object* NewObject(Object* proto = nullptr);       // proto null: Object.prototype
    Object* NewArray(std::vector<Value> elems = {});
    Object* NewFunction(NativeFn fn, const std::string& name = "", NativeFn construct = nullptr);
    Object* NewClipObject(void* native, Object* proto = nullptr);
    Object* NewTextFieldObject(void* native);
    Object* NewButtonObject(void* native);
    Object* NewVideoObject(void* native);
    void Method(Object* o, const std::string& name, NativeFn fn);  // a hidden native method
    void Constant(Object* o, const std::string& name, Value v);  // hidden, read-only
    // A hidden property read (and written, when set is given) through native functions.
    void Accessor(Object* o, const std::string& name, NativeFn get, NativeFn set = nullptr);
    // The package flash.<name> of the built-in classes, made (flash too) when missing; null
    // when missing and not to be made.
    Object* FlashPackage(const std::string& name, bool make = true);
    // The members of o (a built-in prototype, class or object) made when first needed: fill
    // makes them before anything reads, changes or lists o's properties, as they would have
    // been made at once, after those o has now (before them when first). A fill is the
    // player's own work: it is never refused or stopped (whatever the heap holds or the run
    // has spent), spends none of a run's steps, and changes only o and what it makes. The
    // members a version gates are gated as it ends.
    void Defer(Object* o, FillFn fill, bool first = false);
    // How many deferred fills have run (a fresh machine has run none).
    size_t FillsRun() const { return fillsRun_; }
    // Makes now the members o's fill left to make (what its first read would make).
    void MakeMembers(Object* o);

    Value Get(Object* o, const std::string& name);
    // A data property along the chain, without running getters (for the player, mid-frame).
    Value Peek(Object* o, const std::string& name);
    Value GetMember(const Value& target, const std::string& name);
    void Set(Object* o, const std::string& name, Value v);
    void SetMember(const Value& target, const std::string& name, Value v);
    bool Delete(Object* o, const std::string& name);
    bool HasProperty(Object* o, const std::string& name);
    // An own property by key, unless the movie's version does not see it.
    Property* Own(Object* o, const std::string& key) const;
    // Whether the running code's movie (the machine's, when none runs) sees a property.
    bool Sees(const Property& p) const;
    // The version of the movie whose code runs (a loaded movie has its own); the machine's
    // when none runs or it is not known.
    int RunningVersion() const;
    bool HasOwn(Object* o, const std::string& name);
    // Names of the enumerable properties along the chain, newest first.
    std::vector<std::string> EnumerableNames(Object* o);
    void AddElement(Object* array, Value v);
    void SetLength(Object* array, size_t length);

    Value Call(const Value& fn, const Value& self, std::vector<Value>& args);
    Value Construct(const Value& ctor, std::vector<Value>& args);
    bool InstanceOf(const Value& v, Object* ctor);

    // ---- conversions
    double ToNumber(const Value& v);
    std::string ToString(const Value& v);
    bool ToBoolean(const Value& v) const;
    Value ToPrimitive(const Value& v, bool preferString = false);
    Object* ToObject(const Value& v);  // null for undefined and null
    double ToInteger(const Value& v);
    std::string TypeOf(const Value& v);
    bool LooseEquals(const Value& a, const Value& b);
    bool StrictEquals(const Value& a, const Value& b) const;
    // Less than: true, false, or undefined (NaN involved).
    Value LessThan(const Value& a, const Value& b);
    Value Add(const Value& a, const Value& b);
    // A string within the bounds of the heap.
    Value MakeString(std::string s);
    // Charges work to the current run's budget; throws Abort past it. The player's own work,
    // while no script runs, is not charged.
    void Spend(long n)
    {
        if (!Running()) return;
        budget_ -= n;
        backstopIn_ -= n;
        if (budget_ < 0 || backstopIn_ <= 0) LookAtBackstop();
    }
    // Charges the making of a string of that many bytes.
    void SpendOnText(size_t bytes);
    // Charges the text kept in objects growing past the run's most, as values of added bytes
    // replace ones of released bytes (before the heap is told): as much of the growth as the
    // fresh bytes among those added (texts nothing else holds; another reference to a text
    // is not new memory).
    void SpendOnKept(size_t released, size_t added, size_t fresh);
    // A text of many units is converted into fresh pages, which cost three times the
    // conversion (as for SpendOnText).
    void SpendOnUnits(size_t units)
    {
        Spend(static_cast<long>((units < kLargeTextBytes / 2 ? units : 3 * units) / kUnitsPerStep));
    }
    // What the current run may still spend (0 when no script runs).
    long Left() const { return Running() ? std::max(0L, budget_) : 0; }

    // A variable by name or path ("a", "/b:c", "_root.d") as a script on the clip sees it.
    Value GetVariableAt(Object* clip, const std::string& name);
    void SetVariableAt(Object* clip, const std::string& name, Value v);

    // ---- clip paths
    // A target path ("/a/b", "_root.a", "../b", "_level0") from a clip; null when nothing.
    Object* ResolveTarget(Object* from, const std::string& path);
    // The clip of a "_levelN" name (its key), or null for a level without one; false
    // for any other name.
    bool LevelClip(const std::string& key, Object** clip);
    Object* ClipOf(const Value& v);  // the clip a value names (object or path), or null

    // Built-in objects and prototypes.
    Object* global = nullptr;
    Object* objectProto = nullptr;
    Object* functionProto = nullptr;
    Object* arrayProto = nullptr;
    Object* stringProto = nullptr;
    Object* numberProto = nullptr;
    Object* booleanProto = nullptr;
    Object* dateProto = nullptr;
    Object* clipProto = nullptr;
    Object* textFieldProto = nullptr;
    Object* buttonProto = nullptr;
    Object* videoProto = nullptr;
    Object* mouse = nullptr;  // Mouse, Key and Stage: broadcasters the player tells
    Object* key = nullptr;
    Object* stage = nullptr;
    Object* errorProto = nullptr;
    Object* objectCtor = nullptr;
    Object* arrayCtor = nullptr;

    // setInterval and clearInterval.
    struct Interval {
        int id;
        Value fn;        // a function, or a method name on obj
        Object* obj = nullptr;
        std::vector<Value> args;
        double period;
        double due;
        bool once = false;  // setTimeout: runs once, then goes
    };
    std::vector<Interval> intervals;
    int nextInterval = 1;
    uint64_t randomState = 0x2545F4914F6CDD1DULL;
    // Objects the built-ins keep for the machine's life, and its shared objects, written
    // out as it ends.
    std::vector<Object*> held;
    std::shared_ptr<SharedObjects> sharedObjects;
    double Random();  // 0 <= r < 1
    // trace: the value as text to the host, line breaks as line feeds.
    void Trace(const Value& v);

    struct Frame;
    Value Execute(Frame& f);

private:
    Value CallScript(Object* fn, const Value& self, std::vector<Value>& args, Object* superProto);
    Value GetVariable(Frame& f, const std::string& name);
    void SetVariable(Frame& f, const std::string& name, Value v);
    Value LookupName(Frame& f, const std::string& name, bool* found);
    Object* TimelineScope(Frame& f);
    Object* PropertyScope(Frame& f, const std::string& name);
    // Dot paths ("a.b"): the values their first name has along the scope chain, and where
    // the rest of the path leads from one of them.
    std::vector<Value> PathBases(Frame& f, const std::string& path);
    Value FollowPath(Value v, const std::string& path);
    bool SplitPath(const std::string& name, std::string* path, std::string* var) const;
    bool HasOwnKey(Object* o, const std::string& key);
    // HasProperty, and when it holds, Get into out: a data property of a plain object, clip,
    // function or scope in one look.
    bool Lookup(Object* o, const std::string& name, Value* out);

    Object* Alloc(Object::Kind kind, Object* proto);
    friend class PropertyTable;
    // Makes the members a Defer left to make (their table asks, once).
    void Fill(const PendingFill& pending);
    // Flags the members of o a later version added than the movie's.
    void GateByVersion(Object* o);
    // Enter, for a call from the player (hostCall) or an action block.
    bool Guarded(const std::function<void()>& body, const char* what, Object* of, bool hostCall);
    // The budget spent or the backstop due: ends the run when either says so.
    void LookAtBackstop();
    // A bound passed: ends the running script; the player's own work goes on.
    void Exceeded(const char* why);

    int version_;
    Host* host_;
    Heap heap_;
    int depth_ = 0;
    int resolving_ = 0;  // __resolve calls under way
    Frame* running_ = nullptr;  // the innermost block or function body running
    long budget_ = 0;
    long runBound_ = kStepBudget;  // what the run under way may spend
    long backstopIn_ = 0;          // steps until the backstop is asked again
    size_t runTextPeak_ = 0;       // the most text the heap kept in the run under way
    scriptshare::FrameShare* share_ = nullptr;
    bool hostCall_ = false;           // the run under way is a call from the player
    Object* firstScript_ = nullptr;   // the first script function that call entered
    int stopLines_ = 0;   // lines written for stopped runs in this step
    int stopsUntold_ = 0;  // stopped runs past those
    std::deque<PendingFill> fills_;  // what Defer left to make, by object
    int filling_ = 0;                // fills under way
    size_t fillsRun_ = 0;

    // An outer run's budget: the frame's whole share; what it spends leaves the share.
    class RunBudget {
    public:
        RunBudget(Vm& vm, bool outer, bool hostCall);
        ~RunBudget();
        RunBudget(const RunBudget&) = delete;
        RunBudget& operator=(const RunBudget&) = delete;

    private:
        Vm& vm_;
        bool outer_;
        long start_ = 0;
    };
};

// A native's argument, undefined when not given.
inline Value Arg(const std::vector<Value>& args, size_t i)
{
    return i < args.size() ? args[i] : Value();
}

// One running action block or function body.
struct Vm::Frame {
    Code code;
    std::shared_ptr<const std::vector<std::string>> pool;
    std::vector<Value> regs;
    std::vector<Object*> scope;  // outermost first; scope[0] the timeline layer
    Object* clip = nullptr;      // the timeline the code belongs to
    const std::string* origin = nullptr;  // the loaded movie the code came from; null: the main one
    int version = 0;             // of the movie the code came from; 0: not known
    Object* target = nullptr;    // SetTarget's clip; null when it named nothing
    bool told = false;           // a SetTarget ran: names are found on the target
    Value thisv;
    Object* activation = nullptr;  // a function's locals
    Object* superProto = nullptr;
    Object* callee = nullptr;
};

inline Object* Vm::RunningClip() const
{
    return running_ ? running_->clip : nullptr;
}

inline const std::string* Vm::RunningOrigin() const
{
    return running_ ? running_->origin : nullptr;
}

inline int Vm::RunningVersion() const
{
    return running_ && running_->version > 0 ? running_->version : version_;
}

// The built-ins of a machine: each installer puts its classes and objects on the global
// object, with the links a machine needs at once (its prototypes, the prototype and
// constructor links); their members come from fills (Vm::Defer). The fills of what several
// installers add to (MovieClip.prototype, TextField and its prototype, the flash packages)
// take those members from the Fill functions below, in the order the installers ran.
void InstallCoreBuiltins(Vm& vm);
void InstallClipBuiltins(Vm& vm);
void InstallStageBuiltins(Vm& vm);
void InstallDateBuiltins(Vm& vm);
// flash (version 8 on), its packages made when first needed.
void InstallFlashPackages(Vm& vm);
void InstallSystemBuiltins(Vm& vm);
// o an object that becomes a broadcaster (AsBroadcaster.initialize): its listeners and the
// methods that tell them.
void MakeBroadcaster(Vm& vm, Object* o);
// What other installers add to MovieClip.prototype: transform (geom), attachBitmap and
// beginBitmapFill (bitmap), $version and getSWFVersion (System), loadMovie, loadVariables
// and unloadMovie (net).
void FillClipGeom(Vm& vm, Object* clipProto);
void FillClipBitmap(Vm& vm, Object* clipProto);
void FillClipSystem(Vm& vm, Object* clipProto);
void FillClipNet(Vm& vm, Object* clipProto);
// TextField.prototype's text format methods, TextField.getFontList, TextField.StyleSheet.
void FillFieldText(Vm& vm, Object* fieldProto);
void FillFieldClassText(Vm& vm, Object* fieldClass);
void FillFieldClassStyleSheet(Vm& vm, Object* fieldClass);
// The packages flash.filters, flash.geom and flash.display: their classes.
void FillFilterPackage(Vm& vm, Object* package);
void FillGeomPackage(Vm& vm, Object* package);
void FillDisplayPackage(Vm& vm, Object* package);
// The styles of a TextField.StyleSheet by selector ("p", ".note", lower case); none for a
// value that is no style sheet.
std::vector<std::pair<std::string, CssStyle>> StyleSheetStyles(Vm& vm, const Value& sheet);
void InstallNetStreamBuiltins(Vm& vm);
void InstallSharedObjectBuiltins(Vm& vm);
// Writes the shared objects out, reading only the heap (the host may be gone).
void EndSharedObjects(Vm& vm);

// System.useCodepage, for movies of version 6 on: loaded text and escape sequences are in
// the system's code page (GBK) instead of UTF-8.
bool UsesCodepage(Vm& vm);
// Text with %XX escapes (and "+" for a space in form encoding) decoded, each run of escaped
// bytes read as GBK into UTF-8.
std::string UnescapeCodepage(const std::string& s, bool form);

// A clip's filters as new objects of the flash.filters classes, and back; elements of
// other classes are left out.
Value FiltersToScript(Vm& vm, const std::vector<Filter>& filters);
std::vector<Filter> FiltersFromScript(Vm& vm, const Value& list);
void InstallNetBuiltins(Vm& vm);
void InstallLoaderBuiltins(Vm& vm);
void InstallTextBuiltins(Vm& vm);

// GetURL2 with its load flags (or a "_level" target): loadVariables, loadMovie and
// unloadMovie, with the variables of from sent by GET or POST (method 1 or 2).
void LoadFromGetUrl(Vm& vm, Object* from, const std::string& url, const std::string& target, int method,
                    bool loadTarget, bool loadVariables);
// Form-encoded variables ("a=1&b=x%20y") set on an object, as strings; false when the
// heap had no room for one (those before it are set).
bool DecodeVariables(Vm& vm, Object* into, const std::string& text);
// Loaded bytes as a script string: UTF-8 (byte order marks taken out, UTF-16 turned into
// UTF-8) from version 6 on, the system's code page before.
std::string LoadedText(Vm& vm, const std::vector<uint8_t>& bytes);

}  // namespace flash::avm
