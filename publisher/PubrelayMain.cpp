// The publishing tool's program: its one application object and the entry.
#include <cstdio>
#include <vector>

#include "platform/ui/application.h"
#include "publisher/PubrelayCommandLineInfo.h"
#include "publisher/PubrelayApp.h"

CPubrelayApp theApp;

namespace {

const char kUsage[] =
    "usage: Pubrelay [/host HOST] [/port PORT] [/user USER] [/passwd PASSWORD]\n"
    "                [/rdir REMOTE-DIRECTORY] [/lfile WORK-FILE-OR-DIRECTORY]\n"
    "Uploads a work with its materials (or a file, or a folder) and its web page to an\n"
    "FTP server, in a dialog whose fields the arguments preset (\"-key\" works as \"/key\";\n"
    "a value may begin with \"/\", /lfile /home/me/a.xzv, unless it is one of the keys,\n"
    "which is written with the slash doubled: /rdir //host). What it cannot read, it says.\n"
    "Its settings are kept in ftp.ini and its log in UpLoad.log, both in the current\n"
    "folder. It needs a display (DISPLAY or WAYLAND_DISPLAY).\n"
    "  --help, -h, /?  this text\n";

}  // namespace

int main(int argc, char** argv)
{
    if (zvui::AsksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!zvui::RequireDisplay("Pubrelay")) return 1;
    std::vector<char*> args = TakeArgumentsHidingPassword(argc, argv);
    return AfxWinMain(argc, args.data());
}
