// libFuzzer target of the whole conversion: the input's first byte picks what the rest is
// (even: an old work, odd: an old material library), a compound file written to a
// folder of its own and converted there as the converter's dialog converts it: its header,
// its pages with their objects and OLE items, and its own library into the new library.
// Damage must end in a conversion error and a report, never a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "converter/Converter.h"
#include "platform/text/codepage.h"
#include "platform/ui/queue.h"
#include "tests/platform/ui/fuzz_message_boxes.h"

namespace {

// Without a window the converter posts its progress to this thread's queue, with texts
// to free.
void DropProgressMessages()
{
    MSG msg;
    while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
        if (msg.message == WM_CONVERT_PROGRESS) std::free(reinterpret_cast<char*>(msg.lParam));
}

const std::string& Folder()
{
    static const std::string folder = [] {
        char dir[] = "/tmp/zv-fuzz-convertXXXXXX";
        return std::string(mkdtemp(dir) ? dir : "/tmp");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20)) return 0;
    static const bool quiet = (fuzzboxes::Quiet(), true);
    (void)quiet;
    const bool library = data[0] & 1;
    const std::string old = Folder() + (library ? u8"/旧素材库.zvb" : u8"/旧作品.zvn");
    FILE* f = std::fopen(old.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    conv::tagConvertParam param;
    param.OldPath = CString(text::Utf8ToGbk(old).c_str());
    param.NewPath = CString(text::Utf8ToGbk(Folder() + (library ? u8"/新素材库.zvb" : u8"/新作品.XZV")).c_str());
    {
        conv::CConverter converter;
        converter.Run(param);
    }
    DropProgressMessages();
    fuzzboxes::Forget();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    return 0;
}
