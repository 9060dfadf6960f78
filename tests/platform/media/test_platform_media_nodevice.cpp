// Without a sound device (no sound server, no ALSA card), a program that plays sound says
// once that sound is off and prints nothing else; its voices still run, into fake sinks.
// A program of its own: the device is looked for once per process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/media/audioout.h"
#include "platform/media/voice.h"
#include "tests/platform/media/media_fixture.h"

namespace test_platform_media_nodevice {

TEST(NoSoundDeviceTest, SaysOnceThatSoundIsOffAndPlaysIntoFakeSinks)
{
    // Not headless (the real clock, no offscreen platform), and no device anywhere.
    unsetenv("QT_QPA_PLATFORM");
    char dir[] = "/tmp/zvnodeviceXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string alsaConfig = std::string(dir) + "/asound.conf";
    std::ofstream(alsaConfig) << "# no cards, no devices\n";
    setenv("ALSA_CONFIG_PATH", alsaConfig.c_str(), 1);
    setenv("PULSE_SERVER", (std::string("unix:") + dir + "/no-server").c_str(), 1);

    const std::vector<uint8_t> wav = zvtest::MakeSound(zvtest::SoundKind::Wav, 500);
    const std::string log = std::string(dir) + "/stderr";
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* capture = std::fopen(log.c_str(), "w");
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), 2);
    {
        zvmedia::Voice first(wav), second(wav);
        ASSERT_TRUE(first.Prepare());
        ASSERT_TRUE(second.Prepare());
        EXPECT_TRUE(first.Start(0, 1));
        EXPECT_TRUE(second.Start(0, 1));
        EXPECT_TRUE(zvmedia::SyncOutput());
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(capture);

    std::stringstream said;
    said << std::ifstream(log).rdbuf();
    EXPECT_EQ(said.str(), std::string(program_invocation_short_name) + ": no sound device; sound is off\n");
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

}  // namespace test_platform_media_nodevice
