// libFuzzer target: any text read as an FTP listing, in both forms, gives entries with
// names that are safe to use as one path component.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ftp/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const time_t now = 1700000000;
    for (bool mlsd : {false, true}) {
        std::vector<ftp::ListEntry> entries;
        ftp::ParseListing(text, mlsd, now, entries, 1000);
        if (entries.size() > 1000) std::abort();
        for (const ftp::ListEntry& e : entries) {
            if (e.name.empty() || e.name == "." || e.name == "..") std::abort();
            for (unsigned char c : e.name)
                if (c == '/' || c < 0x20 || c == 0x7F) std::abort();
        }
    }
    return 0;
}
