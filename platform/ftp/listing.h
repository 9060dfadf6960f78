// Directory listings sent by FTP servers (MLSD facts, Unix "ls -l" and DOS-style LIST
// lines), read as untrusted input.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace ftp {

struct ListEntry {
    std::string name;
    char type = '-';       // 'd' directory, '-' file, 'l' link
    int64_t size = -1;     // -1 when the listing does not say
    int64_t mtime = 0;     // seconds since 1970-01-01 UTC, valid when hasTime
    bool hasTime = false;
    bool exactTime = false;  // to the second (MLSD), not the minute or day of a LIST line
};

// One MLSD line; false for the listed directory itself, its parent and lines that do not
// parse.
bool ParseMlsdLine(const std::string& line, ListEntry& entry);

// One LIST line in Unix or DOS form; now (UTC) places dates given without a year.
bool ParseListLine(const std::string& line, time_t now, ListEntry& entry);

// A whole listing; entries named "." or "..", or with a name holding '/' or a control
// character, are left out, and at most maxEntries are kept.
void ParseListing(const std::string& text, bool mlsd, time_t now, std::vector<ListEntry>& out,
                  size_t maxEntries = 100000);

}  // namespace ftp
