// The mixer on its kept level: the calls the speakers' volume takes (open device 0, the
// speakers line by component type, its volume control by type, per-channel details) and
// the refusals a caller can run into. The system's mixer is never touched.
#include <gtest/gtest.h>

#include "platform/media/mixer.h"

namespace test_platform_media_mixer {

// Walks the winmm mixer calls in the order a volume slider needs them, since each step supplies
// the identifier for the next. SetUp selects the kept backend and opens device 0, Speakers finds
// the line, Volume finds that line's volume control, and Details reads or writes its channel
// values by control ID. The first test checks the round trip, a second handle and the upper limit;
// the other checks the error code for each kind of bad request. TearDown expects the handle to
// close without error, after refused calls too.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvmixer::SetBackend(zvmixer::Backend::Kept);
        ASSERT_EQ(mixerOpen(&mixer_, 0, 0, 0, 0), MMSYSERR_NOERROR);
    }
    void TearDown() override { EXPECT_EQ(mixerClose(mixer_), MMSYSERR_NOERROR); }

    // The mixer calls take a generic object handle; MIXER_OBJECTF_HMIXER, passed along with it,
    // says that it is an open mixer handle and not a device number.
    HMIXEROBJ Obj() const { return reinterpret_cast<HMIXEROBJ>(mixer_); }

    MIXERLINE Speakers()
    {
        MIXERLINE line{};
        line.cbStruct = sizeof(line);
        line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void. On failure the caller still gets the line structure.
        EXPECT_EQ(mixerGetLineInfo(Obj(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
                  MMSYSERR_NOERROR);
        return line;
    }

    MIXERCONTROL Volume(const MIXERLINE& line)
    {
        MIXERCONTROL control{};
        MIXERLINECONTROLS controls{};
        controls.cbStruct = sizeof(controls);
        controls.dwLineID = line.dwLineID;
        controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
        // One control is asked for, so the array that pamxctrl points to is the single local
        // structure, and cbmxctrl is the size of one entry.
        controls.cControls = 1;
        controls.cbmxctrl = sizeof(control);
        controls.pamxctrl = &control;
        EXPECT_EQ(mixerGetLineControls(Obj(), &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
                  MMSYSERR_NOERROR);
        return control;
    }

    // The caller's array must hold at least as many entries as the channel count says, because
    // only the pointer and the count are passed on.
    MMRESULT Details(DWORD controlID, DWORD channels, MIXERCONTROLDETAILS_UNSIGNED* values, bool set)
    {
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof(d);
        d.dwControlID = controlID;
        d.cChannels = channels;
        // The size of one channel's entry, not of the whole array.
        d.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
        d.paDetails = values;
        return set ? mixerSetControlDetails(Obj(), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE)
                   : mixerGetControlDetails(Obj(), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
    }

    HMIXER mixer_ = nullptr;
};

TEST_F(MixerTest, SpeakersVolumeIsSetAndReadPerChannel)
{
    const MIXERLINE line = Speakers();
    EXPECT_EQ(line.cChannels, zvmixer::kKeptChannels);
    EXPECT_EQ(line.cControls, 1u);
    const MIXERCONTROL control = Volume(line);
    EXPECT_EQ(control.dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
    EXPECT_EQ(control.Bounds.dwMinimum, 0u);
    EXPECT_EQ(control.Bounds.dwMaximum, 65535u);

    // The two channels get different values, so swapped or merged channels would show when they
    // are read back.
    MIXERCONTROLDETAILS_UNSIGNED set[2] = {{32767}, {100}};
    ASSERT_EQ(Details(control.dwControlID, 2, set, true), MMSYSERR_NOERROR);
    MIXERCONTROLDETAILS_UNSIGNED got[2] = {};
    ASSERT_EQ(Details(control.dwControlID, 2, got, false), MMSYSERR_NOERROR);
    EXPECT_EQ(got[0].dwValue, 32767u);
    EXPECT_EQ(got[1].dwValue, 100u);

    // The level belongs to the system, not to one opening.
    HMIXER other = nullptr;
    ASSERT_EQ(mixerOpen(&other, 0, 0, 0, 0), MMSYSERR_NOERROR);
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = control.dwControlID;
    // One channel is asked for on a line that was just set with two, and the answer is the first
    // channel's value, 32767.
    d.cChannels = 1;
    d.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
    MIXERCONTROLDETAILS_UNSIGNED one{};
    d.paDetails = &one;
    // The value query flag is zero, so leaving it out asks for the same thing as Details does.
    EXPECT_EQ(mixerGetControlDetails(reinterpret_cast<HMIXEROBJ>(other), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    EXPECT_EQ(one.dwValue, 32767u);
    mixerClose(other);

    // Values above the range are the maximum.
    MIXERCONTROLDETAILS_UNSIGNED loud[1] = {{700000}};
    ASSERT_EQ(Details(control.dwControlID, 1, loud, true), MMSYSERR_NOERROR);
    // The last read left 32767 in this entry, so 65535 can only come from the new read: 700000 was
    // accepted and limited, not refused.
    ASSERT_EQ(Details(control.dwControlID, 1, got, false), MMSYSERR_NOERROR);
    EXPECT_EQ(got[0].dwValue, 65535u);
}

TEST_F(MixerTest, RefusesWhatItDoesNotOffer)
{
    HMIXER none = nullptr;
    EXPECT_EQ(mixerOpen(&none, 1, 0, 0, 0), MMSYSERR_BADDEVICEID);
    // A failed open must not leave a handle behind.
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(mixerOpen(nullptr, 0, 0, 0, 0), MMSYSERR_INVALPARAM);

    MIXERLINE line{};
    line.cbStruct = sizeof(line);
    // A destination type other than the speakers, which the kept mixer does not offer.
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_FIRST + 1;
    EXPECT_EQ(mixerGetLineInfo(Obj(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
              MIXERR_INVALLINE);
    // The valid type is put back so that the null handle is the only thing wrong; the next case in
    // turn goes back to a good handle and spoils only the structure size.
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    EXPECT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
              MMSYSERR_INVALHANDLE);
    line.cbStruct = 4;
    EXPECT_EQ(mixerGetLineInfo(Obj(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
              MMSYSERR_INVALPARAM);

    const MIXERCONTROL control = Volume(Speakers());
    // Three entries, so even the refused request for three channels points at real storage.
    MIXERCONTROLDETAILS_UNSIGNED values[3] = {};
    // More channels than the line has, none, or another control.
    EXPECT_EQ(Details(control.dwControlID, 3, values, true), MMSYSERR_INVALPARAM);
    EXPECT_EQ(Details(control.dwControlID, 0, values, true), MMSYSERR_INVALPARAM);
    EXPECT_EQ(Details(control.dwControlID + 7, 1, values, true), MIXERR_INVALCONTROL);
}

}  // namespace test_platform_media_mixer
