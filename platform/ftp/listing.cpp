#include "platform/ftp/listing.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace ftp {
namespace {

bool AllDigits(const std::string& s)
{
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Decimal digits to a non-negative 64-bit value; false on overflow or other characters.
bool ToInt64(const std::string& s, int64_t& out)
{
    if (!AllDigits(s) || s.size() > 18) return false;
    out = std::strtoll(s.c_str(), nullptr, 10);
    return true;
}

int MonthIndex(const std::string& s)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() != 3) return -1;
    for (int i = 0; i < 12; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[0])) == kMonths[i][0] &&
            std::tolower(static_cast<unsigned char>(s[1])) == kMonths[i][1] &&
            std::tolower(static_cast<unsigned char>(s[2])) == kMonths[i][2]) {
            return i;
        }
    }
    return -1;
}

bool MakeUtc(int year, int month0, int day, int hour, int minute, int second, int64_t& out)
{
    if (year < 1970 || year > 9999 || month0 < 0 || month0 > 11 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60) {
        return false;
    }
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_year = year - 1900;
    t.tm_mon = month0;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    out = static_cast<int64_t>(timegm(&t));
    return true;
}

struct Token {
    std::string text;
    size_t end;  // offset just after the token in the line
};

std::vector<Token> Tokens(const std::string& line, size_t maxTokens)
{
    std::vector<Token> out;
    size_t i = 0;
    while (i < line.size() && out.size() < maxTokens) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        out.push_back({line.substr(start, i - start), i});
    }
    return out;
}

bool ParseUnixLine(const std::string& line, time_t now, ListEntry& entry)
{
    if (line.size() < 10) return false;
    char kind = line[0];
    if (std::strchr("-dlbcps", kind) == nullptr) return false;
    std::vector<Token> tok = Tokens(line, 12);
    // Find "<size> <month> <day> <hh:mm or year>": owner and group columns vary.
    for (size_t i = 2; i + 2 < tok.size(); ++i) {
        int month = MonthIndex(tok[i].text);
        if (month < 0 || !AllDigits(tok[i - 1].text) || !AllDigits(tok[i + 1].text)) continue;
        const std::string& when = tok[i + 2].text;
        int day = std::atoi(tok[i + 1].text.c_str());
        size_t nameStart = tok[i + 2].end + 1;
        if (nameStart >= line.size()) return false;
        std::string name = line.substr(nameStart);
        if (kind == 'l') {
            size_t arrow = name.find(" -> ");
            if (arrow != std::string::npos) name.erase(arrow);
        }
        int64_t size = -1;
        if (!ToInt64(tok[i - 1].text, size)) size = -1;

        int64_t mtime = 0;
        bool hasTime = false;
        if (when.size() == 5 && when[2] == ':' && std::isdigit(static_cast<unsigned char>(when[0]))) {
            int hour = std::atoi(when.substr(0, 2).c_str());
            int minute = std::atoi(when.substr(3, 2).c_str());
            struct tm nowTm;
            gmtime_r(&now, &nowTm);
            int year = nowTm.tm_year + 1900;
            hasTime = MakeUtc(year, month, day, hour, minute, 0, mtime);
            // Without a year the date lies within the last twelve months.
            if (hasTime && mtime > static_cast<int64_t>(now) + 86400) {
                hasTime = MakeUtc(year - 1, month, day, hour, minute, 0, mtime);
            }
        } else if (when.size() == 4 && AllDigits(when)) {
            hasTime = MakeUtc(std::atoi(when.c_str()), month, day, 0, 0, 0, mtime);
        }
        entry = ListEntry();
        entry.name = name;
        entry.type = kind == 'd' ? 'd' : (kind == 'l' ? 'l' : '-');
        entry.size = size;
        entry.mtime = hasTime ? mtime : 0;
        entry.hasTime = hasTime;
        entry.exactTime = false;
        return true;
    }
    return false;
}

// "12-14-23  05:45PM       <DIR>          name" or "... 1234 name".
bool ParseDosLine(const std::string& line, ListEntry& entry)
{
    std::vector<Token> tok = Tokens(line, 3);
    if (tok.size() < 3) return false;
    const std::string& date = tok[0].text;
    const std::string& time = tok[1].text;
    if (!(date.size() == 8 || date.size() == 10) || date[2] != '-' || date[5] != '-') return false;
    if (time.size() != 7 || time[2] != ':') return false;
    int month = std::atoi(date.substr(0, 2).c_str());
    int day = std::atoi(date.substr(3, 2).c_str());
    int year = std::atoi(date.substr(6).c_str());
    if (date.size() == 8) year += year < 70 ? 2000 : 1900;
    int hour = std::atoi(time.substr(0, 2).c_str());
    int minute = std::atoi(time.substr(3, 2).c_str());
    std::string ampm = time.substr(5);
    if (ampm == "PM" || ampm == "pm") {
        if (hour < 12) hour += 12;
    } else if (ampm == "AM" || ampm == "am") {
        if (hour == 12) hour = 0;
    } else {
        return false;
    }
    size_t i = tok[2].end;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return false;
    entry = ListEntry();
    entry.name = line.substr(i);
    if (tok[2].text == "<DIR>") {
        entry.type = 'd';
        entry.size = -1;
    } else {
        int64_t size = -1;
        if (!ToInt64(tok[2].text, size)) return false;
        entry.type = '-';
        entry.size = size;
    }
    entry.hasTime = MakeUtc(year, month - 1, day, hour, minute, 0, entry.mtime);
    if (!entry.hasTime) entry.mtime = 0;
    return true;
}

bool IsAcceptableName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/') return false;
    }
    return true;
}

}  // namespace

bool ParseMlsdLine(const std::string& line, ListEntry& entry)
{
    size_t space = line.find(' ');
    if (space == std::string::npos || space + 1 >= line.size()) return false;
    std::string facts = line.substr(0, space);
    entry = ListEntry();
    entry.name = line.substr(space + 1);
    entry.type = '-';
    size_t i = 0;
    while (i < facts.size()) {
        size_t semi = facts.find(';', i);
        if (semi == std::string::npos) semi = facts.size();
        std::string fact = facts.substr(i, semi - i);
        i = semi + 1;
        size_t eq = fact.find('=');
        if (eq == std::string::npos) continue;
        std::string key = fact.substr(0, eq);
        std::string value = fact.substr(eq + 1);
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string lower = value;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A symbolic link's type fact reads "type=OS.unix=slink:<target>".
        if (key == "type") {
            if (lower == "cdir" || lower == "pdir") return false;
            if (lower == "dir") {
                entry.type = 'd';
            } else if (lower == "file") {
                entry.type = '-';
            } else if (lower.compare(0, 12, "os.unix=slin") == 0 || lower == "os.unix=symlink") {
                entry.type = 'l';
            }
        } else if (key == "size" || key == "sizd") {
            int64_t size;
            if (ToInt64(value, size)) entry.size = size;
        } else if (key == "modify") {
            if (value.size() >= 14 && AllDigits(value.substr(0, 14))) {
                int64_t t;
                if (MakeUtc(std::atoi(value.substr(0, 4).c_str()), std::atoi(value.substr(4, 2).c_str()) - 1,
                            std::atoi(value.substr(6, 2).c_str()), std::atoi(value.substr(8, 2).c_str()),
                            std::atoi(value.substr(10, 2).c_str()), std::atoi(value.substr(12, 2).c_str()), t)) {
                    entry.mtime = t;
                    entry.hasTime = true;
                    entry.exactTime = true;
                }
            }
        }
    }
    return true;
}

bool ParseListLine(const std::string& line, time_t now, ListEntry& entry)
{
    return ParseUnixLine(line, now, entry) || ParseDosLine(line, entry);
}

void ParseListing(const std::string& text, bool mlsd, time_t now, std::vector<ListEntry>& out, size_t maxEntries)
{
    size_t i = 0;
    while (i < text.size() && out.size() < maxEntries) {
        size_t end = text.find('\n', i);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(i, end - i);
        i = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        ListEntry entry;
        bool ok = mlsd ? ParseMlsdLine(line, entry) : ParseListLine(line, now, entry);
        if (ok && IsAcceptableName(entry.name)) out.push_back(entry);
    }
}

}  // namespace ftp
