// The converter's program: its one application object and the entry.
#include <cstdio>

#include "converter/ZvdConvertApp.h"
#include "platform/ui/application.h"

conv::CZvdConvertApp theApp;

namespace {

const char kUsage[] =
    "usage: ZvdConvert\n"
    "Converts an old work (.zvn) or an old material library (.zvb) to the XML work format\n"
    "(.XZV) and a new material library, in a dialog: name the old file and the new one,\n"
    "choose what to convert and press the convert button; once the job is done, the\n"
    "report button opens its report below.\n"
    "It takes no arguments and needs a display (DISPLAY or WAYLAND_DISPLAY).\n"
    "  --help, -h, /?  this text\n";

}  // namespace

int main(int argc, char** argv)
{
    if (zvui::AsksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!zvui::RequireDisplay("ZvdConvert")) return 1;
    return AfxWinMain(argc, argv);
}
