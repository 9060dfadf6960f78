// Plays a read SWF movie: the display list and timelines of the movie and its sprites,
// the movie's scripts (frame, init, clip and button actions), buttons and clip events
// driven by mouse input, and drawing of the stage into a device context through GDI+.
// Each call of Advance is one frame, made by whoever owns the timer, and the scripts'
// clock counts those frames; only sound reads the clock: a stream sound that has run
// ahead of its timeline makes Advance play the frames it passed without drawing them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfsound.h"
#include "platform/gdi/gdiobj.h"
#include "platform/script/frameshare.h"
#include "platform/win/types.h"

namespace flash {

namespace avm {
class Vm;
}

// Drawing quality: low draws without anti-aliasing and bitmaps unsmoothed, medium
// anti-aliased with bitmaps unsmoothed, high and best anti-aliased with bitmaps and
// smoothed video smoothed.
enum class Quality { Low, Medium, High, Best };

// The quality a name gives ("LOW", "MEDIUM", "HIGH", "BEST", and "AUTOLOW" and "AUTOHIGH"
// as the quality they start at), case aside; false for any other name.
bool QualityFromName(const std::string& name, Quality* out);
const char* QualityName(Quality q);

// What a movie's scripts answer to: the frame whose share they spend from, with its
// backstop (none: a share of its own of ownShare, counted as the frame's is, whole again at
// each Advance), and where the line of a run a bound stopped goes (none: the error output).
struct ScriptLimits {
    scriptshare::FrameShare* share = nullptr;
    std::function<void(const std::string& text)> stopped;
    long long ownShare = scriptshare::kFrameShare;
};

class Player {
public:
    using UrlHandler = std::function<void(const std::string& url, const std::string& target)>;
    using TraceHandler = std::function<void(const std::string& text)>;
    // The movie's FSCommands (GetURL of "FSCommand:command" with the arguments as target),
    // in UTF-8.
    using CommandHandler = std::function<void(const std::string& command, const std::string& args)>;
    // The first frame's actions run here already, through the handlers given.
    explicit Player(std::shared_ptr<const Movie> movie, UrlHandler urlHandler = nullptr,
                    TraceHandler traceHandler = nullptr, CommandHandler commandHandler = nullptr,
                    ScriptLimits limits = {});
    // The same with a script machine made ahead for the movie's version, with no host yet
    // (one of another version, or none, is made here).
    Player(std::shared_ptr<const Movie> movie, UrlHandler urlHandler, TraceHandler traceHandler,
           CommandHandler commandHandler, ScriptLimits limits, std::unique_ptr<avm::Vm>&& vm);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const Movie& GetMovie() const;

    // Makes ready on this thread what first drawing a text field of the movie takes that
    // drawing it again does not (its device faces' fonts and measures, the outlines of its
    // initial text), for the field placed at the stage's scale in a view of w by h pixels.
    static void PrepareField(const EditText& edit, const Movie& movie, int w, int h);

    // The main timeline. Frames count from 0.
    int CurrentFrame() const;
    int TotalFrames() const;
    bool IsPlaying() const;
    void Play();
    void Stop();
    // To frame 0, stopped.
    void Rewind();
    // Frames beyond the last go to the last; the play state stays.
    void GotoFrame(int frame);
    // Whether the main timeline starts again after its last frame (true by default).
    void SetLoop(bool loop);
    bool Loop() const;

    // One frame: the timelines that play move on, then the actions of the frames reached
    // run; then as many more as a stream sound has run ahead of its timeline (at most
    // 120). True when anything that is drawn may have changed. The frame's scripts spend
    // from its share; those that find it spent wait for the next Advance.
    bool Advance();

    // Draws the stage scaled to fit the rectangle with its aspect kept and centred ("show
    // all"), over the background colour unless transparent.
    void Draw(HDC hdc, const RECT& bounds, bool transparent);

    // Mouse input at a point relative to the rectangle last drawn into (or given here).
    // True when a button changed state or its actions changed the movie.
    void SetViewSize(int width, int height);
    bool MouseMove(int x, int y);
    bool MouseDown(int x, int y);
    bool MouseUp(int x, int y);
    // The wheel turned by delta (120 a notch, away from the user positive) over a point.
    bool MouseWheel(int x, int y, int delta);

    // Keyboard input: a virtual key code and, for keys that type one, its character code.
    // True when scripts ran.
    bool KeyDown(int code, int ascii);
    bool KeyUp(int code, int ascii);
    // A character typed (from the keyboard or an input method) into the focused input
    // field; the editing keys come through KeyDown. True when the text changed.
    bool Char(char16_t c);

    uint32_t BackgroundColor() const;
    // The quality the host sets and the scripts change (high at the start).
    Quality GetQuality() const;
    void SetQuality(Quality q);
    // GetURL actions of the movie, other than FSCommands and "_level" targets.
    void SetUrlHandler(UrlHandler handler);
    // The scripts' trace output, in UTF-8. With ZV_SCRIPT_ALERTS set it also goes to the
    // error output.
    void SetTraceHandler(TraceHandler handler);
    // Loads the scripts ask for (loadVariables, LoadVars, XML): the address as the script
    // wrote it, in UTF-8, and for a POST its form-encoded body. The handler starts the
    // fetch and answers through LoadDone with the id given. Loads asked for before there is
    // a handler (the first frame's) wait for it until the next Advance, then fail.
    using LoadHandler = std::function<void(int id, const std::string& url, bool post, const std::string& body)>;
    void SetLoadHandler(LoadHandler handler);
    // The most bytes the load with that id may bring: a movie's or a sound's file, or a
    // string for text and variables; a longer body fails the load. 0 for no such load.
    size_t LoadLimit(int id) const;
    // The loaded movie whose code asked for the load with that id, or whose code runs now,
    // by the address its own load named (UTF-8): what it may reach is its own address's.
    // "" for the main movie.
    std::string LoadOrigin(int id) const;
    std::string ScriptOrigin() const;
    // Bytes of a load have come: loaded of total so far (total 0 when not known). A
    // MovieClipLoader hears of them at the start of the next Advance, and the loading
    // clip's getBytesLoaded and getBytesTotal give them; the movie plays once it has
    // come whole.
    void LoadProgress(int id, size_t loaded, size_t total);
    // A load has ended, with its bytes or failed. Scripts hear of it at the start of the
    // next Advance, loads that ended by then in the order they started; a movie's bytes are
    // read from the frame's share first, a slice at a time, and a movie that needs more
    // frames than one holds back the loads heard after it. charge: the work's memory held
    // for the bytes, kept until they are heard.
    void LoadDone(int id, bool ok, std::vector<uint8_t> bytes, std::shared_ptr<void> charge = nullptr);
    // Where the scripts' dates start: milliseconds since 1970 (UTC) at the first frame;
    // the system's time when the player was made unless set. Dates move on with the frames.
    void SetDateOrigin(double msSince1970);
    // Objects the scripts' heap holds (after the last collection and what came since).
    size_t ScriptObjects() const;
    // The sounds playing: event, button and script sounds, and the stream of each
    // timeline. Sounds play on the clock of platform/win, each a voice of platform/media.
    std::vector<SoundReport> Sounds() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace flash
