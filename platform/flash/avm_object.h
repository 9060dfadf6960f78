// Script objects and the heap that owns them. Objects point at each other freely (cycles
// included); the heap frees what its roots no longer reach, by mark and sweep, only when
// no script runs. Property names are keys as the machine folds them (without case up to
// version 6).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/flash/avm_value.h"
#include "platform/picture/plbudget.h"

namespace flash::avm {

class Vm;

// DontEnum, DontDelete and ReadOnly, then the versions a property needs to be seen (a movie
// of an earlier version finds nothing there, and setting the name makes it its own).
enum PropFlag : uint16_t {
    DontEnum = 1,
    DontDelete = 2,
    ReadOnly = 4,
    SinceVersion6 = 0x80,
    SinceVersion7 = 0x100 | 0x400,
    SinceVersion8 = 0x1000,
    SinceVersion9 = 0x2000,
    SinceVersion10 = 0x4000,
    VersionFlags = 0x80 | 0x100 | 0x400 | 0x1000 | 0x2000 | 0x4000,
};

struct Property {
    std::string name;  // as first set
    Value value;
    Object* getter = nullptr;  // addProperty
    Object* setter = nullptr;
    uint16_t flags = 0;
    uint32_t order = 0;  // when set: enumeration goes from the newest
};

using NativeFn = Value (*)(Vm& vm, const Value& self, std::vector<Value>& args);

// What makes the members of an object that has them made when first needed (Vm::Defer):
// the built-in classes' methods, accessors and constants.
using FillFn = void (*)(Vm& vm, Object* o);
struct PendingFill {
    Vm* vm;
    FillFn fill;
    Object* owner;
    // Its members were set before those the object holds already (they are listed after
    // them).
    bool first;
};

// An object's own properties by folded name. An object whose members are made when first
// needed has them made before anything reads, changes or lists its table through these, as
// if they had been there from the start; only the heap's marking looks at what it holds
// without (Unfilled).
class PropertyTable {
public:
    using Map = std::unordered_map<std::string, Property>;
    using iterator = Map::iterator;

    iterator find(const std::string& key)
    {
        Fill();
        return map_.find(key);
    }
    iterator begin()
    {
        Fill();
        return map_.begin();
    }
    iterator end()
    {
        Fill();
        return map_.end();
    }
    size_t size()
    {
        Fill();
        return map_.size();
    }
    bool empty()
    {
        Fill();
        return map_.empty();
    }
    iterator erase(iterator it)
    {
        Fill();
        return map_.erase(it);
    }
    size_t erase(const std::string& key)
    {
        Fill();
        return map_.erase(key);
    }
    void clear()
    {
        Fill();
        map_.clear();
    }
    std::pair<iterator, bool> try_emplace(const std::string& key)
    {
        Fill();
        return map_.try_emplace(key);
    }
    // What the table holds now, members still to be made left out: for the heap's marking,
    // which makes none (their fill holds no objects).
    const Map& Unfilled() const { return map_; }
    bool Pending() const { return pending_ != nullptr; }
    // The members the fill makes come before anything reads the table (Vm::Defer).
    void Defer(PendingFill* fill) { pending_ = fill; }

private:
    void Fill()
    {
        if (pending_) RunFill();
    }
    void RunFill();  // with the machine (avm_machine.cpp)

    Map map_;
    PendingFill* pending_ = nullptr;
};

// Bytes of one action block or function body, shared by whatever runs them.
struct Code {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    size_t start = 0, end = 0;
};

struct FunctionData {
    NativeFn native = nullptr;
    NativeFn construct = nullptr;  // a native's behaviour under `new`, when it differs
    Code code;
    bool second = false;  // DefineFunction2
    std::string name;
    std::vector<std::string> params;
    std::vector<uint8_t> paramRegisters;  // DefineFunction2: 0 for none
    uint8_t registerCount = 0;
    uint16_t flags = 0;
    std::vector<Object*> scope;  // the scope chain where it was defined
    Object* baseClip = nullptr;  // the timeline it was defined on
    // The loaded movie whose code defined it (Host::ClipOrigin), which it stays: null for
    // the main movie.
    const std::string* origin = nullptr;
    std::shared_ptr<const std::vector<std::string>> pool;  // constant pool in force
    bool stopped = false;  // a bound stopped a call of it from the player: not called so again
};

// What a native object of the scripts keeps (a bitmap's pixels), freed with the object.
struct NativeData {
    virtual ~NativeData() = default;
};

class Object {
public:
    enum class Kind : uint8_t { Plain, Function, Array, Boxed, Date, Clip, TextField, Button, Activation, Super, Video };
    explicit Object(Kind k) : kind(k) {}

    Kind kind;
    Object* proto = nullptr;  // __proto__
    std::unique_ptr<FunctionData> fn;
    std::vector<Value> elems;  // Array
    Value boxed;               // Number, String, Boolean, Date (its time)
    void* native = nullptr;    // what a clip, text field or button object stands for (null when gone)
    Object* related = nullptr;  // a Color's clip, a super's home object
    Value self;                 // a super object's this
    std::shared_ptr<NativeData> data;
    PropertyTable props;  // by folded name
    struct Watch {
        Object* fn;
        Value data;
        bool busy = false;  // its watcher runs
    };
    std::map<std::string, Watch> watches;  // by folded name
    std::vector<Object*> interfaces;      // implementsOp on a constructor
    uint32_t nextOrder = 0;
    bool marked = false;

    Property* Find(const std::string& key)
    {
        auto it = props.find(key);
        return it == props.end() ? nullptr : &it->second;
    }
    // Sets an own data property (no setters, no flags checked); returns it.
    Property& Put(const std::string& key, const std::string& name, Value v, uint16_t flags = 0)
    {
        auto [it, made] = props.try_emplace(key);
        if (made) {
            it->second.name = name;
            it->second.flags = flags;
            it->second.order = nextOrder++;
        }
        it->second.value = std::move(v);
        return it->second;
    }
    bool IsCallable() const { return fn != nullptr; }
    // Clips, text fields and buttons: their display properties come from the player.
    bool OnStage() const
    {
        return kind == Kind::Clip || kind == Kind::TextField || kind == Kind::Button || kind == Kind::Video;
    }
};

// Limits of one movie's heap.
constexpr size_t kMaxObjects = 1u << 19;
constexpr size_t kMaxCells = 1u << 21;         // objects, properties and array elements
constexpr size_t kMaxStringBytes = 1u << 24;   // one string
constexpr size_t kMaxTextBytes = 1u << 27;     // of strings and property names kept in objects, all together
// What the heap's memory is reckoned at for the work's budget: an object with its tables, a
// cell (a property with its names, an array element) beside the text counted on its own.
// The first kHeapBytesUncharged of every heap (the prototypes and globals each movie has) are
// reckoned with the process's own memory.
constexpr size_t kObjectBytes = 384;
constexpr size_t kCellBytes = 128;
constexpr size_t kHeapBytesUncharged = 1u << 20;

class Heap {
public:
    Heap() = default;
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    Object* New(Object::Kind kind, Object* proto);
    // Frees what the objects given (and what they reach) do not reach.
    void Collect(const std::vector<Object*>& roots);
    // Whether the heap grew enough since the last collection to make another worthwhile.
    // Its memory counts as well as its objects: a few objects holding long texts are worth
    // collecting too.
    bool Due() const { return objects_.size() >= collectAt_ || Reckoned(objects_.size(), cells_, text_) >= bytesAt_; }
    // Whether the heap is over its limits (counted at the last collection, and since).
    bool Full() const;
    // Whether that many more cells and bytes of text keep the heap within its limits and
    // the budget it holds its memory in.
    bool Fits(size_t cells, size_t textBytes)
    {
        return cells_ + cells <= kMaxCells && text_ + textBytes <= kMaxTextBytes &&
               Grant(Reckoned(objects_.size(), cells_ + cells, text_ + textBytes));
    }
    void Charge(size_t cells, size_t textBytes)
    {
        cells_ += cells;
        text_ += textBytes;
        if (!Grant(Reckoned(objects_.size(), cells_, text_))) refused_ = true;
    }
    // A value's text freed as another replaces it: a text rebuilt again and again in one
    // run holds its last length, not the sum of all of them.
    void Release(size_t textBytes) { text_ -= std::min(text_, textBytes); }
    // The heap holds its memory in this budget (the work's) from now on; none: only the
    // limits above hold it.
    void SetBudget(std::shared_ptr<PLPictureBudget> budget);
    size_t Count() const { return objects_.size(); }
    // Bytes of text kept in objects.
    size_t Text() const { return text_; }
    // Makes the next chance to collect take it (what the heap holds outside it grew).
    void Hurry() { collectAt_ = 0; }

private:
    static size_t Reckoned(size_t objects, size_t cells, size_t text)
    {
        return objects * kObjectBytes + (cells > objects ? cells - objects : 0) * kCellBytes + text;
    }
    // Holds at least bytes of the budget (a little more, so that not every charge asks it);
    // false when the budget cannot give them.
    bool Grant(size_t bytes);

    // Objects are made in slots of the heap's own blocks, not one by one by the allocator: a
    // slot a collection frees takes a later object of its block, and blocks a collection
    // leaves empty are freed but for kSpareBlocks of them. The first kSmallBlocks blocks are
    // of 64 KB; a heap holding more takes blocks of 2 MB from largepages, backed by huge
    // pages where the system gives them (filling a large heap takes a fault for each 2 MB,
    // not for each page). The slots held are at most the most objects held at once,
    // rounded up to whole blocks, and kSpareBlocks empty blocks.
    struct Block;
    struct Slot {
        Block* block;
        Slot* next;  // while free: the next free slot of its block
        alignas(Object) unsigned char object[sizeof(Object)];
    };
    struct Block {
        Slot* free = nullptr;  // freed by collections
        uint32_t used = 0;     // slots handed out at least once
        uint32_t live = 0;     // objects in it
        uint32_t capacity = 0;
        bool open = false;  // listed in open_
        bool mapped = false;
    };
    static constexpr size_t kSmallBlockBytes = 64u << 10;
    static constexpr size_t kLargeBlockBytes = 2u << 20;
    static constexpr size_t kSmallBlocks = 128;
    static constexpr size_t kSpareBlocks = 2;
    static Block* MakeBlock(bool large);
    static void FreeBlock(Block* b);
    static Slot* Items(Block* b);
    Slot* Take();
    void Free(Object* o);
    void DropEmptyBlocks();

    std::vector<Block*> blocks_;
    std::vector<Block*> open_;  // blocks with a slot to take, the last taken from first
    std::vector<Object*> objects_;
    size_t collectAt_ = 4096;
    size_t bytesAt_ = kFirstBytesAt;
    static constexpr size_t kFirstBytesAt = 16u << 20;
    size_t cells_ = 0, text_ = 0;
    PLBudgetShare share_{nullptr};
    bool refused_ = false;  // the budget refused what was counted since the last collection
};

}  // namespace flash::avm
