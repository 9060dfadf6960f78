#include "platform/script/lua40.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/script/budget.h"
#include "platform/script/frameshare.h"
#include "platform/script/pattern.h"
#include "platform/script/heap.h"
#include "platform/win/largepages.h"

namespace {

const char kBinaryRefused[] = "binary chunks are not accepted";

// The budget of one state, the allocator's data: it outlives every block of the state.
struct ScriptBudget {
    enum Stop { kNone, kInstructions, kMemory, kTime };

    size_t bytes = 0;
    size_t byteLimit = luacompat::kMemoryLimit;
    size_t runPeak = 0;  // the most the state held in the run under way
    long long instructions = 0;
    long long instructionLimit = luacompat::kInstructionLimit;
    long long runLimit = luacompat::kInstructionLimit;  // the bound of the run under way
    // The frame the runs belong to, once the state's owner gives one: what they spend is
    // taken from its share, and its backstop ends them.
    scriptshare::FrameShare* share = nullptr;
    int depth = 0;  // runs in progress (dostring inside a script nests)
    long long stoppedRuns = 0;  // outermost runs the budget stopped
    Stop stop = kNone;
    bool reporting = false;
    bool reserve = false;  // loading a chunk or reporting an error: the reserve may be used
    std::string name;
    luacompat::MemoryGrant grant;  // the owner's budget, when it has one
    size_t granted = 0;
    bool* freed = nullptr;  // set when the state's last block goes
    int reportRef = LUA_NOREF;  // CallErrorHandler in the registry
    int owedCycles = 0;         // collections owed since a run the memory bound stopped
    lua_State* L = nullptr;     // the state's only thread
    // Its small blocks: the slabs map at most what the state may hold, so that however a
    // script pins them with a few live blocks, the state takes at most twice its limit.
    luacompat::SmallBlocks blocks{luacompat::kMemoryLimit};
    luacompat::MappedBlocks mapped;
};

void CountHook(lua_State* L, lua_Debug* /*ar*/);

// What a library function allocates, and what it goes through or makes without
// allocating, is charged to the run as if each kBytesPerInstruction bytes (for memory
// allocated, kAllocatedBytesPerStep) or one element were an instruction: otherwise a loop
// of a few instructions around such a call would run for hours within the bound.
constexpr size_t kBytesPerInstruction = 16;
// Each block allocated costs as much again as this many instructions (the collector's
// share of it), and each kAllocatedBytesPerStep bytes of it one more: fresh memory is
// written whole and often first touched, which costs more than going through bytes.
constexpr long long kStepsPerBlock = 20;
constexpr size_t kAllocatedBytesPerStep = 4;
// Each byte the state holds past the most it held before in the run costs a step more: that
// memory is fresh, and its first touch (a page fault for every 4 KiB) costs about 3 ms a MiB
// here, a step's time a byte.
constexpr size_t kGrownBytesPerStep = 1;
// A block this large the C library maps anew each time it is made (it keeps freed memory
// for blocks below it only): its pages are fresh however little the state grows.
constexpr size_t kAlwaysFreshBytes = size_t(32) << 20;
// A concatenation: steps for each operand it joins, and a step for each so many bytes it
// writes (and compares with a string the state may already hold).
constexpr long long kStepsPerJoin = 24;
constexpr size_t kJoinedBytesPerStep = 16;
// Reading a string as a number (the C library's conversion): steps for each, and a step for
// each so many bytes.
constexpr long long kNumberReadSteps = 18;
constexpr size_t kNumberBytesPerStep = 2;

// Bytes the state may still take: loading a chunk and reporting an error may go a reserve
// past the limit.
size_t Room(const ScriptBudget& b)
{
    const size_t limit = b.byteLimit + (b.reserve ? b.byteLimit / 32 : 0);
    return limit - std::min(b.bytes, limit);
}

// What a block of n bytes holds of the heap: the C library's allocator adds a word and
// rounds to 16 bytes, 32 at least, and small blocks are most of a script's memory.
size_t Held(size_t n)
{
    return n ? std::max<size_t>(32, (n + 8 + 15) & ~size_t{15}) : 0;
}

// The owner's budget grants memory a step ahead of what the state holds, and takes back what
// it gave once the state holds far less. The reserve of loading a chunk or reporting an
// error may go past what was granted.
constexpr size_t kGrantStep = size_t(1) << 20;
// What every state holds (its libraries and the owner's functions) is reckoned with the
// process's own memory: the owner's budget hears of what is past it.
constexpr size_t kUngranted = size_t(1) << 20;

bool Granted(ScriptBudget& b, size_t bytes)
{
    bytes = bytes > kUngranted ? bytes - kUngranted : 0;
    if (!b.grant || bytes <= b.granted) return true;
    const size_t want = (bytes + bytes / 8 + kGrantStep - 1) / kGrantStep * kGrantStep;
    if (b.grant(want)) {
        b.granted = want;
        return true;
    }
    if (b.grant(bytes)) {
        b.granted = bytes;
        return true;
    }
    return b.reserve && bytes - b.granted <= b.byteLimit / 32;
}

void GiveBackGrant(ScriptBudget& b)
{
    if (!b.grant) return;
    const size_t bytes = b.bytes > kUngranted ? b.bytes - kUngranted : 0;
    const size_t keep = b.bytes ? (bytes + bytes / 8 + kGrantStep - 1) / kGrantStep * kGrantStep : 0;
    // A few steps at a time: a collection freeing millions of blocks asks the owner's
    // budget a few hundred times, not once a block.
    if (b.granted <= keep + 4 * kGrantStep) return;
    if (b.grant(keep)) b.granted = keep;
}

// Whether the block of osize bytes is one of the state's small blocks.
bool Pooled(const ScriptBudget& b, const void* block, size_t osize)
{
    return block && osize <= luacompat::SmallBlocks::kLargest && b.blocks.Holds(block);
}

// Gives back a block of osize bytes, wherever it came from.
void FreeBlock(ScriptBudget& b, void* block, size_t osize)
{
    if (Pooled(b, block, osize))
        b.blocks.Free(block, osize);
    else if (b.mapped.Holds(block))
        b.mapped.Free(block);
    else
        std::free(block);
}

// The block of osize bytes resized to nsize (nsize > 0), or null (the block unchanged): small
// blocks from the state's slabs (the C library's when they are full), blocks that grow large
// (a big table's array) mapped (a mapped block stays one, growing and shrinking by moving its
// pages), the others the C library's, which serves a fresh large block (a long string, often
// made and dropped) from memory it already has.
void* Resize(ScriptBudget& b, void* ptr, size_t osize, size_t nsize)
{
    constexpr size_t kLargest = luacompat::SmallBlocks::kLargest;
    const bool pooled = Pooled(b, ptr, osize);
    if (!pooled && ptr && b.mapped.Holds(ptr)) return b.mapped.Resize(ptr, nsize);
    if (pooled && nsize <= kLargest && luacompat::SmallBlocks::SameClass(osize, nsize)) return ptr;
    void* p = nsize <= kLargest                                   ? b.blocks.Allocate(nsize)
              : ptr && nsize >= luacompat::MappedBlocks::kSmallest ? b.mapped.Allocate(nsize)
                                                                   : nullptr;
    if (!p) {
        if (!pooled) {
            p = std::realloc(ptr, nsize);
            // A long string is written whole as soon as it is made: its pages are mapped at once.
            if (p && nsize > osize) largepages::Populate(static_cast<char*>(p) + osize, nsize - osize);
            return p;
        }
        p = std::malloc(nsize);
        if (!p) return nullptr;
    }
    if (ptr) {
        std::memcpy(p, ptr, std::min(osize, nsize));
        FreeBlock(b, ptr, osize);
    }
    return p;
}

// Blocks are counted by what they hold; growth past the limit is refused (Lua raises a memory error).
// Loading a chunk and reporting an error may go a reserve further, so that a script that
// kept what it grabbed in a global does not silence every later event.
void* BudgetAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* b = static_cast<ScriptBudget*>(ud);
    if (nsize == 0) {
        FreeBlock(*b, ptr, osize);
        b->bytes -= Held(osize);
        GiveBackGrant(*b);
        if (b->bytes == 0) {
            // lua_close has freed the state itself.
            if (b->freed) *b->freed = true;
            delete b;
        }
        return nullptr;
    }
    if (Held(nsize) > Held(osize) &&
        (Held(nsize) - Held(osize) > Room(*b) || !Granted(*b, b->bytes - Held(osize) + Held(nsize)))) {
        if (b->depth > 0 && b->stop == ScriptBudget::kNone) b->stop = ScriptBudget::kMemory;
        return nullptr;
    }
    void* p = Resize(*b, ptr, osize, nsize);
    if (!p) {
        // Lua counts on a shrink never failing: the old block serves.
        if (nsize > osize) return nullptr;
        p = ptr;
    }
    b->bytes = b->bytes - Held(osize) + Held(nsize);
    // Work done inside library functions is charged by what it allocates.
    if (b->depth > 0 && nsize > osize) {
        size_t fresh = 0;
        if (b->bytes > b->runPeak) {
            fresh = b->bytes - b->runPeak;
            b->runPeak = b->bytes;
        }
        if (nsize >= kAlwaysFreshBytes) fresh = std::max(fresh, nsize - osize);
        b->instructions += static_cast<long long>((nsize - osize) / kAllocatedBytesPerStep + fresh / kGrownBytesPerStep) +
                           kStepsPerBlock;
        // Over the bound: the hook looks at the next instruction, not a count later.
        if (b->instructions > b->runLimit && b->L) lua_sethook(b->L, CountHook, LUA_MASKCOUNT, 1);
    }
    return p;
}

ScriptBudget* BudgetOf(lua_State* L)
{
    void* ud = nullptr;
    return lua_getallocf(L, &ud) == BudgetAlloc ? static_cast<ScriptBudget*>(ud) : nullptr;
}

constexpr int kHookInterval = 1000;
// A function call (to a script function or a library one) costs as much time as this many
// instructions: without it a loop of calls would outlast the budget's time many times.
constexpr long long kCallSteps = 16;
// What compiling a byte of source costs, in instructions.
constexpr long long kSourceStepsPerByte = 32;

// A fresh instruction count, checked every kHookInterval instructions; what the count held
// leaves the frame's share.
void RestartCount(lua_State* L, ScriptBudget* b)
{
    if (b->share && b->instructions > 0) b->share->Spend(b->instructions);
    b->instructions = 0;
    b->runLimit = b->instructionLimit;
    const long long interval = std::min<long long>(kHookInterval, std::max<long long>(1, b->runLimit));
    lua_sethook(L, CountHook, LUA_MASKCOUNT | LUA_MASKCALL, static_cast<int>(interval));
}

std::string StopMessage(const ScriptBudget& b)
{
    std::string text = b.name.empty() ? std::string() : b.name + ": ";
    if (b.stop == ScriptBudget::kMemory)
        return text + "script stopped: it needs more than " + std::to_string(b.byteLimit) + " bytes";
    if (b.stop == ScriptBudget::kTime) return text + "script stopped: " + scriptshare::kOverTimeMessage;
    return text + "script stopped after " + std::to_string(b.runLimit) + " instructions";
}

// Stops the run: from here every instruction raises the error again, so that a script
// cannot catch it and go on.
void StopRun(lua_State* L, ScriptBudget* b, ScriptBudget::Stop why)
{
    if (b->stop != ScriptBudget::kInstructions && b->stop != ScriptBudget::kTime) {
        b->stop = why;
        lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    }
    lua_pushstring(L, StopMessage(*b).c_str());
    lua_error(L);
}

// Whether the run must stop now, and why (kNone: it goes on). The backstop is not asked
// while a stop is reported, nor where askClock is false.
ScriptBudget::Stop MustStop(ScriptBudget* b, bool askClock = true)
{
    if (b->stop == ScriptBudget::kInstructions || b->stop == ScriptBudget::kTime) return b->stop;
    if (b->instructions > b->runLimit) return ScriptBudget::kInstructions;
    if (askClock && b->share && !b->reporting && b->share->OverTime()) return ScriptBudget::kTime;
    return ScriptBudget::kNone;
}

void CountHook(lua_State* L, lua_Debug* ar)
{
    ScriptBudget* b = BudgetOf(L);
    if (!b || b->depth == 0) return;
    b->instructions += ar->event == LUA_HOOKCOUNT ? lua_gethookcount(L) : kCallSteps;
    const ScriptBudget::Stop why = MustStop(b);
    if (why != ScriptBudget::kNone) StopRun(L, b, why);
}

// Charges cost instructions to the run now, stopping it when that exceeds the bound.
void Charge(lua_State* L, long long cost)
{
    ScriptBudget* b = BudgetOf(L);
    if (!b || b->depth == 0) return;
    const long long before = b->instructions;
    b->instructions += cost;
    // The backstop's clock is asked once in a hook interval's steps, as the count hook asks it:
    // small charges (a join of a few bytes) come many times an interval.
    const bool askClock = before / kHookInterval != b->instructions / kHookInterval;
    const ScriptBudget::Stop why = MustStop(b, askClock);
    if (why != ScriptBudget::kNone) StopRun(L, b, why);
}

// Charges a library call its price before it does its work: price in all, of which its
// allocations of allocated bytes in blocks charge their part as they are made. A call the run
// cannot pay for stops here, before it allocates.
void ChargeBefore(lua_State* L, long long price, size_t allocated, int blocks)
{
    ScriptBudget* b = BudgetOf(L);
    if (!b || b->depth == 0) return;
    if (b->instructions + price > b->runLimit) Charge(L, price);
    const long long byAllocations = static_cast<long long>(allocated / kAllocatedBytesPerStep) + blocks * kStepsPerBlock;
    Charge(L, std::max(0LL, price - byAllocations));
}

// A run the memory bound stopped leaves its heap as garbage. It is collected while the frame's
// scripts have time left, a step at a time (a heap of a few hundred megabytes takes a fifth of
// a second here), and whatever is left at the start of the next run on the state. Two whole
// cycles: the cycle under way may already have marked the garbage as live.
constexpr int kCyclesAfterMemoryStop = 2;

void CollectOwed(lua_State* L, ScriptBudget* b)
{
    if (!b->share) {
        if (b->owedCycles > 0) lua_gc(L, LUA_GCCOLLECT, 0);
        b->owedCycles = 0;
        return;
    }
    while (b->owedCycles > 0 && !b->share->OverTime())
        if (lua_gc(L, LUA_GCSTEP, 0)) --b->owedCycles;
    b->blocks.Trim();
}

// Marks a run for its whole length; the outermost one starts and ends a fresh budget.
class RunScope {
public:
    RunScope(lua_State* L, ScriptBudget* b) : L_(L), b_(b)
    {
        if (b_ && b_->depth++ == 0) {
            if (b_->share) b_->share->RunStarts();
            Restart();
            CollectOwed(L_, b_);
            b_->runPeak = b_->bytes;
        }
    }
    ~RunScope()
    {
        if (b_ && --b_->depth == 0) {
            // What the run's collections freed goes back to the system.
            b_->blocks.Trim();
            Restart();
            if (b_->share) b_->share->RunEnds();
        }
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    bool Outermost() const { return b_ && b_->depth == 1; }
    void Restart()
    {
        b_->stop = ScriptBudget::kNone;
        b_->reporting = false;
        RestartCount(L_, b_);
    }

private:
    lua_State* L_;
    ScriptBudget* b_;
};

bool IsBinaryChunk(const char* s, size_t n) { return n > 0 && s[0] == LUA_SIGNATURE[0]; }

// Opens one 5.1 library through a protected call, as the 5.1 manual asks.
void OpenLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void RunPrelude(lua_State* L, const char* name, const char* code)
{
    if (luaL_loadbuffer(L, code, std::strlen(code), name) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        std::fprintf(stderr, "script prelude %s: %s\n", name, lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

void SetGlobalNil(lua_State* L, const char* name)
{
    lua_pushnil(L);
    lua_setglobal(L, name);
}

// 4.0's default _ALERT writes the message to the error output.
int DefaultAlert(lua_State* L)
{
    const char* msg = lua_tostring(L, 1);
    std::fputs(msg ? msg : "(error object is not a string)", stderr);
    return 0;
}

// dostring(s [, name]): the chunk's results; nil when it fails.
int DoStringGlobal(lua_State* L)
{
    size_t n = 0;
    const char* s = luaL_checklstring(L, 1, &n);
    const char* name = luaL_optstring(L, 2, nullptr);
    Charge(L, static_cast<long long>(n) * kSourceStepsPerByte);
    int top = lua_gettop(L);
    if (lua_dobuffer(L, s, n, name) != LUA40_OK) {
        lua_pushnil(L);
        return 1;
    }
    int results = lua_gettop(L) - top;
    if (results == 0) {
        lua_pushnumber(L, 1);
        return 1;
    }
    return results;
}

// Hands an error message to _ERRORMESSAGE, or to _ALERT when that is missing. The message
// is the argument, or the text a light userdata argument points to.
int CallErrorHandler(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TLIGHTUSERDATA) {
        const auto* text = static_cast<const std::string*>(lua_touserdata(L, 1));
        lua_pushlstring(L, text->data(), text->size());
        lua_replace(L, 1);
    }
    const char* handlers[] = {"_ERRORMESSAGE", "_ALERT"};
    for (const char* h : handlers) {
        lua_getglobal(L, h);
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_call(L, 1, 0);
            return 0;
        }
        lua_pop(L, 1);
    }
    return 0;
}

// Reports text, or else the message on top of the stack (left there). All of it runs
// protected: the handler made when the state was opened is only read here, so a state
// short of memory or a failing handler cannot take the caller down.
void ReportError(lua_State* L, ScriptBudget* b, const std::string* text)
{
    const bool reserve = b && b->reserve;
    if (b) b->reserve = true;
    if (b)
        lua_rawgeti(L, LUA_REGISTRYINDEX, b->reportRef);
    else
        lua_pushcfunction(L, CallErrorHandler);
    if (text)
        lua_pushlightuserdata(L, const_cast<std::string*>(text));
    else
        lua_pushvalue(L, -2);
    if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
    if (b) b->reserve = reserve;
}

int MapStatus(int status)
{
    switch (status) {
    case 0:
        return LUA40_OK;
    case LUA_ERRSYNTAX:
        return LUA40_ERRSYNTAX;
    case LUA_ERRMEM:
        return LUA40_ERRMEM;
    case LUA_ERRERR:
        return LUA40_ERRERR;
    default:
        return LUA40_ERRRUN;
    }
}

// loadstring(s [, name]) as 5.1's, for text only.
int LoadStringText(lua_State* L)
{
    size_t n = 0;
    const char* s = luaL_checklstring(L, 1, &n);
    const char* name = luaL_optstring(L, 2, s);
    Charge(L, static_cast<long long>(n) * kSourceStepsPerByte);
    int status = LUA_ERRSYNTAX;
    if (IsBinaryChunk(s, n))
        lua_pushstring(L, kBinaryRefused);
    else
        status = luaL_loadbuffer(L, s, n, name);
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// The reader given to 5.1's load: the script's reader (upvalue 1), its first piece that
// is not empty checked for the binary signature (upvalue 2 says it was).
int TextReader(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 0, 1);
    if (!lua_toboolean(L, lua_upvalueindex(2)) && lua_type(L, -1) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        if (IsBinaryChunk(s, n)) return luaL_error(L, "%s", kBinaryRefused);
        Charge(L, static_cast<long long>(n) * kSourceStepsPerByte);
        if (n > 0) {
            lua_pushboolean(L, 1);
            lua_replace(L, lua_upvalueindex(2));
        }
    }
    return 1;
}

// load(reader [, name]): 5.1's (upvalue 1) with the reader checked.
int LoadText(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_pushvalue(L, 1);
    lua_pushboolean(L, 0);
    lua_pushcclosure(L, TextReader, 2);
    lua_replace(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Bytes from which a block is made of pages the process had not touched.
constexpr size_t kFreshBytes = size_t(1) << 20;

// string.rep, its result made a copy of memory at a time (what is made so far, doubled) in
// the string's own block: the characters it writes and the block are charged before it
// starts, so that a run that cannot pay for them stops before it is allocated. Nothing to
// repeat costs nothing, and a result larger than the state may hold is refused before it is
// built.
int RepeatString(lua_State* L)
{
    size_t n = 0;
    const char* piece = luaL_checklstring(L, 1, &n);
    const lua_Integer times = luaL_checkinteger(L, 2);
    if (n == 0 || times <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    const ScriptBudget* b = BudgetOf(L);
    const size_t limit = b ? b->byteLimit : luacompat::kMemoryLimit;
    if (static_cast<unsigned long long>(times) > limit / n) return luaL_error(L, "string.rep: result too large");
    const size_t total = n * static_cast<size_t>(times);
    ChargeBefore(L, static_cast<long long>(total / kBytesPerInstruction + total / kAllocatedBytesPerStep) + kStepsPerBlock,
                 total, 1);
    struct Piece {
        const char* s;
        size_t n;
    } what{piece, n};
    lua_pushbuiltstring(L, total, [](char* out, size_t length, void* ud) {
        const auto* p = static_cast<const Piece*>(ud);
        std::memcpy(out, p->s, p->n);
        for (size_t made = p->n; made < length;) {
            const size_t more = std::min(made, length - made);
            std::memcpy(out + made, out, more);
            made += more;
        }
    }, &what);
    return 1;
}

// What going through one element of a table costs a library function, in instructions
// (comparing two, for sorting).
constexpr long long kElementSteps = 8;
// The most bytes a number joined as text takes.
constexpr size_t kNumberTextBytes = 24;
constexpr long long kCompareSteps = 8;

// A library function (upvalue 1) that goes through its first argument, a string or a
// table, charged per byte or element first (n log n comparisons when upvalue 2 says it
// sorts), and a string it makes per kBytesPerInstruction bytes after.
int ChargedCall(lua_State* L)
{
    const int type = lua_type(L, 1);
    const long long n = type == LUA_TTABLE || type == LUA_TSTRING ? static_cast<long long>(lua_objlen(L, 1)) : 0;
    long long cost = n * kElementSteps;
    if (lua_toboolean(L, lua_upvalueindex(2)))
        for (long long m = n; m > 1; m >>= 1) cost += n * kCompareSteps;
    Charge(L, cost);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (lua_type(L, 1) == LUA_TSTRING) Charge(L, static_cast<long long>(lua_objlen(L, 1) / kBytesPerInstruction));
    return lua_gettop(L);
}

// What table.concat costs for each element it joins (read twice, its text added to a buffer),
// and more for each past the first kCachedElements (read from memory, not the cache).
constexpr long long kJoinedElementSteps = 16;
constexpr long long kCachedElements = 65536;
constexpr long long kFarElementSteps = 10;

// table.concat (upvalue 1): its elements charged first, then the bytes it
// will join, its separators included, before it joins them (a few elements of megabytes each
// are as dear as their bytes).
int ConcatTable(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TTABLE) {
        const size_t separator = lua_type(L, 2) == LUA_TSTRING ? lua_objlen(L, 2) : 0;
        const int first = luaL_optint(L, 3, 1);
        const int last = lua_isnoneornil(L, 4) ? static_cast<int>(lua_objlen(L, 1)) : luaL_checkint(L, 4);
        const long long count = first <= last ? static_cast<long long>(last) - first + 1 : 0;
        Charge(L, count * kJoinedElementSteps + std::max(0LL, count - kCachedElements) * kFarElementSteps);
        size_t bytes = 0;
        for (int i = first; i <= last && i >= first; ++i) {
            lua_rawgeti(L, 1, i);
            bytes += (lua_type(L, -1) == LUA_TSTRING ? lua_objlen(L, -1) : kNumberTextBytes) + separator;
            lua_pop(L, 1);
        }
        // The joined text (the library's buffer tells its joins on its way as concatenations do).
        ChargeBefore(L, static_cast<long long>(bytes / kBytesPerInstruction + bytes / kAllocatedBytesPerStep) + kStepsPerBlock,
                     bytes, 1);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void WrapCharged(lua_State* L, const char* name, bool sorts)
{
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushboolean(L, sorts);
    lua_pushcclosure(L, ChargedCall, 2);
    lua_setfield(L, -2, name);
}

// Replaces the global (or field of the table on top) name with f, given the old value as
// its upvalue.
void WrapField(lua_State* L, int table, const char* name, lua_CFunction f)
{
    lua_getfield(L, table, name);
    lua_pushcclosure(L, f, 1);
    lua_setfield(L, table, name);
}

// string.upper, string.lower and string.reverse, a step charged for every
// kBytesPerMappedStep bytes: the result is written in the string's own block, charged before
// the call starts.
constexpr long long kBytesPerMappedStep = 1;

template <typename Map>
int MapString(lua_State* L)
{
    struct Text {
        const char* s;
        size_t n;
    } text{};
    text.s = luaL_checklstring(L, 1, &text.n);
    ChargeBefore(L, static_cast<long long>(text.n / kBytesPerMappedStep + text.n / kAllocatedBytesPerStep) + kStepsPerBlock,
                 text.n, 1);
    lua_pushbuiltstring(L, text.n, [](char* out, size_t n, void* ud) { Map::Write(static_cast<const Text*>(ud)->s, n, out); },
                        &text);
    return 1;
}

struct Upper {
    static void Write(const char* s, size_t n, char* out)
    {
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    }
};

struct Lower {
    static void Write(const char* s, size_t n, char* out)
    {
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    }
};

struct Reverse {
    static void Write(const char* s, size_t n, char* out)
    {
        for (size_t i = 0; i < n; ++i) out[i] = s[n - 1 - i];
    }
};

int UpperString(lua_State* L) { return MapString<Upper>(L); }
int LowerString(lua_State* L) { return MapString<Lower>(L); }
int ReverseString(lua_State* L) { return MapString<Reverse>(L); }

// string.sub as 5.1's (and so 4.0's strsub), a step charged for every kBytesPerInstruction
// bytes of the result and 5/4 of one for each of the first kHashedBytes (its hash and the
// look for it among the state's strings): a string already in the state is found by
// comparing its bytes, and allocates nothing that would be charged.
constexpr size_t kHashedBytes = 32;
int SubString(lua_State* L)
{
    size_t n = 0;
    const char* s = luaL_checklstring(L, 1, &n);
    const auto length = static_cast<lua_Integer>(n);
    auto position = [length](lua_Integer i) { return i < 0 ? std::max<lua_Integer>(length + i + 1, 0) : i; };
    const lua_Integer first = std::max<lua_Integer>(position(luaL_checkinteger(L, 2)), 1);
    const lua_Integer last = std::min(position(luaL_optinteger(L, 3, -1)), length);
    if (first > last) {
        lua_pushliteral(L, "");
        return 1;
    }
    const auto size = static_cast<size_t>(last - first + 1);
    Charge(L, static_cast<long long>(size / kBytesPerInstruction + std::min<size_t>(size, kHashedBytes) * 5 / 4));
    lua_pushlstring(L, s + first - 1, size);
    return 1;
}

// A library function (upvalue 1) whose string result is charged a step for every
// kBytesPerInstruction bytes after it is made, for the reason given at SubString.
int ResultChargedCall(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (lua_type(L, 1) == LUA_TSTRING) Charge(L, static_cast<long long>(lua_objlen(L, 1) / kBytesPerInstruction));
    return lua_gettop(L);
}

// Writing a number as text costs about as much as this many instructions.
constexpr long long kNumberTextSteps = 64;

// tostring (upvalue 1), a number's conversion charged kNumberTextSteps.
int ToString(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TNUMBER) Charge(L, kNumberTextSteps);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// What a conversion of a format costs, in instructions: date's call the C library's time
// formatting, format's its number formatting.
constexpr long long kConversionSteps = 96;

// date and string.format (upvalue 1): every conversion its format asks for (each '%') is
// charged before the call, and the text it writes after.
int ConversionChargedCall(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TSTRING) {
        size_t n = 0;
        const char* format = lua_tolstring(L, 1, &n);
        Charge(L, static_cast<long long>(std::count(format, format + n, '%')) * kConversionSteps +
                      static_cast<long long>(n / kBytesPerInstruction));
    }
    return ResultChargedCall(L);
}

// A call of date costs this many instructions beside its conversions (the C library reads
// the time zone again), and a text of kFreshBytes or more two more a byte: its buffer copies
// it in pieces into fresh pages.
constexpr long long kDateCallSteps = 1300;
constexpr long long kFreshDateByteSteps = 2;

int DateCall(lua_State* L)
{
    Charge(L, kDateCallSteps);
    const int results = ConversionChargedCall(L);
    if (lua_type(L, 1) == LUA_TSTRING && lua_objlen(L, 1) >= kFreshBytes)
        Charge(L, static_cast<long long>(lua_objlen(L, 1)) * kFreshDateByteSteps);
    return results;
}

// unpack as 5.1's, each value it gives charged kUnpackSteps.
constexpr long long kUnpackSteps = 2;

int UnpackTable(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int first = luaL_optint(L, 2, 1);
    const int last = lua_isnoneornil(L, 3) ? static_cast<int>(lua_objlen(L, 1)) : luaL_checkint(L, 3);
    if (first > last) return 0;
    const long long count = static_cast<long long>(last) - first + 1;
    if (count >= INT_MAX || !lua_checkstack(L, static_cast<int>(count)))
        return luaL_error(L, "too many results to unpack");
    Charge(L, count * kUnpackSteps);
    for (long long i = first; i <= last; ++i) lua_rawgeti(L, 1, static_cast<int>(i));
    return static_cast<int>(count);
}

// collectgarbage (upvalue 1) charged what a full collection costs: a step for every
// kCollectedBytesPerStep bytes the state holds (it marks and sweeps them).
constexpr size_t kCollectedBytesPerStep = 8;

int CollectGarbage(lua_State* L)
{
    Charge(L, static_cast<long long>(luacompat::MemoryInUse(L) / kCollectedBytesPerStep));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// 5.1's xpcall calls its handler where the error is raised, which for an error raised by
// the budget's hook is with hooks off: here the handler runs after the call unwound.
const char kBasePrelude[] = R"lua(
do
  local pcall, select, unpack = pcall, select, unpack
  local function pack(...) return {n = select("#", ...), ...} end
  function xpcall(f, handler)
    local r = pack(pcall(f))
    if r[1] then return unpack(r, 1, r.n) end
    local ok, v = pcall(handler, r[2])
    if ok then return false, v end
    return false, "error in error handling"
  end
end

function __zv_iter(x, ...)
  if type(x) == "table" then return next, x, nil end
  return x, ...
end

function _ERRORMESSAGE(msg)
  if type(_ALERT) == "function" then _ALERT("error: " .. tostring(msg) .. "\n") end
end

function getn(t)
  local n = rawget(t, "n")
  if type(n) == "number" then return n end
  local max = 0
  for k in next, t do
    if type(k) == "number" and k > max then max = k end
  end
  return max
end

function tinsert(t, ...)
  local n = getn(t)
  local pos, value
  if select("#", ...) >= 2 then pos, value = ... else pos, value = n + 1, ... end
  rawset(t, "n", n + 1)
  for i = n, pos, -1 do rawset(t, i + 1, rawget(t, i)) end
  rawset(t, pos, value)
end

function tremove(t, pos)
  local n = getn(t)
  if n <= 0 then return end
  pos = pos or n
  local value = rawget(t, pos)
  for i = pos, n - 1 do rawset(t, i, rawget(t, i + 1)) end
  rawset(t, "n", n - 1)
  rawset(t, n, nil)
  return value
end

function foreach(t, f)
  for k, v in next, t do
    local r = f(k, v)
    if r ~= nil then return r end
  end
end

function foreachi(t, f)
  for i = 1, getn(t) do
    local r = f(i, t[i])
    if r ~= nil then return r end
  end
end

sort = table.sort

function call(f, args, mode, handler)
  mode = mode or ""
  local n = getn(args)
  local packed
  if string.find(mode, "x", 1, true) then
    packed = {pcall(f, unpack(args, 1, n))}
    if not packed[1] then
      local h = handler or _ERRORMESSAGE
      if h then h(packed[2]) end
      return nil
    end
    table.remove(packed, 1)
  else
    packed = {f(unpack(args, 1, n))}
  end
  if string.find(mode, "p", 1, true) then
    packed.n = table.maxn(packed)
    return packed
  end
  return unpack(packed, 1, table.maxn(packed))
end

function globals() return _G end
function getglobal(name) return _G[name] end
function setglobal(name, value) _G[name] = value end
)lua";

const char kStringPrelude[] = R"lua(
strlen = string.len
strsub = string.sub
strlower = string.lower
strupper = string.upper
strchar = string.char
strrep = string.rep
strfind = string.find
gsub = string.gsub
format = string.format
function strbyte(s, i) return (string.byte(s, i or 1)) end
)lua";

// Trigonometry of 4.0 works in degrees.
const char kMathPrelude[] = R"lua(
local radians = math.pi / 180
function sin(x) return math.sin(x * radians) end
function cos(x) return math.cos(x * radians) end
function tan(x) return math.tan(x * radians) end
function asin(x) return math.asin(x) / radians end
function acos(x) return math.acos(x) / radians end
function atan(x) return math.atan(x) / radians end
function atan2(y, x) return math.atan2(y, x) / radians end
abs = math.abs
ceil = math.ceil
floor = math.floor
sqrt = math.sqrt
exp = math.exp
log = math.log
log10 = math.log10
min = math.min
max = math.max
mod = math.fmod
frexp = math.frexp
ldexp = math.ldexp
deg = math.deg
rad = math.rad
random = math.random
randomseed = math.randomseed
PI = math.pi
)lua";

}  // namespace

namespace {

int Panic(lua_State* L)
{
    std::fprintf(stderr, "unprotected script error: %s\n", lua_tostring(L, -1));
    return 0;
}

}  // namespace

lua_State* lua_open(int /*stackSize*/)
{
    auto* b = new ScriptBudget;
    bool freed = false;
    b->freed = &freed;
    lua_State* L = lua_newstate(BudgetAlloc, b);
    if (!L) {
        if (!freed) delete b;
        return nullptr;
    }
    b->freed = nullptr;
    b->L = L;
    lua_atpanic(L, Panic);
    lua_pushcfunction(L, CallErrorHandler);
    b->reportRef = luaL_ref(L, LUA_REGISTRYINDEX);
    RestartCount(L, b);
    return L;
}

void lua_baselibopen(lua_State* L)
{
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    lua_getglobal(L, LUA_TABLIBNAME);
    for (const char* name : {"insert", "remove", "maxn"}) WrapCharged(L, name, false);
    WrapField(L, lua_gettop(L), "concat", ConcatTable);
    WrapCharged(L, "sort", true);
    lua_pop(L, 1);
    // Scripts come with works from anywhere: no file access, text chunks only, and
    // nothing that runs code outside the budget (a finalizer runs without hooks) or
    // spreads it over threads.
    SetGlobalNil(L, "dofile");
    SetGlobalNil(L, "loadfile");
    SetGlobalNil(L, "newproxy");
    SetGlobalNil(L, "coroutine");
    WrapField(L, LUA_GLOBALSINDEX, "loadstring", LoadStringText);
    WrapField(L, LUA_GLOBALSINDEX, "load", LoadText);
    WrapField(L, LUA_GLOBALSINDEX, "collectgarbage", CollectGarbage);
    WrapField(L, LUA_GLOBALSINDEX, "tostring", ToString);
    lua_register(L, "_ALERT", DefaultAlert);
    lua_register(L, "dostring", DoStringGlobal);
    lua_register(L, "unpack", UnpackTable);
    RunPrelude(L, "=base", kBasePrelude);
}

void lua_iolibopen(lua_State* L)
{
    // Of 4.0's input/output and system library only the clock and the date stay.
    OpenLibrary(L, luaopen_os, LUA_OSLIBNAME);
    lua_getglobal(L, LUA_OSLIBNAME);
    lua_getfield(L, -1, "date");
    lua_pushcclosure(L, DateCall, 1);
    lua_setglobal(L, "date");
    lua_getfield(L, -1, "clock");
    lua_setglobal(L, "clock");
    lua_pop(L, 1);
    SetGlobalNil(L, LUA_OSLIBNAME);
}

void lua_strlibopen(lua_State* L)
{
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pushcfunction(L, RepeatString);
    lua_setfield(L, -2, "rep");
    lua_pushcfunction(L, UpperString);
    lua_setfield(L, -2, "upper");
    lua_pushcfunction(L, LowerString);
    lua_setfield(L, -2, "lower");
    lua_pushcfunction(L, ReverseString);
    lua_setfield(L, -2, "reverse");
    lua_pushcfunction(L, SubString);
    lua_setfield(L, -2, "sub");
    WrapField(L, lua_gettop(L), "format", ConversionChargedCall);
    luacompat::InstallPatternFunctions(L);
    lua_pop(L, 1);
    RunPrelude(L, "=string", kStringPrelude);
}

void lua_mathlibopen(lua_State* L)
{
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    RunPrelude(L, "=math", kMathPrelude);
}

void lua_dblibopen(lua_State* /*L*/)
{
    // The debug library reaches past the sandbox; works get none of it.
}

namespace {

// The rewrite's memory, counted as the state's while the chunk is rewritten and compiled:
// compiling has only what the rewrite left of the budget.
class RewriteHold {
public:
    explicit RewriteHold(ScriptBudget* b) : b_(b) {}
    ~RewriteHold()
    {
        if (b_) b_->bytes -= held_;
    }
    RewriteHold(const RewriteHold&) = delete;
    RewriteHold& operator=(const RewriteHold&) = delete;

    // False when the budget has no room for it.
    bool Rewrite(const char* buffer, size_t size, std::string& out)
    {
        if (!b_) {
            out = luacompat::RewriteSource(buffer, size);
            return true;
        }
        return luacompat::RewriteSource(buffer, size, out, [this](size_t more) {
            if (more > Room(*b_)) return false;
            b_->bytes += more;
            held_ += more;
            return true;
        });
    }

private:
    ScriptBudget* b_;
    size_t held_ = 0;
};

// The name of a chunk that was given none: its source as far as a message shows it (the
// first line and its end, cut past what the compiler's and the run's messages show), not
// a copy of all of it.
std::string SourceName(const char* buffer, size_t size)
{
    constexpr size_t kShown = 2 * LUA_IDSIZE;
    const bool lineOnly = size > 0 && buffer[0] != '=' && buffer[0] != '@';
    size_t n = 0;
    while (n < size && n <= kShown && buffer[n] != '\0' && !(lineOnly && (buffer[n] == '\n' || buffer[n] == '\r')))
        ++n;
    if (n < size && n <= kShown && buffer[n] != '\0') ++n;
    return std::string(buffer, n);
}

// Reports a run its budget stopped. The outermost run's report has a budget of its own, the
// memory the script left as garbage given back first as far as the frame's time allows
// (CollectOwed); a run inside it reports as its errors do and leaves the stop to the outer
// one.
int ReportStop(lua_State* L, ScriptBudget* b, RunScope& run)
{
    const ScriptBudget::Stop stop = b->stop;
    const std::string message = StopMessage(*b);
    if (run.Outermost()) {
        ++b->stoppedRuns;
        if (b->share) b->share->RunStopped(b->instructions, stop == ScriptBudget::kTime);
        if (stop == ScriptBudget::kMemory) {
            b->owedCycles = kCyclesAfterMemoryStop;
            CollectOwed(L, b);
        }
        run.Restart();
        b->reporting = true;
    }
    ReportError(L, b, &message);
    return stop == ScriptBudget::kMemory ? LUA40_ERRMEM : LUA40_ERRRUN;
}

}  // namespace

int lua_dobuffer(lua_State* L, const char* buffer, size_t size, const char* name)
{
    if (!buffer) return LUA40_ERRRUN;
    ScriptBudget* b = BudgetOf(L);
    RunScope run(L, b);
    // Rewriting and compiling cost the run in proportion to the source (dostring inside a
    // run has charged it before).
    if (run.Outermost()) b->instructions += static_cast<long long>(size) * kSourceStepsPerByte;
    int status = 0;
    bool binary = false;
    bool rewritten = true;
    {
        // Loading may use the reserve, the rewrite included; what the rewrite holds is let
        // go before the chunk runs.
        if (b) b->reserve = true;
        RewriteHold hold(b);
        std::string source;
        rewritten = hold.Rewrite(buffer, size, source);
        binary = rewritten && IsBinaryChunk(source.data(), source.size());
        if (rewritten && !binary) {
            const std::string chunkName = name ? name : SourceName(buffer, size);
            status = luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str());
        }
        if (b) b->reserve = false;
    }
    if (!rewritten) {
        b->stop = ScriptBudget::kMemory;
        return ReportStop(L, b, run);
    }
    if (binary) {
        const std::string message = kBinaryRefused;
        ReportError(L, b, &message);
        return LUA40_ERRSYNTAX;
    }
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status == 0) return LUA40_OK;
    if (!run.Outermost() || b->stop == ScriptBudget::kNone) {
        ReportError(L, b, nullptr);
        lua_pop(L, 1);
        return MapStatus(status);
    }
    lua_pop(L, 1);
    return ReportStop(L, b, run);
}

int lua_dostring(lua_State* L, const char* source)
{
    if (!source) return LUA40_ERRRUN;
    return lua_dobuffer(L, source, std::strlen(source), nullptr);
}

namespace luacompat {

void ChargeRun(lua_State* L, long long cost) { Charge(L, cost); }

void SetBudget(lua_State* L, long long instructions, size_t bytes)
{
    ScriptBudget* b = BudgetOf(L);
    if (!b) return;
    b->instructionLimit = instructions;
    b->byteLimit = bytes;
    b->blocks.SetCap(bytes);
    if (b->depth == 0) RestartCount(L, b);
}

void SetMemoryGrant(lua_State* L, MemoryGrant grant)
{
    ScriptBudget* b = BudgetOf(L);
    if (!b) return;
    b->grant = std::move(grant);
    b->granted = 0;
    if (b->grant) Granted(*b, b->bytes);
}

size_t MemoryInUse(lua_State* L)
{
    const ScriptBudget* b = BudgetOf(L);
    return b ? b->bytes : 0;
}

void SetFrameShare(lua_State* L, scriptshare::FrameShare* share)
{
    if (ScriptBudget* b = BudgetOf(L)) b->share = share;
}

scriptshare::FrameShare* FrameShareOf(lua_State* L)
{
    const ScriptBudget* b = BudgetOf(L);
    return b ? b->share : nullptr;
}

bool MayRun(lua_State* L, const void* who)
{
    const ScriptBudget* b = BudgetOf(L);
    return !b || !b->share || b->share->MayStart(who);
}

long long StoppedRuns(lua_State* L)
{
    const ScriptBudget* b = BudgetOf(L);
    return b ? b->stoppedRuns : 0;
}

bool BudgetStopped(lua_State* L)
{
    const ScriptBudget* b = BudgetOf(L);
    return b && b->reporting;
}

ScopedRunName::ScopedRunName(lua_State* L, std::string name) : L_(L)
{
    if (ScriptBudget* b = L_ ? BudgetOf(L_) : nullptr) {
        previous_ = std::move(b->name);
        b->name = std::move(name);
    }
}

ScopedRunName::~ScopedRunName()
{
    if (ScriptBudget* b = L_ ? BudgetOf(L_) : nullptr) b->name = std::move(previous_);
}

}  // namespace luacompat

// The VM's concatenations tell their work here (a build setting of the Lua library).
extern "C" void zv_lua_concat_work(lua_State* L, int operands, size_t bytes)
{
    Charge(L, kStepsPerJoin * operands + static_cast<long long>(bytes / kJoinedBytesPerStep));
}

// The VM's readings of strings as numbers tell their work here before they read, and none
// is read once the run is past its bound (the next instruction stops it). Nothing is raised
// here: the library reads numbers where it may not raise.
extern "C" int zv_lua_number_work(lua_State* L, size_t bytes)
{
    ScriptBudget* b = BudgetOf(L);
    if (!b || b->depth == 0) return 1;
    b->instructions += kNumberReadSteps + static_cast<long long>(bytes / kNumberBytesPerStep);
    if (b->instructions <= b->runLimit) return 1;
    if (b->L) lua_sethook(b->L, CountHook, LUA_MASKCOUNT, 1);
    return 0;
}
