// mkoldwork: makes the sample old work at build time with the tests' writer of old works
// (one page holding an object of every class the converter knows) and converts it.
//
//   mkoldwork OLD_WORK NEW_WORK
//
// Both paths are UTF-8; the exit code is the conversion's result (0 success).
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "converter/Converter.h"
#include "platform/text/codepage.h"
#include "platform/ui/queue.h"
#include "tests/converter/old_objects.h"

// Without a window the converter posts its progress to this thread's queue; the texts
// those messages carry are freed here.
static void DropProgressMessages()
{
    MSG msg;
    while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
        if (msg.message == WM_CONVERT_PROGRESS) std::free(reinterpret_cast<char*>(msg.lParam));
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkoldwork OLD_WORK NEW_WORK\n");
        return 2;
    }
    try {
        oldwork::Page page;
        page.name = "全部对象";
        page.objects = oldwork::EveryClassObjects();
        oldwork::Work work;
        work.projectName = "转换示例";
        work.pages = {page};
        oldwork::WriteWork(argv[1], work);

        conv::tagConvertParam param;
        param.OldPath = CString(text::Utf8ToGbk(argv[1]).c_str());
        param.NewPath = CString(text::Utf8ToGbk(argv[2]).c_str());
        conv::CConverter converter;
        int result = converter.Run(param);
        DropProgressMessages();
        if (result != 0) std::fprintf(stderr, "mkoldwork: the conversion ended with %d\n", result);
        return result;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkoldwork: %s\n", e.what());
        return 1;
    }
}
