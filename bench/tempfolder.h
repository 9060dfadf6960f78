// A benchmark program's temporary folder, removed when the program ends, also where what
// holds its name is made once and never freed (as a benchmark's shared setting is).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

// A new folder /tmp/PREFIXxxxxxx, or "" where none could be made. Only the process that
// made it removes it: a child forked from it leaves it to its parent.
inline std::string TempFolder(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    struct Made {
        std::string path;
        pid_t owner;
    };
    static auto* made = new std::vector<Made>;
    static const bool registered = std::atexit([] {
        for (const Made& folder : *made) {
            if (folder.owner != getpid()) continue;
            std::error_code ignored;
            std::filesystem::remove_all(folder.path, ignored);
        }
    }) == 0;
    (void)registered;
    made->push_back({pattern, getpid()});
    return pattern;
}

}  // namespace bench
