/*
 * Gives each converter test a fresh folder, runs a conversion on the calling thread and then
 * empties that thread's message queue into progress_ and done_. Names are written in UTF-8: the
 * job receives them in GBK, while files are read back through the UTF-8 disk path. A separate
 * guard switches the thread's file access to an unprivileged user for its lifetime.
 */
#include "converter_fixture.h"

#include <sys/fsuid.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text/codepage.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/queue.h"

AsOrdinaryUser::AsOrdinaryUser(const std::string& dir)
{
    // The test folder lies in a private temporary folder the user must pass through.
    chmod(dir.substr(0, dir.rfind('/')).c_str(), 0755);
    chmod(dir.c_str(), 0777);
    // Only the calling thread's file access changes; leaving user 0 also drops the capabilities
    // that let root pass permission checks.
    setfsgid(65534);
    setfsuid(65534);
}

AsOrdinaryUser::~AsOrdinaryUser()
{
    // Sets 0 rather than a saved id, so the guard belongs on a thread that began as root.
    setfsuid(0);
    setfsgid(0);
}

void ConverterTest::SetUp()
{
    char tmpl[] = "/tmp/zvconvXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = std::string(tmpl) + u8"/旧课件 目录";
    ASSERT_EQ(mkdir(dir_.c_str(), 0777), 0);
    zvui::TakeMessageBoxLog();
}

void ConverterTest::TearDown()
{
    std::error_code ec;
    // dir_ lies one level below the folder mkdtemp made, so its parent is removed.
    std::filesystem::remove_all(std::filesystem::path(dir_).parent_path(), ec);
}

CString ConverterTest::Gbk(const std::string& utf8Name) const { return CString(text::Utf8ToGbk(Disk(utf8Name))); }

std::string ConverterTest::ReadFile(const std::string& diskPath)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(diskPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ConverterTest::Exists(const std::string& diskPath)
{
    struct stat st {};
    return stat(diskPath.c_str(), &st) == 0;
}

int ConverterTest::Run(const std::string& oldName, const std::string& newName, int work, int library, HANDLE stop)
{
    conv::tagConvertParam param;
    param.OldPath = Gbk(oldName);
    param.NewPath = Gbk(newName);
    param.ConvertWork = work;
    param.ConvertLibrary = library;
    param.StopEvent = stop;
    int result = -1;
    {
        conv::CConverter converter;
        result = converter.Run(param);
    }
    MSG msg;
    // The job's messages are drained after the converter is destroyed; -1 selects those posted to
    // the thread, not to a window.
    while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) {
        if (msg.message == WM_CONVERT_PROGRESS) {
            char* text = reinterpret_cast<char*>(msg.lParam);
            progress_.push_back({static_cast<int>(msg.wParam), text ? text : ""});
            // The receiver owns the text, so it is copied above before being freed.
            std::free(text);
        } else if (msg.message == WM_CONVERT_DONE) {
            done_ = static_cast<int>(msg.wParam);
            ++doneCount_;
        }
    }
    return result;
}

std::string ConverterTest::Report(const std::string& newNameWithoutExt) const
{
    return ReadFile(Disk(newNameWithoutExt + "_report.log"));
}
