// The SWF player's loading: loads the scripts ask for, movies loaded into clips and levels,
// shared libraries, and the deliveries of what arrived.
#include "platform/flash/swfplayer_impl.h"

namespace flash {

void Player::Impl::GetUrl(avm::Object* from, const std::string& url, const std::string& target, int method, bool loadTarget,
                          bool loadVariables)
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

void Player::Impl::Load(LoadKind kind, avm::Object* target, const std::string& url, bool post, const std::string& body)
{
    StartLoad(kind, target, -1, url, post, body);
}

void Player::Impl::LoadLevel(int level, const std::string& url, bool post, const std::string& body)
{
    if (level >= 0 && level <= kMaxLevel) StartLoad(LoadMovie, nullptr, level, url, post, body);
}

bool Player::Impl::StartLoad(LoadKind kind, avm::Object* target, int level, const std::string& url, bool post,
                             const std::string& body, avm::Object* loader)
{
    if (kind == LoadMovie && loadedMovies.size() >= kMaxLoadedMovies) return false;
    if (kind == LoadMovie && target) {
        TimelineState* tl = TimelineOf(target);
        if (!tl || tl->loads >= kMaxLoadNesting) return false;
    }
    // What the load will cost the player, paid by the script that asks for it.
    if (vm->Running()) vm->Spend(avm::kLoadSteps);
    int id = nextLoad++;
    std::string utf8 = movie->version >= 6 ? url : text::GbkToUtf8(url);
    loads[id] = {kind, target, utf8, level, false, loader};
    const std::string* from = vm->Running() ? vm->RunningOrigin() : nullptr;
    if (from) loads[id].from = *from;
    waiting.push_back({id, utf8, post, body});
    if (loadHandler) StartLoads();
    return true;
}

bool Player::Impl::TextLoadBytes(avm::Object* target, double* loaded, double* total)
{
    for (const auto& [id, load] : loads)
        if (load.kind == LoadText && load.target == target && load.loaded) {
            *loaded = static_cast<double>(load.loaded);
            *total = static_cast<double>(load.total);
            return true;
        }
    return false;
}

bool Player::Impl::LoadClip(avm::Object* loader, avm::Object* target, int level, const std::string& url)
{
    if (!target && (level < 0 || level > kMaxLevel)) return false;
    return StartLoad(LoadMovie, target, target ? -1 : level, url, false, std::string(), loader);
}

void Player::Impl::ClipBytes(avm::Object* clip, double* loaded, double* total)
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
void Player::Impl::Tell(avm::Object* loader, const char* message, std::vector<avm::Value> args)
{
    args.insert(args.begin(), avm::Value::Str(message));
    vm->CallMethod(loader, "broadcastMessage", std::move(args));
}

// Frames of a timeline that may be entered: a movie's main timeline waits at the frame
// of an import whose library has not come yet.
int Player::Impl::ReadyFrames(const TimelineState& tl) const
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

bool Player::Impl::LibraryScope(const TimelineState* tl) const
{
    for (const auto& [lib, scope] : libraryScopes)
        if (scope.get() == tl) return true;
    return false;
}

bool Player::Impl::IsLibrary(const Movie* m) const
{
    if (!m) return false;
    for (const auto& [url, lib] : libraries)
        if (lib.movie == m) return true;
    return false;
}

// A library's init actions for one of its sprites, queued once before the sprite is
// first used, to run on the library's own clip (off the stage).
void Player::Impl::LibraryInit(const Movie* lib, uint16_t sprite)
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
void Player::Impl::LibraryInitFor(const Instance& inst, const Movie* placing)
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
std::string Player::Impl::Relative(const std::string& base, const std::string& url)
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
void Player::Impl::ResolveImports(Movie* m, const std::string& base)
{
    if (m->imports.empty() || importsDone.count(m)) return;
    importsDone[m].assign(m->imports.size(), false);
    for (size_t i = 0; i < m->imports.size(); ++i) {
        const std::string& written = m->imports[i].url;
        const std::string url = Relative(base, m->version >= 6 ? written : text::GbkToUtf8(written));
        auto it = libraries.find(url);
        if (it == libraries.end()) {
            it = libraries.emplace(url, Library()).first;
            if (!StartLibraryLoad(url, base)) it->second.done = true;
        }
        if (it->second.done)
            Bind(m, i, it->second.movie);
        else
            it->second.waiting.emplace_back(m, i);
    }
}

bool Player::Impl::StartLibraryLoad(const std::string& url, const std::string& from)
{
    if (loadedMovies.size() >= kMaxLoadedMovies) return false;
    const int id = nextLoad++;
    loads[id] = {LoadMovie, nullptr, url, -1, true};
    loads[id].from = from;
    waiting.push_back({id, url, false, std::string()});
    if (loadHandler) StartLoads();
    return true;
}

// An import's characters join the importer under their ids there, and its names its
// exports; a library that failed, or a name it does not export, brings nothing.
void Player::Impl::Bind(Movie* m, size_t index, const Movie* lib)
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

void Player::Impl::LibraryArrived(const std::string& url, std::shared_ptr<Movie> read)
{
    auto it = libraries.find(url);
    if (it == libraries.end() || it->second.done) return;
    it->second.done = true;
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
TimelineState* Player::Impl::LoadInto(TimelineState* tl, int level, std::shared_ptr<Movie> loaded, const std::string& url)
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
void Player::Impl::StartLoads()
{
    std::deque<WaitingLoad> start;
    start.swap(waiting);
    for (auto& w : start) {
        if (loadHandler)
            loadHandler(w.id, w.url, w.post, w.body);
        else
            arrived.push_back({w.id, false, {}, nullptr, nullptr});
    }
}

void Player::Impl::UnloadMovie(avm::Object* clip)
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
std::string Player::Impl::UrlOf(const TimelineState& tl)
{
    for (const TimelineState* t = &tl; t; t = t->parent)
        if (t->loaded) return t->url;
    return std::string();
}

const std::string* Player::Impl::ClipOrigin(avm::Object* clip)
{
    // A clip that is no timeline's comes from nowhere that can be told: an address that
    // names nothing.
    const TimelineState* tl = TimelineOf(clip);
    const std::string url = tl ? UrlOf(*tl) : std::string(1, '\x01');
    return url.empty() ? nullptr : &*origins.insert(url).first;
}

// Reads the movie a load brought, when it brought one that will be heard, for what is left
// of the frame's share; false while it is not read yet (it and the loads after it wait for
// the next frame).
bool Player::Impl::ReadArrival(Arrival& a, const LoadUnderWay& load)
{
    if (!a.ok || load.kind != LoadMovie) return true;
    if (load.library) {
        auto lib = libraries.find(load.url);
        if (lib == libraries.end() || lib->second.done) return true;
    } else if (load.target) {
        TimelineState* tl = TimelineOf(load.target);
        if (!tl || !Reachable(tl)) return true;
    } else if (load.level < 0) {
        return true;
    }
    if (!a.reading) a.reading = std::make_unique<MovieReading>(a.bytes.data(), a.bytes.size(), movie->budget);
    if (a.reading->Done()) return true;
    if (!share->MayStart()) return false;
    share->Spend(a.reading->Advance(share->Left()));
    return a.reading->Done();
}

// Hands the loads that ended to the scripts; true when any did.
bool Player::Impl::DeliverLoads()
{
    StartLoads();
    // Loads that ended together are heard in the order they started, after those that ended
    // before them and still wait; loads that end while these are heard wait for the next frame.
    std::stable_sort(arrived.begin() + static_cast<std::ptrdiff_t>(arrivedInTurn), arrived.end(),
                     [](const Arrival& a, const Arrival& b) { return a.id < b.id; });
    bool told = TellProgress();
    size_t turn = arrived.size();
    bool heard = false;
    for (; turn > 0; --turn) {
        auto it = loads.find(arrived.front().id);
        if (it != loads.end() && !ReadArrival(arrived.front(), it->second)) break;
        Arrival arrival = std::move(arrived.front());
        arrived.pop_front();
        heard = true;
        if (it == loads.end()) continue;
        const int id = arrival.id;
        const bool ok = arrival.ok;
        std::vector<uint8_t>& bytes = arrival.bytes;
        std::shared_ptr<Movie> read;
        std::string error;
        if (arrival.reading) read = arrival.reading->Take(&error);
        LoadUnderWay load = std::move(it->second);
        loads.erase(it);
        auto kind = load.kind;
        avm::Object* target = load.target;
        if (load.library) {
            LibraryArrived(load.url, std::move(read));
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
            std::shared_ptr<Movie> loaded = std::move(read);
            if (!loaded)  // a picture shows in the clip as a movie of it would
                loaded = ReadPictureMovie(bytes.data(), bytes.size(), movie->version, movie->frameRate, movie->budget);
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
            vm->Enter([&] { avm::SoundLoaded(*vm, target, sound, static_cast<double>(bytes.size())); });
        } else if (kind == LoadText && target) {
            // A body longer than a string may be fails, as one too long to fetch does.
            // The text is the one copy of the body handed on; the body goes before it is heard.
            std::vector<avm::Value> text(1);
            if (ok && bytes.size() <= avm::kMaxStringBytes) {
                std::string loaded = avm::LoadedText(*vm, bytes);
                if (loaded.size() <= avm::kMaxStringBytes) text[0] = avm::Value::Str(std::move(loaded));
            }
            if (ok) target->Put(vm->Key("$bytes"), "$bytes", avm::Value::Num(static_cast<double>(bytes.size())), avm::DontEnum);
            std::vector<uint8_t>().swap(bytes);
            vm->CallMethod(target, "onData", std::move(text));
        } else if (kind == LoadVariables && ok && bytes.size() <= avm::kMaxStringBytes) {
            TimelineState* tl = TimelineOf(target);
            if (!tl || !Alive(tl, root)) continue;
            std::string text = avm::LoadedText(*vm, bytes);
            std::vector<uint8_t>().swap(bytes);
            DecodeInto(target, std::move(text));
            if ((tl = TimelineOf(target))) QueueEvent(*tl, EventData, "onData");
        }
    }
    arrivedInTurn = turn;
    if (!heard && !told) return false;
    RunPending();
    return true;
}

// Movies on their way to a MovieClipLoader whose bytes grew since the last frame: it
// hears onLoadStart first, then onLoadProgress with the bytes come so far, in the order
// the loads started; loads that ended are told when they are heard. True when any was.
bool Player::Impl::TellProgress()
{
    bool any = false;
    for (auto& [id, load] : loads) {
        if (!load.loader || load.kind != LoadMovie || load.loaded == load.told || load.loaded == 0) continue;
        if (std::any_of(arrived.begin(), arrived.end(), [id = id](const Arrival& e) { return e.id == id; })) continue;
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
void Player::Impl::DecodeInto(avm::Object* clip, std::string text)
{
    vm->Enter([&] { avm::DecodeVariables(*vm, clip, text); });
}

}  // namespace flash
