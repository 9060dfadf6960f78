// The compound-file binary format: header and directory entry layouts, sector markers
// and the order of element names.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/win/guid.h"
#include "platform/win/systime.h"

namespace cfb {

constexpr uint32_t MAXREGSECT = 0xFFFFFFFAu;
constexpr uint32_t DIFSECT = 0xFFFFFFFCu;
constexpr uint32_t FATSECT = 0xFFFFFFFDu;
constexpr uint32_t ENDOFCHAIN = 0xFFFFFFFEu;
constexpr uint32_t FREESECT = 0xFFFFFFFFu;
constexpr uint32_t NOSTREAM = 0xFFFFFFFFu;

constexpr uint32_t kHeaderSize = 512;
constexpr uint32_t kHeaderDifatCount = 109;
constexpr uint32_t kDirEntrySize = 128;
constexpr uint32_t kMiniSectorShift = 6;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr size_t kMaxNameLength = 31;  // UTF-16 units, without the terminator

enum EntryType : uint8_t { kTypeUnused = 0, kTypeStorage = 1, kTypeStream = 2, kTypeRoot = 5 };
enum EntryColor : uint8_t { kRed = 0, kBlack = 1 };

extern const uint8_t kSignature[8];

struct Header {
    uint16_t minorVersion = 0x3E;
    uint16_t majorVersion = 3;
    uint16_t sectorShift = 9;
    uint16_t miniSectorShift = kMiniSectorShift;
    uint32_t numDirSectors = 0;  // version 4 only
    uint32_t numFatSectors = 0;
    uint32_t firstDirSector = ENDOFCHAIN;
    uint32_t transactionSignature = 0;
    uint32_t miniStreamCutoff = kMiniStreamCutoff;
    uint32_t firstMiniFatSector = ENDOFCHAIN;
    uint32_t numMiniFatSectors = 0;
    uint32_t firstDifatSector = ENDOFCHAIN;
    uint32_t numDifatSectors = 0;
    uint32_t difat[kHeaderDifatCount];

    Header();
};

// Decoding checks only the signature; the caller validates the fields.
bool DecodeHeader(const uint8_t* p, Header& h);
void EncodeHeader(const Header& h, uint8_t* p);

// An element's name, or its key: at most kMaxNameLength UTF-16 units, held in place (and
// terminated) so that neither entries nor nodes allocate for their names.
class EntryName {
public:
    EntryName() = default;
    // Units past kMaxNameLength are cut (names are checked for length before they get here).
    EntryName(std::u16string_view s) { Assign(s.data(), s.size()); }
    EntryName(const std::u16string& s) { Assign(s.data(), s.size()); }
    EntryName(const char16_t* s) : EntryName(std::u16string_view(s)) {}

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char16_t* data() const { return units_; }
    const char16_t* c_str() const { return units_; }
    char16_t operator[](size_t i) const { return units_[i]; }
    char16_t* begin() { return units_; }
    char16_t* end() { return units_ + size_; }
    operator std::u16string_view() const { return {units_, size_}; }
    std::u16string str() const { return std::u16string(units_, size_); }
    // n units, zeros, for the caller to fill.
    char16_t* Reset(size_t n)
    {
        std::memset(units_, 0, sizeof units_);
        return Grow(n);
    }
    // The same for a name that is empty (its units still zeros).
    char16_t* Grow(size_t n)
    {
        size_ = static_cast<uint8_t>(n > kMaxNameLength ? kMaxNameLength : n);
        return units_;
    }

    friend bool operator==(const EntryName& a, const EntryName& b)
    {
        return a.size_ == b.size_ && std::memcmp(a.units_, b.units_, a.size_ * sizeof(char16_t)) == 0;
    }
    friend bool operator!=(const EntryName& a, const EntryName& b) { return !(a == b); }

private:
    void Assign(const char16_t* s, size_t n)
    {
        char16_t* units = Reset(n);
        std::memcpy(units, s, size_ * sizeof(char16_t));
    }

    char16_t units_[kMaxNameLength + 1] = {};
    uint8_t size_ = 0;
};

struct DirEntry {
    EntryName name;
    EntryName key;  // upper-cased name, for ordering
    uint8_t type = kTypeUnused;
    uint8_t color = kBlack;
    uint32_t left = NOSTREAM;
    uint32_t right = NOSTREAM;
    uint32_t child = NOSTREAM;
    GUID clsid{};
    uint32_t stateBits = 0;
    FILETIME ctime{};
    FILETIME mtime{};
    uint32_t start = 0;
    uint64_t size = 0;
};

// Where an entry holds its left sibling and its first child.
constexpr size_t kDirLeftAt = 68;
constexpr size_t kDirChildAt = 76;

// False when the stored name length is not a terminated name of 1 to 31 characters. The
// key is left to the caller.
bool DecodeDirEntry(const uint8_t* p, DirEntry& e);
// The two halves of it: everything but the name, and the name (into an empty name when false).
void DecodeDirFields(const uint8_t* p, DirEntry& e);
bool DecodeDirName(const uint8_t* p, EntryName& name);
// The name and its key (NameKey) at once, into two names that are still empty; false (both
// left empty) as DecodeDirName.
bool DecodeDirNameAndKey(const uint8_t* p, EntryName& name, EntryName& key);
void EncodeDirEntry(const DirEntry& e, uint8_t* p);

// Names are ordered shorter first, then by their upper-cased UTF-16 units.
char16_t UpcaseChar(char16_t c);
std::u16string NameKey(const std::u16string& name);
std::u16string NameKey(std::u16string&& name);  // upper-cased in place
EntryName NameKey(const EntryName& name);
void MakeKey(const EntryName& name, EntryName& key);  // NameKey into key
int CompareKeys(std::u16string_view a, std::u16string_view b);

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put64(uint8_t* p, uint64_t v)
{
    Put32(p, static_cast<uint32_t>(v));
    Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace cfb
