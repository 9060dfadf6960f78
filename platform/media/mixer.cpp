/*
 * Answers the Windows mixer calls for a single speakers line with a single volume control, on a
 * scale of 0 to 65535. mixerOpen decides where the level lives, either in the ALSA master element
 * or in a level kept in this process, and the handle stays with that choice until mixerClose. The
 * line and control queries hand out the ids and channel count that the two detail calls check, and
 * those calls convert between the Windows scale and ALSA's range. Kept levels are shared by every
 * handle without an ALSA element and outlive them.
 */
#include "platform/media/mixer.h"

#include <alsa/asoundlib.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/media/devicesink.h"

namespace {

constexpr DWORD kSpeakersLineID = 0;
constexpr DWORD kVolumeControlID = 1;
constexpr DWORD kFullVolume = 65535;

// Guards the backend choice and the kept levels; ALSA handles are used without it.
std::mutex g_lock;
zvmixer::Backend g_backend = zvmixer::Backend::Auto;
DWORD g_keptLevel[zvmixer::kKeptChannels] = {kFullVolume, kFullVolume};

}  // namespace

// One opened mixer: the ALSA master element when there is one, else the kept level.
struct HMIXER__ {
    // Null means this mixer works on the kept level; the fields below then go unused.
    snd_mixer_t* alsa = nullptr;
    snd_mixer_elem_t* master = nullptr;
    long minimum = 0;
    long maximum = 0;
    // Maps the caller's channel index to an ALSA channel id, as the ids an element has need not be
    // consecutive.
    std::vector<snd_mixer_selem_channel_id_t> channels;

    DWORD ChannelCount() const { return alsa ? static_cast<DWORD>(channels.size()) : zvmixer::kKeptChannels; }
};

namespace {

// The ALSA master volume of the default device; false (and nothing held) without one.
bool OpenAlsa(HMIXER__& m)
{
    // Without a sound card the library reports its failed lookups on the error output;
    // here they only mean that the kept level is used.
    zvmedia::QuietAlsaMessages();
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0 || !mixer) return false;
    snd_mixer_selem_id_t* sid = nullptr;
    // The id is allocated last in this chain, so a failure at any step leaves only the mixer to
    // close.
    if (snd_mixer_attach(mixer, "default") < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer) < 0 || snd_mixer_selem_id_malloc(&sid) < 0) {
        snd_mixer_close(mixer);
        return false;
    }
    snd_mixer_selem_id_set_index(sid, 0);
    snd_mixer_selem_id_set_name(sid, "Master");
    snd_mixer_elem_t* master = snd_mixer_find_selem(mixer, sid);
    // The id only served the lookup. The element found belongs to the mixer and lasts until that
    // is closed.
    snd_mixer_selem_id_free(sid);
    long lo = 0, hi = 0;
    // An empty range is refused too, because FromAlsa divides by its span.
    if (!master || !snd_mixer_selem_has_playback_volume(master) ||
        snd_mixer_selem_get_playback_volume_range(master, &lo, &hi) < 0 || hi <= lo) {
        snd_mixer_close(mixer);
        return false;
    }
    std::vector<snd_mixer_selem_channel_id_t> channels;
    if (snd_mixer_selem_is_playback_mono(master)) {
        channels.push_back(SND_MIXER_SCHN_MONO);
    } else {
        for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c) {
            const auto id = static_cast<snd_mixer_selem_channel_id_t>(c);
            if (snd_mixer_selem_has_playback_channel(master, id)) channels.push_back(id);
        }
    }
    if (channels.empty()) {
        snd_mixer_close(mixer);
        return false;
    }
    // The handle is filled in only after every check has passed, so a failed attempt leaves it on
    // the kept level.
    m.alsa = mixer;
    m.master = master;
    m.minimum = lo;
    m.maximum = hi;
    m.channels = std::move(channels);
    return true;
}

// Scales to the element's range, rounding to the nearest step. With a range of 0 to 100, 32700
// becomes (3270000 + 32767) / 65535 = 50, which FromAlsa turns into 32768, so a level read back
// can differ slightly from the one set.
long ToAlsa(const HMIXER__& m, DWORD value)
{
    if (value > kFullVolume) value = kFullVolume;
    // Computed in long long, since the span times 65535 can exceed a 32-bit long.
    const long long span = static_cast<long long>(m.maximum) - m.minimum;
    return m.minimum + static_cast<long>((span * value + kFullVolume / 2) / kFullVolume);
}

DWORD FromAlsa(const HMIXER__& m, long value)
{
    const long long span = static_cast<long long>(m.maximum) - m.minimum;
    // Measured from the minimum, which may be negative, and then held inside the range so that the
    // result stays within 0 to 65535.
    long long v = static_cast<long long>(value) - m.minimum;
    if (v < 0) v = 0;
    if (v > span) v = span;
    return static_cast<DWORD>((v * kFullVolume + span / 2) / span);
}

// The flag says that the value is an opened mixer and not a device number. Callers use the pointer
// directly after this test, so device numbers are refused.
bool IsMixerHandle(HMIXEROBJ h, DWORD flags) { return h && (flags & MIXER_OBJECTF_HANDLE); }

}  // namespace

MMRESULT mixerOpen(LPHMIXER phmx, UINT uMxId, DWORD_PTR, DWORD_PTR, DWORD fdwOpen)
{
    if (!phmx) return MMSYSERR_INVALPARAM;
    *phmx = nullptr;
    // No open flags are accepted, callback requests included. The handle was cleared first, so the
    // caller sees null after this or the next refusal.
    if (fdwOpen != 0) return MMSYSERR_INVALFLAG;
    if (uMxId != 0) return MMSYSERR_BADDEVICEID;
    auto* m = new HMIXER__;
    zvmixer::Backend backend;
    {
        // The choice is copied out so that the lock is not held while ALSA opens the device.
        std::lock_guard<std::mutex> hold(g_lock);
        backend = g_backend;
    }
    // The result is not needed: without a usable master element the handle keeps its null `alsa`
    // and opening still succeeds.
    if (backend == zvmixer::Backend::Auto) OpenAlsa(*m);
    *phmx = m;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER hmx)
{
    if (!hmx) return MMSYSERR_INVALHANDLE;
    // Closing the mixer also frees its master element, so that needs no release of its own.
    if (hmx->alsa) snd_mixer_close(hmx->alsa);
    delete hmx;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfo(HMIXEROBJ hmxobj, LPMIXERLINE pmxl, DWORD fdwInfo)
{
    if (!IsMixerHandle(hmxobj, fdwInfo)) return MMSYSERR_INVALHANDLE;
    if (!pmxl || pmxl->cbStruct < sizeof(MIXERLINE)) return MMSYSERR_INVALPARAM;
    // The handle bits are masked off to leave the kind of query; only a search by component type
    // is answered.
    if ((fdwInfo & ~MIXER_OBJECTF_HMIXER) != MIXER_GETLINEINFOF_COMPONENTTYPE) return MMSYSERR_INVALFLAG;
    if (pmxl->dwComponentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS) return MIXERR_INVALLINE;
    pmxl->dwDestination = 0;
    pmxl->dwSource = 0;
    pmxl->dwLineID = kSpeakersLineID;
    pmxl->fdwLine = 1;  // active
    // This is also the highest channel count the detail calls accept for this handle.
    pmxl->cChannels = hmxobj->ChannelCount();
    pmxl->cConnections = 0;
    pmxl->cControls = 1;
    std::strncpy(pmxl->szShortName, "Speakers", MIXER_SHORT_NAME_CHARS);
    std::strncpy(pmxl->szName, "Speakers", MIXER_LONG_NAME_CHARS);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControls(HMIXEROBJ hmxobj, LPMIXERLINECONTROLS pmxlc, DWORD fdwControls)
{
    if (!IsMixerHandle(hmxobj, fdwControls)) return MMSYSERR_INVALHANDLE;
    if (!pmxlc || pmxlc->cbStruct < sizeof(MIXERLINECONTROLS)) return MMSYSERR_INVALPARAM;
    if ((fdwControls & ~MIXER_OBJECTF_HMIXER) != MIXER_GETLINECONTROLSF_ONEBYTYPE) return MMSYSERR_INVALFLAG;
    if (pmxlc->dwLineID != kSpeakersLineID) return MIXERR_INVALLINE;
    if (pmxlc->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) return MIXERR_INVALCONTROL;
    // One slot is enough, as only the first is filled however many the caller offers.
    if (pmxlc->cControls < 1 || pmxlc->cbmxctrl < sizeof(MIXERCONTROL) || !pmxlc->pamxctrl)
        return MMSYSERR_INVALPARAM;
    MIXERCONTROL& c = *pmxlc->pamxctrl;
    std::memset(&c, 0, sizeof(c));
    c.cbStruct = sizeof(MIXERCONTROL);
    c.dwControlID = kVolumeControlID;
    c.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    std::strncpy(c.szShortName, "Volume", MIXER_SHORT_NAME_CHARS);
    std::strncpy(c.szName, "Master Volume", MIXER_LONG_NAME_CHARS);
    c.Bounds.dwMinimum = 0;
    c.Bounds.dwMaximum = kFullVolume;
    // Counts the distinct values from 0 to 65535, hence one more than the maximum.
    c.Metrics.cSteps = kFullVolume + 1;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails)
{
    if (!IsMixerHandle(hmxobj, fdwDetails)) return MMSYSERR_INVALHANDLE;
    if (!pmxcd || pmxcd->cbStruct < sizeof(MIXERCONTROLDETAILS)) return MMSYSERR_INVALPARAM;
    if (pmxcd->dwControlID != kVolumeControlID) return MIXERR_INVALCONTROL;
    // The channel limit keeps the loop inside both the handle's channel list and the kept levels.
    if (pmxcd->cChannels < 1 || pmxcd->cChannels > hmxobj->ChannelCount() ||
        pmxcd->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) || !pmxcd->paDetails)
        return MMSYSERR_INVALPARAM;
    auto* values = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(pmxcd->paDetails);
    for (DWORD i = 0; i < pmxcd->cChannels; ++i) {
        if (hmxobj->alsa) {
            long v = 0;
            snd_mixer_selem_get_playback_volume(hmxobj->master, hmxobj->channels[i], &v);
            values[i].dwValue = FromAlsa(*hmxobj, v);
        } else {
            std::lock_guard<std::mutex> hold(g_lock);
            values[i].dwValue = g_keptLevel[i];
        }
    }
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails)
{
    if (!IsMixerHandle(hmxobj, fdwDetails)) return MMSYSERR_INVALHANDLE;
    if (!pmxcd || pmxcd->cbStruct < sizeof(MIXERCONTROLDETAILS)) return MMSYSERR_INVALPARAM;
    if (pmxcd->dwControlID != kVolumeControlID) return MIXERR_INVALCONTROL;
    if (pmxcd->cChannels < 1 || pmxcd->cChannels > hmxobj->ChannelCount() ||
        pmxcd->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) || !pmxcd->paDetails)
        return MMSYSERR_INVALPARAM;
    const auto* values = static_cast<const MIXERCONTROLDETAILS_UNSIGNED*>(pmxcd->paDetails);
    for (DWORD i = 0; i < pmxcd->cChannels; ++i) {
        // Values above full volume are cut to it, not refused, for both kinds of storage.
        const DWORD v = values[i].dwValue > kFullVolume ? kFullVolume : values[i].dwValue;
        if (hmxobj->alsa) {
            // A failure stops here, and channels already set keep their new level.
            if (snd_mixer_selem_set_playback_volume(hmxobj->master, hmxobj->channels[i], ToAlsa(*hmxobj, v)) < 0)
                return MMSYSERR_ERROR;
        } else {
            std::lock_guard<std::mutex> hold(g_lock);
            g_keptLevel[i] = v;
        }
    }
    return MMSYSERR_NOERROR;
}

namespace zvmixer {

// Affects mixers opened from now on; open handles stay with the storage they have.
void SetBackend(Backend backend)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_backend = backend;
}

}  // namespace zvmixer
