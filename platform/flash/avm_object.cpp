// The script heap: allocation and mark and sweep.
#include "platform/flash/avm_object.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/win/largepages.h"

namespace flash::avm {

// Keeps script objects in slots of shared blocks and reclaims them by mark and sweep. New takes a
// slot, lists the object in objects_ and charges its reckoned size to the budget share. Collect
// marks from the roots, frees what stayed unmarked, then replaces the running counts with exact
// ones and sets the thresholds for the next collection. On destruction the objects must be
// destroyed before the blocks are freed, since they live inside them.
Heap::~Heap()
{
    for (Object* o : objects_) o->~Object();
    for (Block* b : blocks_) FreeBlock(b);
}

Heap::Slot* Heap::Items(Block* b)
{
    // Rounded up so that slot 0 is aligned: a 24-byte header with 16-byte alignment puts it at
    // offset 32.
    constexpr size_t header = (sizeof(Block) + alignof(Slot) - 1) / alignof(Slot) * alignof(Slot);
    return reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(b) + header);
}

Heap::Block* Heap::MakeBlock(bool large)
{
    // Large blocks on a large-page boundary, so that huge pages can back them whole.
    const size_t bytes = large ? kLargeBlockBytes : kSmallBlockBytes;
    void* at = large ? largepages::Allocate(bytes) : ::operator new(bytes);
    // Plain operator new throws by itself; this gives a null from the large path the same outcome.
    if (!at) throw std::bad_alloc();
    // The slots are left uninitialised: they are written as they are taken.
    Block* b = new (at) Block;
    const size_t header = reinterpret_cast<unsigned char*>(Items(b)) - reinterpret_cast<unsigned char*>(b);
    b->capacity = static_cast<uint32_t>((bytes - header) / sizeof(Slot));
    b->mapped = large;
    return b;
}

void Heap::FreeBlock(Block* b)
{
    if (b->mapped)
        largepages::Free(b, kLargeBlockBytes);
    else
        ::operator delete(b);
}

Heap::Slot* Heap::Take()
{
    // Freed slots are reused before untouched ones. A full block is delisted here, on the next
    // attempt, not when its last slot goes.
    while (!open_.empty()) {
        Block* b = open_.back();
        Slot* s = b->free;
        if (s) {
            b->free = s->next;
        } else if (b->used < b->capacity) {
            s = &Items(b)[b->used++];
            // Written only at a slot's first use. Free leaves it in place and relies on it to find
            // the block.
            s->block = b;
        } else {
            b->open = false;
            open_.pop_back();
            continue;
        }
        ++b->live;
        return s;
    }
    // Room first, so that a block made is always listed.
    if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 16);
    if (open_.size() == open_.capacity()) open_.reserve(2 * open_.size() + 16);
    // Judged by the blocks held now: the 129th is large, but once a collection leaves fewer than
    // 128, new ones are small again.
    Block* b = MakeBlock(blocks_.size() >= kSmallBlocks);
    blocks_.push_back(b);
    b->open = true;
    open_.push_back(b);
    Slot* s = &Items(b)[b->used++];
    s->block = b;
    ++b->live;
    return s;
}

void Heap::Free(Object* o)
{
    // The object is its slot's storage.
    Slot* s = reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(o) - offsetof(Slot, object));
    o->~Object();
    Block* b = s->block;
    s->next = b->free;
    b->free = s;
    --b->live;
    // A block delisted as full has a slot again; the flag keeps it from being listed twice.
    if (!b->open) {
        b->open = true;
        open_.push_back(b);
    }
}

void Heap::DropEmptyBlocks()
{
    size_t kept = 0, spare = 0;
    for (Block* b : blocks_) {
        // The count rises for empty blocks only, so the first two stay and the third is freed.
        if (b->live == 0 && ++spare > kSpareBlocks)
            FreeBlock(b);
        else
            blocks_[kept++] = b;
    }
    blocks_.resize(kept);
    // The old list may point at blocks just freed, so it is rebuilt from those kept.
    open_.clear();
    for (Block* b : blocks_) {
        b->open = b->free || b->used < b->capacity;
        if (b->open) open_.push_back(b);
    }
}

Object* Heap::New(Object::Kind kind, Object* proto)
{
    Object* o = new (Take()->object) Object(kind);
    o->proto = proto;
    objects_.push_back(o);
    // The object is a cell itself, as in Collect; Reckoned subtracts the objects from the cells so
    // that it is not charged twice.
    ++cells_;
    // A refusal does not fail the call: the object is returned, and Full reports the refusal until
    // Collect or SetBudget decides it anew.
    if (!Grant(Reckoned(objects_.size(), cells_, text_))) refused_ = true;
    return o;
}

bool Heap::Full() const
{
    return objects_.size() > kMaxObjects || cells_ > kMaxCells || text_ > kMaxTextBytes || refused_;
}

void Heap::SetBudget(std::shared_ptr<PLPictureBudget> budget)
{
    share_.Reset(std::move(budget));
    refused_ = !Grant(Reckoned(objects_.size(), cells_, text_));
}

bool Heap::Grant(size_t bytes)
{
    bytes = bytes > kHeapBytesUncharged ? bytes - kHeapBytesUncharged : 0;
    if (bytes <= static_cast<size_t>(share_.Held())) return true;
    constexpr size_t kStep = 1u << 20;
    // Asks for an eighth more, in whole megabytes: 10 MB becomes 11.25, then 12, and later calls
    // up to 12 return above. If that is refused, the exact amount is tried.
    const size_t more = ((bytes + bytes / 8) + kStep - 1) / kStep * kStep;
    return share_.Hold(static_cast<long long>(more)) || share_.Hold(static_cast<long long>(bytes));
}

namespace {

void MarkValue(const Value& v, std::vector<Object*>& work)
{
    if (v.type == Value::ObjectRef && v.o && !v.o->marked) work.push_back(v.o);
}

void MarkObject(Object* o, std::vector<Object*>& work)
{
    if (o && !o->marked) work.push_back(o);
}

}  // namespace

void Heap::Collect(const std::vector<Object*>& roots)
{
    // An explicit list instead of recursion, so that a long chain of objects cannot exhaust the
    // call stack.
    std::vector<Object*> work(roots.begin(), roots.end());
    size_t cells = 0, text = 0;
    while (!work.empty()) {
        Object* o = work.back();
        work.pop_back();
        // Marks are set here, not when queued, so an object may be listed several times; this
        // check has it counted once.
        if (!o || o->marked) continue;
        o->marked = true;
        // Members an object has made when first needed are not made here: they hold
        // nothing yet.
        const PropertyTable::Map& props = o->props.Unfilled();
        cells += 1 + props.size() + o->elems.size();
        MarkObject(o->proto, work);
        MarkObject(o->related, work);
        MarkValue(o->self, work);
        MarkValue(o->boxed, work);
        text += o->boxed.s.size() + o->self.s.size();
        for (const auto& [key, p] : props) {
            MarkValue(p.value, work);
            MarkObject(p.getter, work);
            MarkObject(p.setter, work);
            text += key.size() + p.name.size() + p.value.s.size();
        }
        for (const Value& v : o->elems) {
            MarkValue(v, work);
            text += v.s.size();
        }
        for (const auto& [key, w] : o->watches) {
            MarkObject(w.fn, work);
            MarkValue(w.data, work);
            text += key.size() + w.data.s.size();
        }
        for (Object* i : o->interfaces) MarkObject(i, work);
        if (o->fn) {
            for (Object* s : o->fn->scope) MarkObject(s, work);
            MarkObject(o->fn->baseClip, work);
        }
    }
    size_t kept = 0;
    for (Object* o : objects_) {
        if (o->marked) {
            o->marked = false;
            // Compacts in place: kept never passes the object being read.
            objects_[kept++] = o;
        } else {
            Free(o);
        }
    }
    objects_.resize(kept);
    DropEmptyBlocks();
    cells_ = cells;
    text_ = text;
    // With 1000 objects kept the next collection is due at 4096, with 10000 at 20000.
    collectAt_ = std::max<size_t>(4096, kept * 2);
    bytesAt_ = std::max(kFirstBytesAt, 2 * Reckoned(kept, cells, text));
    // What was freed goes back to the budget, but for the step above what is kept.
    const size_t bytes = Reckoned(kept, cells, text);
    const size_t charged = bytes > kHeapBytesUncharged ? bytes - kHeapBytesUncharged : 0;
    // The min lets the share only shrink here: 8 MB charged leaves at most 10 MB held. Grant then
    // raises it if it is too little.
    share_.Hold(std::min<long long>(share_.Held(), static_cast<long long>(charged + charged / 8 + (1u << 20))));
    refused_ = !Grant(bytes);
}

}  // namespace flash::avm
