// The QuickTime movie file reader opens regular files only: a FIFO or a folder named as a
// movie fails at once, for reading and for reading and writing alike.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "platform/media/quicktime.h"
#include "platform/text/codepage.h"

namespace test_platform_media_quicktime {

TEST(QuickTimeFiles, OnlyRegularFilesOpenAndAFifoNeverWaits)
{
    char tmpl[] = "/tmp/zvqtXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = tmpl;
    const std::string fifo = dir + u8"/管道.mov";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    ASSERT_EQ(0, mkdir((dir + u8"/目录.mov").c_str(), 0755));
    std::ofstream(dir + u8"/影片.mov", std::ios::binary) << "not really a movie";
    // Were the FIFO opened for reading, the open would wait for a writer for good; one
    // that shows up after 5 s lets a broken open end, and the test fail.
    std::promise<void> done;
    std::thread watchdog([&, f = done.get_future()] {
        if (f.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
        if (FILE* w = std::fopen(fifo.c_str(), "r+")) std::fclose(w);
    });
    const auto start = std::chrono::steady_clock::now();
    const struct {
        const char* name;
        OSErr result;
    } cases[] = {{u8"/管道.mov", fnfErr}, {u8"/目录.mov", fnfErr}, {u8"/影片.mov", noErr}};
    for (const auto& c : cases) {
        for (signed char permission : {fsRdPerm, fsRdWrPerm}) {
            SCOPED_TRACE(std::string(c.name) + (permission == fsRdPerm ? " read" : " read-write"));
            FSSpec file;
            ASSERT_EQ(noErr, NativePathNameToFSSpec(text::Utf8ToGbk(dir + c.name).c_str(), &file, 0));
            short refNum = 0;
            EXPECT_EQ(c.result, OpenMovieFile(&file, &refNum, permission));
            if (c.result == noErr) {
                EXPECT_EQ(noErr, CloseMovieFile(refNum));
            }
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    done.set_value();
    watchdog.join();
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace test_platform_media_quicktime
