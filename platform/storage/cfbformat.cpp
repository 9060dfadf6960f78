/*
 * Converts the header and the 128-byte directory entries between little-endian bytes and structs,
 * and builds and compares the keys that order element names. The decoders check only the
 * signature, the byte-order mark and the form of a name; other fields pass through as stored for
 * the caller to judge. Keys come from one shared upper-casing object, and CompareKeys does no
 * folding itself, so both of its arguments must already be keys.
 */
#include "platform/storage/cfbformat.h"

#include <locale.h>
#include <wctype.h>

#include <cstring>

namespace cfb {

const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

Header::Header()
{
    // A zero here would name sector 0 as a FAT sector, so empty slots have to start as FREESECT.
    for (uint32_t& d : difat) d = FREESECT;
}

bool DecodeHeader(const uint8_t* p, Header& h)
{
    // On a wrong signature h is left exactly as it was.
    if (std::memcmp(p, kSignature, sizeof kSignature) != 0) return false;
    h.minorVersion = Get16(p + 24);
    h.majorVersion = Get16(p + 26);
    // The byte-order mark is checked by the caller through this field.
    h.sectorShift = Get16(p + 28) == 0xFFFE ? Get16(p + 30) : 0;
    h.miniSectorShift = Get16(p + 32);
    h.numDirSectors = Get32(p + 40);
    h.numFatSectors = Get32(p + 44);
    h.firstDirSector = Get32(p + 48);
    h.transactionSignature = Get32(p + 52);
    h.miniStreamCutoff = Get32(p + 56);
    h.firstMiniFatSector = Get32(p + 60);
    h.numMiniFatSectors = Get32(p + 64);
    h.firstDifatSector = Get32(p + 68);
    h.numDifatSectors = Get32(p + 72);
    for (uint32_t i = 0; i < kHeaderDifatCount; ++i) h.difat[i] = Get32(p + 76 + 4 * i);
    return true;
}

void EncodeHeader(const Header& h, uint8_t* p)
{
    // Bytes that no field covers, 8 to 23 and 34 to 39, go out as zeros. The last DIFAT slot ends
    // the header exactly: 76 + 4 * 109 = 512.
    std::memset(p, 0, kHeaderSize);
    std::memcpy(p, kSignature, sizeof kSignature);
    Put16(p + 24, h.minorVersion);
    Put16(p + 26, h.majorVersion);
    Put16(p + 28, 0xFFFE);
    Put16(p + 30, h.sectorShift);
    Put16(p + 32, h.miniSectorShift);
    Put32(p + 40, h.numDirSectors);
    Put32(p + 44, h.numFatSectors);
    Put32(p + 48, h.firstDirSector);
    Put32(p + 52, h.transactionSignature);
    Put32(p + 56, h.miniStreamCutoff);
    Put32(p + 60, h.firstMiniFatSector);
    Put32(p + 64, h.numMiniFatSectors);
    Put32(p + 68, h.firstDifatSector);
    Put32(p + 72, h.numDifatSectors);
    for (uint32_t i = 0; i < kHeaderDifatCount; ++i) Put32(p + 76 + 4 * i, h.difat[i]);
}

namespace {

// Simple (one-to-one) Unicode upper-casing, as the format asks; the C.UTF-8 tables hold it.
struct Upcaser {
    locale_t loc;
    Upcaser() : loc(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {}
    char16_t operator()(char16_t c) const
    {
        // ASCII never reaches the locale, so such names get the same key even when newlocale
        // failed.
        if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
        // Half a surrogate pair is no character by itself, so characters above U+FFFF keep their
        // case.
        if (c >= 0xD800 && c <= 0xDFFF) return c;
        if (loc) {
            wint_t u = towupper_l(static_cast<wint_t>(c), loc);
            // A key has one unit for each unit of the name, so an upper-case form that needs more
            // is not used.
            return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
        }
        // Without the locale only Latin-1 letters are folded: 0xE9 becomes 0xC9, but 0xF7 is the
        // division sign and stays.
        if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 0x20);
        if (c == 0xFF) return 0x178;
        return c;
    }
};

const Upcaser& TheUpcaser()
{
    static const Upcaser upcaser;
    return upcaser;
}

}  // namespace

static void GetGuid(const uint8_t* p, GUID& g)
{
    g.Data1 = Get32(p);
    g.Data2 = Get16(p + 4);
    g.Data3 = Get16(p + 6);
    std::memcpy(g.Data4, p + 8, 8);
}

static void PutGuid(uint8_t* p, const GUID& g)
{
    Put32(p, g.Data1);
    Put16(p + 4, g.Data2);
    Put16(p + 6, g.Data3);
    std::memcpy(p + 8, g.Data4, 8);
}

void DecodeDirFields(const uint8_t* p, DirEntry& e)
{
    e.type = p[66];
    e.color = p[67];
    e.left = Get32(p + 68);
    e.right = Get32(p + 72);
    e.child = Get32(p + 76);
    GetGuid(p + 80, e.clsid);
    e.stateBits = Get32(p + 96);
    e.ctime.dwLowDateTime = Get32(p + 100);
    e.ctime.dwHighDateTime = Get32(p + 104);
    e.mtime.dwLowDateTime = Get32(p + 108);
    e.mtime.dwHighDateTime = Get32(p + 112);
    e.start = Get32(p + 116);
    e.size = Get64(p + 120);
}

bool DecodeDirName(const uint8_t* p, EntryName& out)
{
    const uint16_t nameBytes = Get16(p + 64);
    const size_t n = nameBytes / 2 - 1;
    // The stored length counts bytes with the terminator: "Ab" has 6, so n is 2 and the zero must
    // be at byte 4. For a length of 0 or 1, n wraps to a huge value, so the range tests have to
    // come before the read at 2 * n.
    if (nameBytes < 4 || nameBytes > 64 || (nameBytes & 1) || Get16(p + 2 * n) != 0) {
        out.Reset(0);
        return false;
    }
    char16_t* name = out.Reset(n);
    for (size_t i = 0; i < n; ++i) {
        name[i] = static_cast<char16_t>(Get16(p + 2 * i));
        if (name[i] == 0) {
            out.Reset(0);
            return false;
        }
    }
    return true;
}

bool DecodeDirNameAndKey(const uint8_t* p, EntryName& name, EntryName& key)
{
    const uint16_t nameBytes = Get16(p + 64);
    const size_t n = nameBytes / 2 - 1;
    if (nameBytes < 4 || nameBytes > 64 || (nameBytes & 1) || Get16(p + 2 * n) != 0) return false;
    const Upcaser& up = TheUpcaser();
    // Grow does not clear old units, which is why both names must come in empty.
    char16_t* units = name.Grow(n);
    char16_t* keyUnits = key.Grow(n);
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = static_cast<char16_t>(Get16(p + 2 * i));
        if (c == 0) {
            // Units before the embedded zero are already stored, so both names are wiped to keep
            // the promise that they are empty on failure.
            name.Reset(0);
            key.Reset(0);
            return false;
        }
        units[i] = c;
        keyUnits[i] = up(c);
    }
    return true;
}

bool DecodeDirEntry(const uint8_t* p, DirEntry& e)
{
    DecodeDirFields(p, e);
    return DecodeDirName(p, e.name);
}

void EncodeDirEntry(const DirEntry& e, uint8_t* p)
{
    std::memset(p, 0, kDirEntrySize);
    // A name of 4 units is stored with length 10, terminator included. An empty name gets length
    // 0, which DecodeDirName refuses.
    size_t n = e.name.size() > kMaxNameLength ? kMaxNameLength : e.name.size();
    for (size_t i = 0; i < n; ++i) Put16(p + 2 * i, static_cast<uint16_t>(e.name[i]));
    Put16(p + 64, static_cast<uint16_t>(n ? 2 * (n + 1) : 0));
    p[66] = e.type;
    p[67] = e.color;
    Put32(p + 68, e.left);
    Put32(p + 72, e.right);
    Put32(p + 76, e.child);
    PutGuid(p + 80, e.clsid);
    Put32(p + 96, e.stateBits);
    Put32(p + 100, e.ctime.dwLowDateTime);
    Put32(p + 104, e.ctime.dwHighDateTime);
    Put32(p + 108, e.mtime.dwLowDateTime);
    Put32(p + 112, e.mtime.dwHighDateTime);
    Put32(p + 116, e.start);
    Put64(p + 120, e.size);
}


char16_t UpcaseChar(char16_t c) { return TheUpcaser()(c); }

// The temporary copy selects the overload below; passing name itself would call this function
// again without end.
std::u16string NameKey(const std::u16string& name) { return NameKey(std::u16string(name)); }

std::u16string NameKey(std::u16string&& name)
{
    const Upcaser& up = TheUpcaser();
    for (char16_t& c : name) c = up(c);
    return std::move(name);
}

EntryName NameKey(const EntryName& name)
{
    EntryName key;
    MakeKey(name, key);
    return key;
}

void MakeKey(const EntryName& name, EntryName& key)
{
    const Upcaser& up = TheUpcaser();
    // Reset clears key before name is read, so the two must be different objects.
    char16_t* out = key.Reset(name.size());
    for (size_t i = 0; i < name.size(); ++i) out[i] = up(name[i]);
}

int CompareKeys(std::u16string_view a, std::u16string_view b)
{
    // Length decides first, so "Z" sorts before "AA"; the units count only between keys of equal
    // length.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace cfb
