// The SWF player's streams: NetStreams and the videos that show them, and the sounds of
// the timelines and of scripts.
#include "platform/flash/swfplayer_impl.h"

namespace flash {

// Calls the stream's onStatus with a fresh object holding code and level. The handler is script
// and may close the stream or play another file, so a caller must not use an iterator or reference
// into netPlays after this without looking the stream up again.
void Player::Impl::NetStatus(avm::Object* stream, const char* code, const char* level)
{
    avm::Object* info = vm->NewObject();
    info->Put(vm->Key("code"), "code", avm::Value::Str(code));
    info->Put(vm->Key("level"), "level", avm::Value::Str(level));
    vm->CallMethod(stream, "onStatus", {avm::Value::Obj(info)});
}

// Builds script values recursively, one call per nested value. An object or array at depth 16
// still gets its member names or its length, but its values become undefined, which bounds the
// recursion on deeply nested data.
avm::Value Player::Impl::FromAmf(const AmfValue& a, int depth)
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

// While a stream runs, position is where it stood at startedAt and the clock adds the rest:
// position 2000, startedAt 5000 and a timer of 6500 give 3500 ms, held to the duration. Code that
// starts, resumes or moves a stream must therefore set both fields together.
double Player::Impl::NetPosition(const NetPlay& play)
{
    if (!play.playing || play.paused) return play.position;
    return std::min(play.media.durationMs, play.position + (Timer() - play.startedAt));
}

int Player::Impl::NetFrame(const NetPlay& play)
{
    const auto& times = play.media.frameTimes;
    // Finds the first frame later than the position; the one before it is showing. With times 0,
    // 40 and 80 and a position of 50, that is index 2, so frame 1. The times must be in ascending
    // order; a position before the first gives frame 0.
    const auto it = std::upper_bound(times.begin(), times.end(), static_cast<uint32_t>(NetPosition(play)));
    return it == times.begin() ? 0 : static_cast<int>(it - times.begin()) - 1;
}

const Bitmap* Player::Impl::NetPicture(const VideoSource& source)
{
    auto it = netPlays.find(source.stream);
    // A source whose stream was closed holds null or a stream no longer in netPlays, and ends here
    // like one without a decoder.
    if (it == netPlays.end() || !it->second.decoder || it->second.media.frameTimes.empty()) return nullptr;
    const int frame = NetFrame(it->second);
    // A cleared video stays blank while the stream is still on the frame it was cleared at, and
    // shows again once the frame differs. A clearedAt of -1 matches nothing, as NetFrame is never
    // negative.
    return frame == source.clearedAt ? nullptr : it->second.decoder->FrameAt(static_cast<uint16_t>(frame));
}

void Player::Impl::NetSoundFrom(NetPlay& play, double ms)
{
    if (!play.sound) return;
    sounds->Stop(nullptr, play.sound);
    // The old sound is stopped first, or a seek would leave two copies playing. The offset counts
    // samples at 44100 a second: 2000 ms gives 88200.
    sounds->Start(play.sound, SoundInfo(), &root, root.frame, steps, nullptr, static_cast<uint64_t>(ms * 44.1));
}

void Player::Impl::NetStreamArrived(avm::Object* stream, int id, bool ok, const std::vector<uint8_t>& bytes)
{
    auto it = netPlays.find(stream);
    // StreamPlay stores the id of its newest load, so the late answer of an earlier one differs
    // and is dropped.
    if (it == netPlays.end() || it->second.load != id) return;  // closed, or playing another file
    NetPlay& play = it->second;
    play.load = 0;
    std::string error;
    // The file's coded frames and sound are kept while it plays: they need room in the budget.
    if (ok) play.share = PLPictureBudget::Take(PictureBudget(), static_cast<long long>(bytes.size()), 0);
    if (!ok || !play.share || !ReadFlv(bytes.data(), bytes.size(), &play.media, &error)) {
        // The entry goes before the script hears of the failure, so that its handler can play
        // something else on the same stream. The play reference is dead from here on.
        netPlays.erase(it);
        NetStatus(stream, "NetStream.Play.StreamNotFound", "error");
        return;
    }
    play.bytes = static_cast<double>(bytes.size());
    // Without a decoder the stream still runs and its sound can play; NetPicture then has nothing
    // to show.
    if (VideoDecoder::Plays(play.media.video->codec) && !play.media.frameTimes.empty())
        play.decoder = std::make_unique<VideoDecoder>(play.media.video);
    // The sound, when the work's budget has room for it before it is decoded.
    const FlvMedia& m = play.media;
    if (m.hasSound && m.soundFormat.Plays() && !m.soundPackets.empty()) {
        // An estimate of the length, needed before decoding to ask the mixer for room. For sound
        // other than MP3 it is the duration plus one second: 10000 ms gives 441000 + 44100 =
        // 485100.
        const uint64_t frames = m.soundFormat.codec == SoundFormat::Mp3
                                    ? Mp3Frames(m.soundPackets[0].data(), m.soundPackets[0].size())
                                    : static_cast<uint64_t>(m.durationMs * 44.1) + 44100;
        auto pcm = std::make_shared<zvmedia::Pcm>();
        pcm->share.Reset(PictureBudget());
        bool decoded = frames > 0 && sounds->Room(frames);
        // Tags may hold more than their times say: no more is decoded than a second past them.
        const uint64_t most = frames + 44100;
        for (const auto& packet : m.soundPackets) {
            if (!decoded || pcm->Frames() >= most) break;
            zvmedia::Pcm part;
            // Each packet may only fill what is left of the limit. A packet that does not decode
            // is skipped, while a failed Append ends the loop and the whole sound is dropped.
            if (DecodeSoundData(m.soundFormat, packet.data(), packet.size(), &part, most - pcm->Frames()))
                decoded = pcm->Append(part.samples.data(), part.samples.size());
        }
        pcm->Shrink();
        if (decoded && pcm->Frames()) play.sound = sounds->AddSound(std::move(pcm));
    }
    play.playing = true;
    play.position = 0;
    // The clock starts after the decoding above, so the time that took does not count as played.
    play.startedAt = Timer();
    NetSoundFrom(play, 0);
    // The handlers may close the stream: the metadata is taken out of it first, and heard
    // while it plays.
    const bool hasMetaData = play.media.hasMetaData;
    const AmfValue metaData = std::move(play.media.metaData);
    NetStatus(stream, "NetStream.Play.Start", "status");
    // Made into script values within the run that hears them: the heap's bounds and the
    // budget end it, not the player.
    if (hasMetaData && netPlays.count(stream))
        vm->Enter([&] { vm->CallMethod(stream, "onMetaData", {FromAmf(metaData)}); });
    NetStatus(stream, "NetStream.Buffer.Full", "status");
}

// Streams that reached their end stop; true while any plays.
bool Player::Impl::AdvanceNetPlays()
{
    bool any = false;
    // Ended streams are collected first and told afterwards, because their handlers may add or
    // erase entries of netPlays, which would break the loop over it.
    std::vector<avm::Object*> ended;
    for (auto& [stream, play] : netPlays) {
        if (!play.playing || play.paused) continue;
        any = true;
        if (NetPosition(play) >= play.media.durationMs) ended.push_back(stream);
    }
    for (avm::Object* stream : ended) {
        auto it = netPlays.find(stream);
        // The handler of a stream earlier in the list may have closed this one.
        if (it == netPlays.end()) continue;
        it->second.position = it->second.media.durationMs;
        it->second.playing = false;
        NetStatus(stream, "NetStream.Play.Stop", "status");
        NetStatus(stream, "NetStream.Buffer.Empty", "status");
    }
    return any;
}

void Player::Impl::StreamPlay(avm::Object* stream, const std::string& url)
{
    auto it = netPlays.find(stream);
    if (it == netPlays.end()) {
        // A stream that ended and no Video shows makes room.
        for (auto old = netPlays.begin(); netPlays.size() >= kMaxNetStreams && old != netPlays.end(); ++old) {
            const bool shown = std::any_of(videoSources.begin(), videoSources.end(),
                                           [&](const auto& v) { return v.second.stream == old->first; });
            // A paused stream still has playing set and is kept, as is one whose file is on its
            // way.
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
    // Stopped before the entry is reset, since the reset loses the sound's id.
    if (it->second.sound) sounds->Stop(nullptr, it->second.sound);
    it->second = NetPlay();
    // Read before StartLoad, counting on the new load taking this number; NetStreamArrived
    // compares the two. If no load starts, the entry is removed again.
    const int id = nextLoad;
    if (StartLoad(LoadStream, stream, -1, url, false, std::string())) it->second.load = id;
    else netPlays.erase(it);
}

void Player::Impl::StreamControl(avm::Object* stream, StreamOp op, double value)
{
    auto it = netPlays.find(stream);
    if (it == netPlays.end()) return;
    NetPlay& play = it->second;
    if (op == StreamClose) {
        if (play.sound) sounds->Stop(nullptr, play.sound);
        netPlays.erase(it);
        // The videos keep their entries but lose the stream, so they show no picture until another
        // is attached.
        for (auto& [video, source] : videoSources)
            if (source.stream == stream) source.stream = nullptr;
        return;
    }
    if (!play.playing && play.position < play.media.durationMs && op == StreamPause) return;
    // Taken before paused changes, since NetPosition leaves out the running time of a paused
    // stream.
    const double now = NetPosition(play);
    if (op == StreamPause) {
        // A negative value toggles, zero resumes and a positive one pauses.
        const bool pause = value < 0 ? !play.paused : value > 0;
        if (pause == play.paused || !play.playing) return;
        play.paused = pause;
        play.position = now;
        // On resuming, the clock counts from now, so the time spent paused is not played.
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
    // With keys at 0, 2000 and 4000, a seek to 2.9 seconds lands on 2000, which is 900 ms away
    // against 1100. On a tie the key met first wins; without keys the time asked is used as it is.
    for (uint32_t key : play.media.keyTimes)
        if (nearest < 0 || std::abs(key - to) < std::abs(nearest - to)) nearest = key;
    play.position = nearest < 0 ? to : nearest;
    play.startedAt = Timer();
    // A stream still loading is not started by a seek; NetStreamArrived does that.
    if (play.load == 0 && !play.playing && play.position < play.media.durationMs) play.playing = true;
    if (play.playing && !play.paused) NetSoundFrom(play, play.position);
    NetStatus(stream, "NetStream.Seek.Notify", "status");
}

Player::Impl::StreamState Player::Impl::StreamStateOf(avm::Object* stream)
{
    StreamState s;
    auto it = netPlays.find(stream);
    if (it == netPlays.end()) return s;
    const NetPlay& play = it->second;
    s.time = NetPosition(play) / 1000;
    // The file arrives whole, so both counts are 0 until then and its full size afterwards.
    s.bytesLoaded = s.bytesTotal = play.load ? 0 : play.bytes;
    s.bufferLength = play.load ? 0 : std::max(0.0, play.media.durationMs / 1000 - s.time);
    // An average over the whole file: 250 frames in 10000 ms give 25.
    if (play.playing && !play.paused && play.media.durationMs > 0)
        s.fps = std::round(play.media.frameTimes.size() * 1000.0 / play.media.durationMs);
    return s;
}

void Player::Impl::AttachVideo(avm::Object* video, avm::Object* stream)
{
    if (!InstanceOf(video)) return;
    if (!stream) {
        videoSources.erase(video);
        return;
    }
    // Attaching again also undoes an earlier clear.
    videoSources[video] = VideoSource{stream, -1};
}

void Player::Impl::ClearVideo(avm::Object* video)
{
    auto it = videoSources.find(video);
    if (it == videoSources.end()) return;
    auto play = netPlays.find(it->second.stream);
    // Only the frame number is noted and the stream plays on, so a paused stream stays blank until
    // it moves to another frame.
    it->second.clearedAt = play == netPlays.end() ? -1 : NetFrame(play->second);
}

// Leaves width and height untouched when there is no picture, so the caller must set them
// beforehand.
void Player::Impl::VideoSize(avm::Object* video, double* width, double* height)
{
    auto it = videoSources.find(video);
    if (it == videoSources.end()) return;
    if (const Bitmap* picture = NetPicture(it->second)) {
        *width = picture->width;
        *height = picture->height;
    }
}

// Event and button sounds come from the characters of the movie that placed them: the
// main movie's under their own ids, a library's or a loaded movie's under ids of their
// own in the mixer. The sound's id for the mixer, 0 for none.
uint16_t Player::Impl::SoundKey(const Movie* in, uint16_t id)
{
    if (in == movie.get()) return id;
    if (!in) return 0;
    auto c = in->characters.find(id);
    if (c == in->characters.end() || c->second.kind != Character::SoundKind) return 0;
    return sounds->Adopt(c->second.sound);
}

void Player::Impl::StartTagSound(TimelineState& tl, const SoundStart& start)
{
    uint16_t id = start.soundId;
    if (!start.className.empty()) {
        auto e = tl.movie->exports.find(start.className);
        // A class name takes precedence over the tag's id. In the main movie SoundId also matches
        // it without regard to case; in other movies the name must match exactly.
        id = tl.movie == movie.get() ? static_cast<uint16_t>(SoundId(start.className))
             : e != tl.movie->exports.end() ? e->second : 0;
    }
    id = id ? SoundKey(tl.movie, id) : 0;
    // Uses entering, because EnterFrame applies the tags before it updates tl.frame.
    if (id) sounds->Start(id, start.info, &tl, entering, steps);
}

void Player::Impl::ButtonSound(Instance& b, TimelineState& owner, uint16_t condition)
{
    const ButtonSounds* bs = b.character->button->sounds.get();
    const Movie* parts = b.character->home ? b.character->home : owner.movie;
    if (!bs) return;
    // The order matches the indices of the button's ids and infos. The condition is tested as
    // bits, so one call may start several sounds.
    static const uint16_t transitions[4] = {CondOverUpToIdle, CondIdleToOverUp, CondOverUpToOverDown,
                                            CondOverDownToOverUp};
    for (int i = 0; i < 4; ++i)
        if ((condition & transitions[i]) && bs->id[i])
            if (const uint16_t id = SoundKey(parts, bs->id[i]))
                sounds->Start(id, bs->info[i], &owner, owner.frame, steps);
}

// Frames the timelines are behind their stream sounds; streams of stopped timelines end.
int Player::Impl::SoundLag()
{
    int lag = 0;
    for (SoundMixer::Clip c : sounds->StreamClips()) {
        auto* tl = static_cast<const TimelineState*>(c);
        if (!tl->playing) {
            sounds->Halted(c);
            continue;
        }
        // The timeline furthest behind decides; lags are not added up.
        lag = std::max(lag, sounds->Lag(c, tl->frame));
    }
    return std::min(lag, kMaxCatchUpFrames);
}

// Sounds that ended tell the Sound objects that started them.
void Player::Impl::SoundsEnded()
{
    auto done = sounds->Sweep();
    for (auto& [script, ms] : done) {
        auto* o = static_cast<avm::Object*>(script);
        // Set before the call so that onSoundComplete can already read it, and kept out of script
        // enumeration.
        o->Put(vm->Key("$soundEnded"), "$soundEnded", avm::Value::Num(ms), avm::DontEnum);
        vm->CallMethod(o, "onSoundComplete");
    }
    // Runs what the handlers queued now, not at the next frame.
    if (!done.empty()) RunPending();
}

int Player::Impl::SoundId(const std::string& linkage)
{
    auto it = movie->exports.find(linkage);
    if (it == movie->exports.end())
        it = std::find_if(movie->exports.begin(), movie->exports.end(), [&](const auto& e) {
            // Equal sizes are checked first because std::equal reads linkage as far as the
            // export's name goes. The casts keep negative chars away from tolower, where they are
            // undefined.
            return e.first.size() == linkage.size() &&
                   std::equal(e.first.begin(), e.first.end(), linkage.begin(),
                              [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
        });
    if (it == movie->exports.end()) return 0;
    auto c = movie->characters.find(it->second);
    return c != movie->characters.end() && c->second.kind == Character::SoundKind ? it->second : 0;
}

void Player::Impl::StartSound(avm::Object* sound, avm::Object* target, int id, double offsetSeconds, int loops)
{
    SoundInfo info;
    // Zero or negative loops play once, and the upper bound fits the 16-bit field.
    info.loops = static_cast<uint16_t>(std::max(1, std::min(loops, 65535)));
    TimelineState* tl = target ? TimelineOf(target) : nullptr;
    // A target without a timeline must stop here: going on with null would start the sound as if
    // no target had been given.
    if (target && !tl) return;
    // Capped at a day, so that a huge offset cannot overflow the conversion to an integer.
    const auto offset = static_cast<uint64_t>(std::min(offsetSeconds, 86400.0) * zvmedia::kPcmRate);
    sounds->Start(static_cast<uint16_t>(id), info, tl, (tl ? tl : &root)->frame, steps, sound, offset);
}

void Player::Impl::StopSound(avm::Object* target, int id)
{
    TimelineState* tl = target ? TimelineOf(target) : nullptr;
    if (target && !tl) return;
    sounds->Stop(tl, static_cast<uint16_t>(id));
}

void Player::Impl::GetSoundTransform(avm::Object* target, double t[5])
{
    SoundTransform s = sounds->Transform(target ? TimelineOf(target) : nullptr);
    // Note the order: rr comes before rl. SetSoundTransform reads the array the same way.
    t[0] = s.volume, t[1] = s.ll, t[2] = s.lr, t[3] = s.rr, t[4] = s.rl;
}

void Player::Impl::SetSoundTransform(avm::Object* target, const double t[5])
{
    TimelineState* tl = target ? TimelineOf(target) : nullptr;
    if (target && !tl) return;
    sounds->SetTransform(tl, SoundTransform{t[0], t[1], t[2], t[3], t[4]});
}

}  // namespace flash
