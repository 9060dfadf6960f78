// A strict, separate reading of a compound file, for checking what our writer produced:
// every sector accounted for exactly once, exact chains, table markers, unused entries
// cleared and each storage's children a valid red-black tree in the format's name order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace stgtest {

// Filled in as the check proceeds and returned as it stands at the first failure, so with a
// non-empty error the later fields may be empty or partial. The FAT is loaded first because each
// chain is followed through it; the directory comes next, then the sibling trees, then the stream
// chains that the reached entries name.
struct CheckedFile {
    std::string error;  // empty when the file passed
    uint32_t sectorSize = 0;
    uint32_t sectors = 0;
    std::vector<uint32_t> fat;
    struct Entry {
        std::u16string name;
        int type = 0, color = 0;
        uint32_t left = 0, right = 0, child = 0, start = 0;
        uint64_t size = 0;
    };
    std::vector<Entry> dir;
    std::vector<uint32_t> dirChain;
};

namespace detail {

// Little-endian read. An offset too near the end yields all ones, which matches the free and
// no-sibling markers, instead of reading outside the buffer.
inline uint32_t Le32(const std::vector<uint8_t>& b, size_t off)
{
    if (off + 4 > b.size()) return 0xFFFFFFFFu;
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}

// Upper-cases ASCII and Latin-1 letters only. 0xF7 is the division sign, so it has no case pair
// and stays as it is.
inline char16_t Up(char16_t c)
{
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    return c;
}

// Length decides before any character does, so "Z" sorts ahead of "AA". Only names of equal length
// are compared unit by unit, ignoring case, which makes "abc" and "ABC" equal.
inline int Compare(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i)
        if (Up(a[i]) != Up(b[i])) return Up(a[i]) < Up(b[i]) ? -1 : 1;
    return 0;
}

}  // namespace detail

inline CheckedFile CheckCompoundFile(const std::vector<uint8_t>& b)
{
    using detail::Le32;
    CheckedFile r;
    // FREE and NOS share a value but are used in different places: FREE in allocation tables, NOS
    // in directory links.
    const uint32_t END = 0xFFFFFFFE, FREE = 0xFFFFFFFF, FATS = 0xFFFFFFFD, DIFS = 0xFFFFFFFC, NOS = 0xFFFFFFFF;
    // Keeps only the first message, so a later failure can't hide the original cause. It returns a
    // copy of the result, which lets the outer function write return fail(...).
    auto fail = [&](const std::string& e) {
        if (r.error.empty()) r.error = e;
        return r;
    };
    if (b.size() < 512 || Le32(b, 0) != 0xE011CFD0u) return fail("signature");
    uint16_t major = static_cast<uint16_t>(b[26] | (b[27] << 8));
    uint16_t shift = static_cast<uint16_t>(b[30] | (b[31] << 8));
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return fail("version");
    r.sectorSize = 1u << shift;
    const uint32_t ss = r.sectorSize, per = ss / 4;
    if (b.size() % ss != 0) return fail("file is not whole sectors");
    // The header takes up one whole sector and isn't counted. Sector 0 therefore starts at ss, and
    // with 512-byte sectors sector 2 starts at 1536.
    r.sectors = static_cast<uint32_t>(b.size() / ss - 1);
    auto sec = [&](uint32_t s) { return static_cast<size_t>(s + 1) * ss; };
    std::vector<int> owner(r.sectors, 0);  // 0 free, else who claimed it
    int next = 1;
    // Callers drop the return value and look at r.error instead. A sector that already has an
    // owner is an error, so shared sectors and loops in a chain are both caught here.
    auto claim = [&](uint32_t s, int who) {
        if (s >= r.sectors) return fail("sector out of range");
        if (owner[s]) return fail("sector claimed twice");
        owner[s] = who;
        return r;
    };

    uint32_t numFat = Le32(b, 44);
    std::vector<uint32_t> fatSecs;
    for (uint32_t i = 0; i < 109 && i < numFat; ++i) fatSecs.push_back(Le32(b, 76 + 4 * i));
    // Runs only when the FAT has fewer than 109 sectors; the header slots left over must all be
    // free.
    for (uint32_t i = numFat; i < 109; ++i)
        if (Le32(b, 76 + 4 * i) != FREE) return fail("unused header DIFAT slot not free");
    std::vector<uint32_t> difatSecs;
    uint32_t d = Le32(b, 68);
    // Entered only when the header's 109 slots aren't enough. Each DIFAT sector lists per - 1 FAT
    // sectors and keeps its last word for the next link: with 512-byte sectors, 300 FAT sectors
    // leave 191 to find, which takes two DIFAT sectors at 127 each.
    while (fatSecs.size() < numFat) {
        if (d >= r.sectors || difatSecs.size() > r.sectors) return fail("DIFAT chain");
        difatSecs.push_back(d);
        for (uint32_t j = 0; j + 1 < per && fatSecs.size() < numFat; ++j) fatSecs.push_back(Le32(b, sec(d) + 4 * j));
        d = Le32(b, sec(d) + 4 * (per - 1));
    }
    if (d != END && !(difatSecs.empty() && d == END)) return fail("DIFAT chain not ended");
    if (Le32(b, 72) != difatSecs.size()) return fail("DIFAT count");
    for (uint32_t s : fatSecs) {
        if (s >= r.sectors) return fail("FAT sector out of range");
        for (uint32_t j = 0; j < per; ++j) r.fat.push_back(Le32(b, sec(s) + 4 * j));
    }
    // Makes r.fat[s] valid for every sector in the file, which the chain walk and the final sweep
    // depend on.
    if (r.fat.size() < r.sectors) return fail("FAT shorter than the file");
    for (uint32_t s = r.sectors; s < r.fat.size(); ++s)
        if (r.fat[s] != FREE) return fail("FAT entry past the end not free");
    for (uint32_t s : fatSecs) {
        if (r.fat[s] != FATS) return fail("FAT sector not marked");
        claim(s, next);
    }
    for (uint32_t s : difatSecs) {
        if (r.fat[s] != DIFS) return fail("DIFAT sector not marked");
        claim(s, next);
    }
    if (!r.error.empty()) return r;

    // Claims each sector before its FAT entry is read, so a bad link stops the walk before it can
    // index past the table, and a loop ends at its first repeated sector. A start of END gives an
    // empty chain and succeeds.
    auto chain = [&](uint32_t start, std::vector<uint32_t>& out) {
        out.clear();
        int who = ++next;
        for (uint32_t s = start; s != END; s = r.fat[s]) {
            claim(s, who);
            if (!r.error.empty()) return false;
            out.push_back(s);
        }
        return true;
    };
    if (!chain(Le32(b, 48), r.dirChain)) return r;
    std::vector<uint32_t> miniFatChain;
    if (!chain(Le32(b, 60), miniFatChain)) return r;
    if (Le32(b, 64) != miniFatChain.size()) return fail("mini FAT count");
    // Version 4 records the number of directory sectors in the header; version 3 must leave that
    // field zero.
    if (major == 4 ? Le32(b, 40) != r.dirChain.size() : Le32(b, 40) != 0) return fail("directory sector count");
    std::vector<uint32_t> miniFat;
    for (uint32_t s : miniFatChain)
        for (uint32_t j = 0; j < per; ++j) miniFat.push_back(Le32(b, sec(s) + 4 * j));

    for (uint32_t s : r.dirChain)
        for (uint32_t j = 0; j < ss / 128; ++j) {
            size_t o = sec(s) + 128 * j;
            CheckedFile::Entry e;
            uint16_t len = static_cast<uint16_t>(b[o + 64] | (b[o + 65] << 8));
            // The stored length is in bytes and includes the terminator, so 22 bytes give 10
            // characters. A length of zero gives an empty name.
            for (uint32_t k = 0; k + 1 < len / 2u; ++k) e.name += static_cast<char16_t>(b[o + 2 * k] | (b[o + 2 * k + 1] << 8));
            e.type = b[o + 66];
            e.color = b[o + 67];
            e.left = Le32(b, o + 68);
            e.right = Le32(b, o + 72);
            e.child = Le32(b, o + 76);
            e.start = Le32(b, o + 116);
            e.size = Le32(b, o + 120) | (static_cast<uint64_t>(Le32(b, o + 124)) << 32);
            r.dir.push_back(e);
        }
    if (r.dir.empty() || r.dir[0].type != 5) return fail("root entry");

    std::vector<uint32_t> container;
    const CheckedFile::Entry& root = r.dir[0];
    // The root entry's start and size describe the mini stream, the ordinary chain that holds the
    // 64-byte mini sectors. With no mini stream, the start must be END.
    if (root.size ? !chain(root.start, container) : root.start != END) return fail("mini stream chain");
    if (!r.error.empty()) return r;
    if (container.size() != (root.size + ss - 1) / ss) return fail("mini stream chain length");
    const uint64_t miniCount = root.size / 64;
    if (root.size % 64 || miniCount > miniFat.size()) return fail("mini stream size");
    std::vector<int> miniOwner(miniCount, 0);

    // Red-black trees, and every entry reached once.
    std::vector<int> reached(r.dir.size(), 0);
    reached[0] = 1;
    std::vector<uint32_t> storages{0};
    // Returns the black height of a subtree, or -1 after recording an error. A missing child
    // counts as 1. The bounds lo and hi are exclusive and narrow on the way down, so a name must
    // fit between all its ancestors and duplicates are refused. Marking entries as reached also
    // stops link cycles.
    std::function<int(uint32_t, const std::u16string*, const std::u16string*, int)> rb =
        [&](uint32_t e, const std::u16string* lo, const std::u16string* hi, int parentRed) -> int {
        if (e == NOS) return 1;
        if (e >= r.dir.size() || reached[e]) {
            fail("directory link");
            return -1;
        }
        reached[e] = 1;
        const CheckedFile::Entry& x = r.dir[e];
        if (x.type != 1 && x.type != 2) {
            fail("entry type");
            return -1;
        }
        if ((lo && detail::Compare(x.name, *lo) <= 0) || (hi && detail::Compare(x.name, *hi) >= 0)) {
            fail("sibling order");
            return -1;
        }
        if (x.color == 0 && parentRed) {
            fail("red entry under a red one");
            return -1;
        }
        int l = rb(x.left, lo, &x.name, x.color == 0);
        int rr = rb(x.right, &x.name, hi, x.color == 0);
        if (l < 0 || rr < 0) return -1;
        if (l != rr) {
            fail("black heights differ");
            return -1;
        }
        if (x.type == 1) storages.push_back(e);
        return l + (x.color == 1 ? 1 : 0);
    };
    // The list grows during the loop, because rb appends each storage it meets. Indexing keeps
    // this valid where iterators could be invalidated, and nested storages are handled without
    // recursing from one storage into another.
    for (size_t i = 0; i < storages.size() && r.error.empty(); ++i) {
        uint32_t c = r.dir[storages[i]].child;
        if (c != NOS && c < r.dir.size() && r.dir[c].color != 1) return fail("tree root not black");
        rb(c, nullptr, nullptr, 0);
    }
    if (!r.error.empty()) return r;
    for (size_t e = 0; e < r.dir.size(); ++e) {
        const CheckedFile::Entry& x = r.dir[e];
        if (!reached[e]) {
            if (x.type != 0 || x.left != NOS || x.right != NOS || x.child != NOS || x.size || !x.name.empty())
                return fail("unused entry not cleared");
            continue;
        }
        if (x.type == 1 && (x.size || x.start)) return fail("storage with a size");
        if (x.type != 2) continue;
        std::vector<uint32_t> c;
        if (x.size == 0) {
            if (x.start != END) return fail("empty stream with a chain");
        } else if (x.size < 4096) {
            // Streams under 4096 bytes live in mini sectors and follow the mini FAT. The range
            // test comes before either table is indexed. The length must match exactly: 100 bytes
            // need (100 + 63) / 64 = 2 mini sectors.
            int who = ++next;
            for (uint32_t m = x.start; m != END; m = miniFat[m]) {
                if (m >= miniCount || miniOwner[m]) return fail("mini chain");
                miniOwner[m] = who;
                c.push_back(m);
            }
            if (c.size() != (x.size + 63) / 64) return fail("mini chain length");
        } else {
            if (!chain(x.start, c)) return r;
            // Rounds up to whole sectors, so 5000 bytes at 512 per sector must have a chain of
            // exactly 10.
            if (c.size() != (x.size + ss - 1) / ss) return fail("chain length");
        }
    }
    // Must come after all the chains have been claimed, since only then does a sector without an
    // owner mean that nothing refers to it.
    for (uint32_t s = 0; s < r.sectors; ++s)
        if (!owner[s] && r.fat[s] != FREE) return fail("sector used but unreachable");
    for (uint64_t m = 0; m < miniCount; ++m)
        if (!miniOwner[m] && miniFat[m] != FREE) return fail("mini sector used but unreachable");
    for (uint64_t m = miniCount; m < miniFat.size(); ++m)
        if (miniFat[m] != FREE) return fail("mini FAT entry past the mini stream");
    return r;
}

}  // namespace stgtest
