// The publishing tool's program: its one application object and the entry.
#include <cstdio>
#include <vector>

#include "platform/ui/application.h"
#include "publisher/PubrelayCommandLineInfo.h"
#include "publisher/PubrelayApp.h"

// Built during static initialisation, before main looks at an argument, so its constructor runs
// even when only the help text is wanted.
CPubrelayApp theApp;

namespace {

const char kUsage[] =
    "usage: Pubrelay [/host HOST] [/port PORT] [/user USER] [/passwd PASSWORD]\n"
    "                [/rdir REMOTE-DIRECTORY] [/lfile WORK-FILE-OR-DIRECTORY]\n"
    "Uploads a work with its materials (or a file, or a folder) and its web page to an\n"
    "FTP server, in a dialog whose fields the arguments preset (\"-key\" works as \"/key\";\n"
    "an argument that begins with \"/\" or \"-\" is a key, so a value that begins with \"/\"\n"
    "is written with it doubled: /lfile //home/me/a.xzv, /rdir //pub). Arguments are UTF-8.\n"
    "What it cannot read (an unknown key, a key without a value, an argument no key takes,\n"
    "one that is not UTF-8), the window names when it opens.\n"
    "Its settings are kept in ftp.ini and its log in UpLoad.log, both in the current\n"
    "folder. It needs a display (DISPLAY or WAYLAND_DISPLAY).\n"
    "  --help, -h, /?  this text\n";

}  // namespace

int main(int argc, char** argv)
{
    // Help is answered before the display check, so the text still prints, with status 0, on a
    // machine that has no display.
    if (zvui::AsksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!zvui::RequireDisplay("Pubrelay")) return 1;
    // The vector lives until AfxWinMain returns, so the array handed over stays valid throughout.
    // argc is passed on unchanged, so the list must hold at least that many entries.
    std::vector<char*> args = TakeArgumentsHidingPassword(argc, argv);
    return AfxWinMain(argc, args.data());
}
