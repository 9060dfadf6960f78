#include "platform/script/pattern.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "platform/script/budget.h"

namespace luacompat {
namespace {

constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
constexpr int kMaxCaptures = LUA_MAXCAPTURES;
constexpr ptrdiff_t kCaptureOpen = -1;
constexpr ptrdiff_t kCapturePosition = -2;
// Steps are handed to the budget in batches: one call per step would cost more than the step.
constexpr long long kStepBatch = 512;

// The pattern matcher recurses once for each repeated item and capture: a pattern with
// many of them runs the thread out of stack. More than a script needs are refused.
constexpr int kPatternDepth = 200;

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// One match of a pattern against a subject. The pattern ends at its first zero byte, as
// Lua 5.1's does; the subject is read up to its length.
class Matcher {
public:
    Matcher(lua_State* L, const char* subject, size_t length) : L_(L), begin_(subject), end_(subject + length) {}

    // Where a match of p starting at s ends, or null; captures are reset first.
    const char* Run(const char* s, const char* p)
    {
        level_ = 0;
        return Match(s, p);
    }
    // Pushes the captures (the whole match s..e when the pattern has none and s is given);
    // how many.
    int PushCaptures(const char* s, const char* e)
    {
        const int n = level_ == 0 && s ? 1 : level_;
        luaL_checkstack(L_, n, "too many captures");
        for (int i = 0; i < n; ++i) PushCapture(i, s, e);
        return n;
    }
    void PushCapture(int i, const char* s, const char* e)
    {
        if (i >= level_) {
            if (i != 0) luaL_error(L_, "invalid capture index");
            lua_pushlstring(L_, s, static_cast<size_t>(e - s));
            return;
        }
        const ptrdiff_t len = capture_[i].len;
        if (len == kCaptureOpen) luaL_error(L_, "unfinished capture");
        if (len == kCapturePosition)
            lua_pushinteger(L_, static_cast<lua_Integer>(capture_[i].init - begin_ + 1));
        else
            lua_pushlstring(L_, capture_[i].init, static_cast<size_t>(len));
    }
    // Charges n steps, raising the budget's stop when the run is over its bound; Flush
    // charges what is left of the batch.
    void Step(long long n = 1)
    {
        steps_ += n;
        if (steps_ >= kStepBatch) Flush();
    }
    void Flush()
    {
        const long long n = steps_;
        steps_ = 0;
        if (n > 0) ChargeRun(L_, n);
    }
    const char* Begin() const { return begin_; }
    const char* End() const { return end_; }

private:
    struct Capture {
        const char* init;
        ptrdiff_t len;
    };

    // The end of the single-character class at p.
    const char* ClassEnd(const char* p)
    {
        switch (*p++) {
        case kEscape:
            if (*p == '\0') luaL_error(L_, "malformed pattern (ends with '%%')");
            return p + 1;
        case '[':
            if (*p == '^') ++p;
            do {
                if (*p == '\0') luaL_error(L_, "malformed pattern (missing ']')");
                if (*p++ == kEscape && *p != '\0') ++p;
            } while (*p != ']');
            return p + 1;
        default:
            return p;
        }
    }

    static bool InClass(int c, int cl)
    {
        bool in;
        switch (std::tolower(cl)) {
        case 'a': in = std::isalpha(c); break;
        case 'c': in = std::iscntrl(c); break;
        case 'd': in = std::isdigit(c); break;
        case 'l': in = std::islower(c); break;
        case 'p': in = std::ispunct(c); break;
        case 's': in = std::isspace(c); break;
        case 'u': in = std::isupper(c); break;
        case 'w': in = std::isalnum(c); break;
        case 'x': in = std::isxdigit(c); break;
        case 'z': in = c == 0; break;
        default: return cl == c;
        }
        return std::isupper(cl) ? !in : in;
    }

    // [set] from p (its '[') to last (its ']').
    static bool InSet(int c, const char* p, const char* last)
    {
        bool found = true;
        if (p[1] == '^') {
            found = false;
            ++p;
        }
        while (++p < last) {
            if (*p == kEscape) {
                ++p;
                if (InClass(c, Byte(*p))) return found;
            } else if (p[1] == '-' && p + 2 < last) {
                p += 2;
                if (Byte(p[-2]) <= c && c <= Byte(*p)) return found;
            } else if (Byte(*p) == c) {
                return found;
            }
        }
        return !found;
    }

    static bool SingleMatch(int c, const char* p, const char* ep)
    {
        switch (*p) {
        case '.': return true;
        case kEscape: return InClass(c, Byte(p[1]));
        case '[': return InSet(c, p, ep - 1);
        default: return Byte(*p) == c;
        }
    }

    bool SingleAt(const char* s, const char* p, const char* ep) { return s < end_ && SingleMatch(Byte(*s), p, ep); }

    // %bxy at s.
    const char* Balance(const char* s, const char* p)
    {
        if (p[0] == '\0' || p[1] == '\0') luaL_error(L_, "unbalanced pattern");
        if (s >= end_ || *s != p[0]) return nullptr;
        int open = 1;
        while (++s < end_) {
            Step();
            if (*s == p[1]) {
                if (--open == 0) return s + 1;
            } else if (*s == p[0]) {
                ++open;
            }
        }
        return nullptr;
    }

    // The longest run of the item first, then shorter ones.
    const char* MaxExpand(const char* s, const char* p, const char* ep)
    {
        ptrdiff_t i = 0;
        while (SingleAt(s + i, p, ep)) {
            Step();
            ++i;
        }
        for (; i >= 0; --i)
            if (const char* r = Match(s + i, ep + 1)) return r;
        return nullptr;
    }

    // The shortest run of the item first, then longer ones.
    const char* MinExpand(const char* s, const char* p, const char* ep)
    {
        for (;;) {
            if (const char* r = Match(s, ep + 1)) return r;
            if (!SingleAt(s, p, ep)) return nullptr;
            ++s;
        }
    }

    const char* OpenCapture(const char* s, const char* p, ptrdiff_t what)
    {
        if (level_ >= kMaxCaptures) luaL_error(L_, "too many captures");
        capture_[level_].init = s;
        capture_[level_].len = what;
        ++level_;
        const char* r = Match(s, p);
        if (!r) --level_;
        return r;
    }

    const char* CloseCapture(const char* s, const char* p)
    {
        int l = level_ - 1;
        while (l >= 0 && capture_[l].len != kCaptureOpen) --l;
        if (l < 0) luaL_error(L_, "invalid pattern capture");
        capture_[l].len = s - capture_[l].init;
        const char* r = Match(s, p);
        if (!r) capture_[l].len = kCaptureOpen;
        return r;
    }

    // %1..%9 at s.
    const char* BackReference(const char* s, int digit)
    {
        const int l = digit - '1';
        if (l < 0 || l >= level_ || capture_[l].len == kCaptureOpen) luaL_error(L_, "invalid capture index");
        const ptrdiff_t len = capture_[l].len;
        // A position capture has no text and matches nothing.
        if (len < 0 || end_ - s < len) return nullptr;
        Step(len);
        return std::memcmp(capture_[l].init, s, static_cast<size_t>(len)) == 0 ? s + len : nullptr;
    }

    const char* Match(const char* s, const char* p)
    {
        for (;;) {
            Step();
            switch (*p) {
            case '(':
                if (p[1] == ')') return OpenCapture(s, p + 2, kCapturePosition);
                return OpenCapture(s, p + 1, kCaptureOpen);
            case ')':
                return CloseCapture(s, p + 1);
            case '\0':
                return s;
            case '$':
                if (p[1] == '\0') return s == end_ ? s : nullptr;
                break;
            case kEscape:
                if (p[1] == 'b') {
                    s = Balance(s, p + 2);
                    if (!s) return nullptr;
                    p += 4;
                    continue;
                }
                if (p[1] == 'f') {
                    p += 2;
                    if (*p != '[') luaL_error(L_, "missing '[' after '%%f' in pattern");
                    const char* ep = ClassEnd(p);
                    const int previous = s == begin_ ? 0 : Byte(s[-1]);
                    const int current = s < end_ ? Byte(*s) : 0;
                    if (InSet(previous, p, ep - 1) || !InSet(current, p, ep - 1)) return nullptr;
                    p = ep;
                    continue;
                }
                if (std::isdigit(Byte(p[1]))) {
                    s = BackReference(s, Byte(p[1]));
                    if (!s) return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default:
                break;
            }
            // A single-character class with its repetition, if any.
            const char* ep = ClassEnd(p);
            const bool here = SingleAt(s, p, ep);
            switch (*ep) {
            case '?':
                if (here)
                    if (const char* r = Match(s + 1, ep + 1)) return r;
                p = ep + 1;
                continue;
            case '*':
                return MaxExpand(s, p, ep);
            case '+':
                return here ? MaxExpand(s + 1, p, ep) : nullptr;
            case '-':
                return MinExpand(s, p, ep);
            default:
                if (!here) return nullptr;
                ++s;
                p = ep;
                continue;
            }
        }
    }

    lua_State* L_;
    const char* begin_;
    const char* end_;
    int level_ = 0;
    long long steps_ = 0;
    Capture capture_[kMaxCaptures];
};

// Refuses a pattern with more repeated items and captures than kPatternDepth.
void CheckDepth(lua_State* L, const char* p, size_t n)
{
    int depth = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == kEscape)
            ++i;
        else if (p[i] != '\0' && std::strchr("*+-?(", p[i]))
            ++depth;
    }
    if (depth > kPatternDepth) luaL_error(L, "pattern too complex");
}

// A start position as 5.1 takes it: negative from the end, within 0..length.
size_t StartOffset(lua_Integer init, size_t length)
{
    if (init < 0) init += static_cast<lua_Integer>(length) + 1;
    if (init < 1) return 0;
    return static_cast<size_t>(init - 1) > length ? length : static_cast<size_t>(init - 1);
}

// Bytes the search for a first byte or a comparison goes through for a step: both go many
// bytes at a time.
constexpr long long kPlainBytesPerStep = 32;

// The first occurrence of the bytes p in s, each place tried charged to the run.
const char* FindPlain(Matcher& m, const char* s, size_t ls, const char* p, size_t lp)
{
    if (lp == 0) return s;
    if (lp > ls) return nullptr;
    const char* last = s + (ls - lp);
    for (const char* at = s; at <= last; ++at) {
        const void* next = std::memchr(at, *p, static_cast<size_t>(last - at) + 1);
        m.Step((static_cast<const char*>(next ? next : last) - at) / kPlainBytesPerStep + 1);
        if (!next) return nullptr;
        at = static_cast<const char*>(next);
        m.Step(static_cast<long long>(lp) / kPlainBytesPerStep + 1);
        if (std::memcmp(at + 1, p + 1, lp - 1) == 0) return at;
    }
    return nullptr;
}

int FindOrMatch(lua_State* L, bool find)
{
    size_t ls = 0;
    size_t lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const size_t start = StartOffset(luaL_optinteger(L, 3, 1), ls);
    Matcher m(L, s, ls);
    if (find && (lua_toboolean(L, 4) || !std::strpbrk(p, kSpecials))) {
        const char* at = FindPlain(m, s + start, ls - start, p, lp);
        m.Flush();
        if (at) {
            lua_pushinteger(L, static_cast<lua_Integer>(at - s + 1));
            lua_pushinteger(L, static_cast<lua_Integer>(at - s + lp));
            return 2;
        }
    } else {
        CheckDepth(L, p, lp);
        const bool anchored = *p == '^';
        if (anchored) ++p;
        const char* from = s + start;
        do {
            if (const char* e = m.Run(from, p)) {
                m.Flush();
                if (!find) return m.PushCaptures(from, e);
                lua_pushinteger(L, static_cast<lua_Integer>(from - s + 1));
                lua_pushinteger(L, static_cast<lua_Integer>(e - s));
                return m.PushCaptures(nullptr, nullptr) + 2;
            }
        } while (from++ < m.End() && !anchored);
        m.Flush();
    }
    lua_pushnil(L);
    return 1;
}

int PatternFind(lua_State* L) { return FindOrMatch(L, true); }
int PatternMatch(lua_State* L) { return FindOrMatch(L, false); }

// The iterator gmatch returns: subject, pattern and the next start as upvalues. A "^"
// is an ordinary character here, as in 5.1.
int NextMatch(lua_State* L)
{
    size_t ls = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    Matcher m(L, s, ls);
    for (const char* from = s + lua_tointeger(L, lua_upvalueindex(3)); from <= m.End(); ++from) {
        if (const char* e = m.Run(from, p)) {
            m.Flush();
            lua_Integer next = e - s;
            // An empty match moves on at least one place.
            if (e == from) ++next;
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return m.PushCaptures(from, e);
        }
    }
    m.Flush();
    return 0;
}

int PatternGmatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    size_t lp = 0;
    const char* p = luaL_checklstring(L, 2, &lp);
    CheckDepth(L, p, lp);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, NextMatch, 3);
    return 1;
}

// The replacement string (argument 3) for the match s..e: %0 the match, %1..%9 its
// captures, '%' before anything else that character.
void AddReplacementText(Matcher& m, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* L = b->L;
    size_t n = 0;
    const char* r = lua_tolstring(L, 3, &n);
    m.Step(static_cast<long long>(n));
    for (size_t i = 0; i < n; ++i) {
        if (r[i] != kEscape) {
            luaL_addchar(b, r[i]);
            continue;
        }
        // A '%' at the end adds the string's terminating zero, as in 5.1.
        ++i;
        if (!std::isdigit(Byte(r[i]))) {
            luaL_addchar(b, r[i]);
        } else if (r[i] == '0') {
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else {
            m.PushCapture(r[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

void AddReplacement(Matcher& m, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* L = b->L;
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        AddReplacementText(m, b, s, e);
        return;
    case LUA_TFUNCTION: {
        // Steps so far are charged before the script's function runs on its own budget.
        m.Flush();
        lua_pushvalue(L, 3);
        const int n = m.PushCaptures(s, e);
        lua_call(L, n, 1);
        break;
    }
    default:
        m.PushCapture(0, s, e);
        lua_gettable(L, 3);
        break;
    }
    if (!lua_toboolean(L, -1)) {
        // false or nil keeps the match.
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int PatternGsub(lua_State* L)
{
    size_t ls = 0;
    size_t lp = 0;
    const char* src = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const int type = lua_type(L, 3);
    const int most = luaL_optint(L, 4, static_cast<int>(ls + 1));
    luaL_argcheck(L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE, 3,
                  "string/function/table expected");
    CheckDepth(L, p, lp);
    const bool anchored = *p == '^';
    if (anchored) ++p;
    int count = 0;
    Matcher m(L, src, ls);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (count < most) {
        const char* e = m.Run(src, p);
        if (e) {
            ++count;
            AddReplacement(m, &b, src, e);
        }
        if (e && e > src) {
            src = e;
        } else if (src < m.End()) {
            // Copying the byte (and the buffer's growth) costs twice as much as trying the
            // pattern at it.
            m.Step(2);
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchored) break;
    }
    luaL_addlstring(&b, src, static_cast<size_t>(m.End() - src));
    m.Flush();
    luaL_pushresult(&b);
    lua_pushinteger(L, count);
    return 2;
}

void SetFunction(lua_State* L, const char* name, lua_CFunction f)
{
    lua_pushcfunction(L, f);
    lua_setfield(L, -2, name);
}

}  // namespace

void InstallPatternFunctions(lua_State* L)
{
    SetFunction(L, "find", PatternFind);
    SetFunction(L, "match", PatternMatch);
    SetFunction(L, "gmatch", PatternGmatch);
    SetFunction(L, "gsub", PatternGsub);
    lua_getfield(L, -1, "gfind");
    const bool hasOldName = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (hasOldName) SetFunction(L, "gfind", PatternGmatch);
}

}  // namespace luacompat
