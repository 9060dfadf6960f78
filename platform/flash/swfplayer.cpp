// The SWF player: loads a movie, advances and draws it, and takes the input of its view.
#include "platform/flash/swfplayer_impl.h"

namespace flash {

// Hands on an empty machine, which makes the other constructor build one for the movie's version.
Player::Player(std::shared_ptr<const Movie> movie, UrlHandler urlHandler, TraceHandler traceHandler,
               CommandHandler commandHandler, ScriptLimits limits)
    : Player(std::move(movie), std::move(urlHandler), std::move(traceHandler), std::move(commandHandler),
             std::move(limits), std::unique_ptr<avm::Vm>())
{
}

// The order matters: the script machine comes before the root's clip object, the sounds and
// imports before the first frame, and the share before any script runs. Entering frame 0 is the
// last step, because its actions may use all of these.
Player::Player(std::shared_ptr<const Movie> movie, UrlHandler urlHandler, TraceHandler traceHandler,
               CommandHandler commandHandler, ScriptLimits limits, std::unique_ptr<avm::Vm>&& vm)
    : d_(std::make_unique<Impl>())
{
    if (movie && !movie->imports.empty()) {
        // Imported characters join a copy of the movie's own.
        d_->ownMain = std::make_shared<Movie>(*movie);
        // The movie passed in is const and may be shared, so ResolveImports is given this copy to
        // write to. Everything below points at the copy.
        movie = d_->ownMain;
    }
    d_->movie = std::move(movie);
    d_->urlHandler = std::move(urlHandler);
    d_->traceHandler = std::move(traceHandler);
    d_->commandHandler = std::move(commandHandler);
    d_->dateOrigin = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
    // A machine made ahead is taken only when its version is the movie's; otherwise it is dropped
    // and a new one made with the host already set.
    if (vm && vm->version() == d_->movie->version) {
        d_->vm = std::move(vm);
        d_->vm->SetHost(d_.get());
    } else {
        d_->vm = std::make_unique<avm::Vm>(d_->movie->version, d_.get());
    }
    // The scripts' memory is the work's, as the movie's bitmaps and sounds are.
    d_->vm->heap().SetBudget(d_->movie->budget ? d_->movie->budget : PLPictureBudget::Process());
    d_->root.timeline = &d_->movie->main;
    d_->root.movie = d_->movie.get();
    d_->drawMovie = d_->movie.get();
    d_->root.object = d_->vm->NewClipObject(&d_->root);
    d_->emptySprite.kind = Character::SpriteKind;
    d_->emptySprite.sprite = std::make_shared<Timeline>();
    // One frame, so that clips made from this character have a frame 0 to stand on.
    d_->emptySprite.sprite->frames.resize(1);
    d_->emptyField.kind = Character::EditTextKind;
    d_->emptyField.edit = std::make_shared<EditText>();
    d_->renderer.SetRedefined(&d_->redefined, d_->movie.get());
    d_->sounds = std::make_unique<SoundMixer>(*d_->movie);
    d_->sounds->SetBudget(d_->movie->budget);
    d_->sounds->SetParentOf([](SoundMixer::Clip c) -> SoundMixer::Clip { return static_cast<const TimelineState*>(c)->parent; });
    if (d_->ownMain) d_->ResolveImports(d_->ownMain.get(), std::string());
    d_->stopHandler = std::move(limits.stopped);
    // Without a share from the caller the player owns one, which Advance makes whole again; a
    // share passed in is not refilled there.
    if (!limits.share) {
        d_->ownShare = std::make_unique<scriptshare::FrameShare>(limits.ownShare, false);
        limits.share = d_->ownShare.get();
    }
    d_->share = limits.share;
    d_->vm->SetShare(limits.share);
    d_->vm->BeginStep();
    d_->EnterFrame(d_->root, 0, true);
    d_->RunPending();
}

Player::~Player() = default;

const Movie& Player::GetMovie() const { return *d_->movie; }
// A frame below 0 is reported as 0.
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
    // Only a to z are raised, whatever the locale. On an unknown name *out is left alone, which
    // lets the scripts' quality setter pass its live value.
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
    // The time already elapsed is taken off, so origin plus timer gives the value passed at this
    // moment: 1000000 set at timer 5000 stores 995000.
    d_->dateOrigin = msSince1970 - d_->Timer();
}

size_t Player::ScriptObjects() const
{
    return d_->vm->heap().Count();
}

void Player::Rewind()
{
    // Stopping comes second, because the actions of frame 0 run inside GotoFrame and may start the
    // timeline playing.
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
    // Loads that were asked for before there was a handler are started now.
    if (d_->loadHandler) d_->StartLoads();
}

std::string Player::LoadOrigin(int id) const
{
    auto it = d_->loads.find(id);
    // An unknown id gives the same empty string as a load asked for by the main movie.
    return it == d_->loads.end() ? std::string() : it->second.from;
}

std::string Player::ScriptOrigin() const
{
    const std::string* from = d_->vm->Running() ? d_->vm->RunningOrigin() : nullptr;
    return from ? *from : std::string();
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
    // The count never goes back, even when reports arrive out of order, and is held to total when
    // that is known: 900 of 800 is kept as 800.
    load.loaded = std::max(load.loaded, total ? std::min(loaded, total) : loaded);
}

void Player::LoadDone(int id, bool ok, std::vector<uint8_t> bytes, std::shared_ptr<void> charge)
{
    // Only queued here; DeliverLoads hands it to the scripts in the next Advance, so no script
    // runs inside this call.
    d_->arrived.push_back({id, ok, std::move(bytes), std::move(charge), nullptr});
}

bool Player::Advance()
{
    // The share is refilled before the step begins, so the loads delivered next already spend from
    // the new frame's.
    if (d_->ownShare) d_->ownShare->BeginFrame();
    d_->vm->BeginStep();
    bool changed = d_->DeliverLoads();
    // Frame stands first in the expression on purpose: with changed first, a true value would skip
    // the call and the frame would not play.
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
    // Kept for the mouse calls too, whose points are relative to the rectangle last drawn into.
    SetViewSize(w, h);
    SwfMatrix view = d_->StageToView(w, h);
    view.tx += bounds.left;
    view.ty += bounds.top;
    d_->drawView = view;
    // When Begin fails nothing has been started, so End is not called either.
    if (!d_->renderer.Begin(hdc, bounds, d_->quality != Quality::Low)) return;
    d_->renderer.SetBitmapSmoothing(d_->quality == Quality::High || d_->quality == Quality::Best);
    if (!transparent) d_->renderer.Clear(bounds, d_->background);
    d_->edgesDrawn = 0;
    d_->TrimMorphs();
    d_->renderer.Forget(d_->focusFrame);
    // The renderer is told of each shape while it still exists; clearing the list first would
    // leave nothing to name it by.
    for (const auto& shape : d_->backdrops) d_->renderer.Forget(*shape);
    d_->backdrops.clear();
    // The main timeline lies at the bottom, the other levels are drawn over it, and the focus
    // frame comes last, on top of everything.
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
