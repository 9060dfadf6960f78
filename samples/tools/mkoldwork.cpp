// mkoldwork: makes the sample old works at build time with the tests' writer of old works
// and converts them: one page holding an object of every class the converter knows, or
// (with a picture) a page of three pictures kept in the work's own library.
//
//   mkoldwork OLD_WORK NEW_WORK [PICTURE]
//
// The paths are UTF-8; the exit code is the conversion's result (0 success).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <fstream>
#include <sstream>
#include <string>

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

// Three pictures side by side, each an item of the work's own library.
static oldwork::Work LibraryPicturesWork(const std::string& picture)
{
    oldwork::Work work;
    work.projectName = "库中图片";
    work.hasLibrary = true;
    oldwork::Page page;
    page.name = "图片";
    const char* const names[] = {"花一", "花二", "花三"};
    const char* const items[] = {"Image\\花一.png", "Image\\花二.png", "Image\\花三.png"};
    for (int i = 0; i < 3; ++i) {
        work.library.items.push_back({"Image", "", std::string(names[i]) + ".png", 3, 999, picture});
        oldwork::Object o = oldwork::OldObject("CZVDImage", oldwork::ImageBodyOf(2, items[i]));
        o.name = names[i];
        o.location = {20 + 200 * i, 40, 180 + 200 * i, 200};
        page.objects.push_back(o);
    }
    work.pages = {page};
    return work;
}

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: mkoldwork OLD_WORK NEW_WORK [PICTURE]\n");
        return 2;
    }
    try {
        oldwork::Work work;
        if (argc == 4) {
            std::ifstream in(argv[3], std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            if (!in || bytes.str().empty()) throw std::runtime_error(std::string("cannot read ") + argv[3]);
            work = LibraryPicturesWork(bytes.str());
        } else {
            oldwork::Page page;
            page.name = "全部对象";
            page.objects = oldwork::EveryClassObjects();
            work.projectName = "转换示例";
            work.pages = {page};
        }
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
