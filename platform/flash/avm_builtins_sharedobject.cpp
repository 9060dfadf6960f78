// The SharedObject class of the scripts (version 6 on): local shared objects, kept on disk
// beside the settings store, in a folder per origin of the movie (its site, or
// "localhost" for a file) and under it the movie's path (or the part of it a movie names)
// and the object's name. Each origin holds at most kStoreCap bytes, its files and folders
// counted too. Objects are written at flush and as the movie ends; a file that cannot be
// read back is an empty object.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/flash/avm_vm.h"
#include "platform/net/address.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"

namespace flash::avm {

namespace fs = std::filesystem;

// The shared objects asked for by one movie (the movie itself, or one it loaded): where its
// origin's store is, and each object with its data and file.
struct OriginStore {
    struct Entry {
        Object* so;
        Object* data;
        fs::path file;
    };
    bool known = false;                // the place below was worked out
    fs::path origin;                   // the origin's folder; empty: no store
    std::vector<std::string> path;     // the movie's path, by parts
    std::vector<Entry> entries;
};

// The shared objects of a movie's machine, by the movie whose code asked for them: a movie
// it loaded keeps those of its own origin.
class SharedObjects {
public:
    std::map<std::string, OriginStore> stores;  // by the asking movie's load address; "" the movie's own
};

namespace {
namespace sharedobject {

constexpr size_t kStoreCap = 100 * 1024;     // bytes of one origin's objects
constexpr size_t kMaxFileBytes = 1u << 20;   // an object written or read
constexpr int kMaxNesting = 256;             // objects within objects
constexpr size_t kEntryBytes = 512;          // what a file or folder counts against the cap, besides its bytes
// Steps a file of the store walked costs (its size looked up by its path, about 4 us here),
// and a folder (opened and read besides, about 17 us): a step is about 4 ns.
constexpr long kEntryCost = 1000;
constexpr long kFolderCost = 4000;
constexpr size_t kMaxPart = 200;             // bytes of one part of a name
constexpr size_t kMaxName = 1000;
constexpr size_t kMaxSharedObjects = 256;         // shared objects of one movie
constexpr long kFileCost = 20000;            // steps a read or write of a file costs, besides its bytes
const char kMagic[] = "ZVSO1\n";

// ------------------------------------------------------------------ places

// A part of the movie's own path or origin as a folder name: control characters, "%",
// separators and a leading "." escaped, so that no part is "." or "..".
std::string FolderName(const std::string& part)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < part.size(); ++i) {
        auto c = static_cast<unsigned char>(part[i]);
        if (c < 0x20 || c == 0x7F || c == '%' || c == '/' || c == '\\' || (i == 0 && c == '.')) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out.substr(0, 240);
}

std::vector<std::string> Parts(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path + "/") {
        if (c == '/' || c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

size_t FindNoCase(const std::string& s, const char* what)
{
    const size_t n = std::strlen(what);
    for (size_t i = 0; i + n <= s.size(); ++i)
        if (text::CompareNoCase(s.data() + i, n, what, n) == 0) return i;
    return std::string::npos;
}

// The address (UTF-8) of the movie that loaded as `asking` named it, taken against the main
// movie's own; "" when it cannot be told.
std::string AddressOf(Vm& vm, const std::string& asking)
{
    const std::string main = vm.host().MovieAddress();
    if (asking.empty()) return main;
    const std::string resolved = zvnet::ResolveRelative(text::Utf8ToGbk(main), text::Utf8ToGbk(asking));
    return resolved.empty() ? std::string() : text::GbkToUtf8(resolved);
}

// The origin's folder and the movie's path from its address: a site for an http or https
// address (a library item's address included), "localhost" and the file's path otherwise.
void Locate(Vm& vm, OriginStore* so, const std::string& asking)
{
    so->known = true;
    const std::string address = AddressOf(vm, asking);
    if (address.empty()) return;
    std::string domain, path;
    size_t web = FindNoCase(address, "http://");
    if (web == std::string::npos) web = FindNoCase(address, "https://");
    if (web != std::string::npos) {
        const std::string url = address.substr(web);
        domain = zvnet::SiteOf(text::Utf8ToGbk(url));
        if (domain.empty()) return;
        const size_t host = url.find("://") + 3;
        const size_t slash = url.find_first_of("/?#", host);
        if (slash != std::string::npos && url[slash] == '/') path = url.substr(slash, url.find_first_of("?#", slash) - slash);
    } else {
        domain = "localhost";
        const size_t scheme = address.find("://");
        path = scheme == std::string::npos ? address : address.substr(scheme + 3);
    }
    so->path = Parts(path);
    fs::path base = fs::path(reg::StorePath()).parent_path();
    if (base.empty()) return;
    so->origin = base / "flash-shared-objects" / FolderName(domain);
}

bool ValidUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// The parts of an object's name: none of the characters names may not hold, no empty
// part, no "." or ".."; empty when the name is refused.
std::vector<std::string> NameParts(const std::string& name)
{
    if (name.empty() || name.size() > kMaxName || !ValidUtf8(name)) return {};
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || std::strchr("~%&\\;:\"',<>?# ", c)) return {};
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == ".." || part.size() > kMaxPart) return {};
        parts.push_back(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// ------------------------------------------------------------------ writing

class Writer {
public:
    // Writes into out, or (out null) only counts the bytes it would write. The work is
    // charged to the running script, when there is one.
    Writer(Vm& vm, std::string* out) : vm_(vm), out_(out) {}

    // The data's properties; false when it grew past kMaxFileBytes (a write stops there).
    bool Data(Object* data)
    {
        Put(kMagic, std::strlen(kMagic));
        index_.emplace(data, 0);
        Properties(data, 0);
        return size_ <= kMaxFileBytes;
    }
    size_t Size() const { return size_; }

private:
    bool Stopped() const { return out_ && size_ > kMaxFileBytes; }
    void Put(const char* p, size_t n)
    {
        size_ += n;
        if (out_) out_->append(p, n);
    }
    void Put(char c) { Put(&c, 1); }
    void U32(uint32_t v)
    {
        char b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        Put(b, 4);
    }
    void Double(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        char b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
        Put(b, 8);
    }
    void Text(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        Put(s.data(), s.size());
        vm_.SpendOnText(s.size());
    }

    // Whether a value is kept: functions, clips, fields and buttons are not.
    static bool Kept(const Value& v)
    {
        if (!v.IsObject()) return true;
        const Object* o = v.o;
        return !o->IsCallable() && !o->OnStage() && o->kind != Object::Kind::Activation &&
               o->kind != Object::Kind::Super;
    }

    // Own enumerable data properties, oldest first (a count needs no order).
    void Properties(Object* o, int depth)
    {
        vm_.Spend(static_cast<long>(o->props.size()) * kStepsPerPropertyWalked + 1);
        // Each property writes five bytes at least (its name's length and its kind): a write
        // that cannot fit stops as soon as it has more than that, before it puts them in order.
        const size_t room = out_ ? (kMaxFileBytes - std::min(size_, kMaxFileBytes)) / 5 : SIZE_MAX;
        std::vector<const Property*> list;
        for (const auto& [key, p] : o->props)
            if (!(p.flags & DontEnum) && !p.getter && !p.setter && Kept(p.value)) {
                if (list.size() == room) {
                    size_ = kMaxFileBytes + 1;
                    return;
                }
                list.push_back(&p);
            }
        if (out_)
            std::sort(list.begin(), list.end(), [](const Property* a, const Property* b) { return a->order < b->order; });
        Put('o');
        U32(static_cast<uint32_t>(list.size()));
        for (const Property* p : list) {
            if (Stopped()) return;
            Text(p->name);
            Write(p->value, depth + 1);
        }
    }

    void Write(const Value& v, int depth)
    {
        if (Stopped()) return;
        switch (v.type) {
        case Value::Undefined: Put('u'); return;
        case Value::Null: Put('n'); return;
        case Value::Boolean: Put(v.b ? 't' : 'f'); return;
        case Value::Number:
            Put('d');
            Double(v.n);
            return;
        case Value::String:
            Put('s');
            Text(v.s);
            return;
        case Value::ObjectRef: break;
        }
        Object* o = v.o;
        if (!Kept(v) || depth > kMaxNesting) {
            Put('u');
            return;
        }
        if (o->kind == Object::Kind::Boxed) {
            Write(o->boxed, depth);
            return;
        }
        auto seen = index_.find(o);
        if (seen != index_.end()) {
            Put('r');
            U32(seen->second);
            return;
        }
        index_.emplace(o, static_cast<uint32_t>(index_.size()));
        if (o->kind == Object::Kind::Date) {
            Put('D');
            Double(o->boxed.type == Value::Number ? o->boxed.n : std::nan(""));
        } else if (o->kind == Object::Kind::Array) {
            vm_.Spend(static_cast<long>(o->elems.size()) + 1);
            Put('a');
            U32(static_cast<uint32_t>(o->elems.size()));
            for (const Value& e : o->elems) {
                if (Stopped()) return;
                Write(e, depth + 1);
            }
        } else {
            Properties(o, depth);
        }
    }

    Vm& vm_;
    std::string* out_;
    size_t size_ = 0;
    std::unordered_map<const Object*, uint32_t> index_;  // objects by the order they were written
};

// ------------------------------------------------------------------ reading

class Reader {
public:
    Reader(Vm& vm, const std::string& in) : vm_(vm), in_(in) {}

    // The data's properties onto data; false (and nothing set) when the bytes are no object.
    bool Data(Object* data)
    {
        const size_t magic = std::strlen(kMagic);
        if (in_.compare(0, magic, kMagic) != 0) return false;
        pos_ = magic;
        objects_.push_back(data);
        std::vector<std::pair<std::string, Value>> props;
        if (Get() != 'o' || !Properties(&props, 0) || pos_ != in_.size()) return false;
        for (auto& [name, v] : props) data->Put(vm_.Key(name), name, std::move(v));
        return true;
    }

private:
    int Get() { return pos_ < in_.size() ? static_cast<unsigned char>(in_[pos_++]) : -1; }
    bool U32(uint32_t* v)
    {
        if (in_.size() - pos_ < 4) return false;
        *v = 0;
        for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(static_cast<unsigned char>(in_[pos_++])) << (8 * i);
        return true;
    }
    bool Double(double* d)
    {
        if (in_.size() - pos_ < 8) return false;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(static_cast<unsigned char>(in_[pos_++])) << (8 * i);
        std::memcpy(d, &bits, sizeof bits);
        return true;
    }
    bool Text(std::string* s)
    {
        uint32_t n;
        if (!U32(&n) || n > in_.size() - pos_) return false;
        *s = in_.substr(pos_, n);
        pos_ += n;
        return true;
    }

    bool Properties(std::vector<std::pair<std::string, Value>>* props, int depth)
    {
        uint32_t n;
        if (!U32(&n) || n > in_.size() - pos_) return false;
        for (uint32_t i = 0; i < n; ++i) {
            std::string name;
            Value v;
            if (!Text(&name) || name.empty() || !Read(&v, depth + 1)) return false;
            props->emplace_back(std::move(name), std::move(v));
        }
        return true;
    }

    bool Read(Value* v, int depth)
    {
        if (depth > kMaxNesting + 1) return false;
        switch (Get()) {
        case 'u': *v = Value(); return true;
        case 'n': *v = Value::NullValue(); return true;
        case 't': *v = Value::Bool(true); return true;
        case 'f': *v = Value::Bool(false); return true;
        case 'd': {
            double d;
            if (!Double(&d)) return false;
            *v = Value::Num(d);
            return true;
        }
        case 's': {
            std::string s;
            if (!Text(&s)) return false;
            *v = vm_.MakeString(std::move(s));
            return true;
        }
        case 'r': {
            uint32_t i;
            if (!U32(&i) || i >= objects_.size()) return false;
            *v = Value::Obj(objects_[i]);
            return true;
        }
        case 'D': {
            double d;
            if (!Double(&d)) return false;
            Object* date = vm_.NewObject(vm_.dateProto);
            date->kind = Object::Kind::Date;
            date->boxed = Value::Num(d);
            objects_.push_back(date);
            *v = Value::Obj(date);
            return true;
        }
        case 'a': {
            uint32_t n;
            if (!U32(&n) || n > in_.size() - pos_) return false;
            Object* a = vm_.NewArray();
            objects_.push_back(a);
            for (uint32_t i = 0; i < n; ++i) {
                Value e;
                if (!Read(&e, depth + 1)) return false;
                vm_.AddElement(a, std::move(e));
            }
            *v = Value::Obj(a);
            return true;
        }
        case 'o': {
            Object* o = vm_.NewObject();
            objects_.push_back(o);
            std::vector<std::pair<std::string, Value>> props;
            if (!Properties(&props, depth)) return false;
            for (auto& [name, p] : props) o->Put(vm_.Key(name), name, std::move(p));
            *v = Value::Obj(o);
            return true;
        }
        default: return false;
        }
    }

    Vm& vm_;
    const std::string& in_;
    size_t pos_ = 0;
    std::vector<Object*> objects_;
};

// ------------------------------------------------------------------ the store

// What the origin keeps on disk, its files and folders counted too (the file given left
// out); the walk stops past the cap. Each entry walked is charged.
size_t StoreBytes(Vm& vm, const fs::path& origin, const fs::path& except, size_t cap = kStoreCap)
{
    std::error_code ec;
    size_t total = 0;
    for (fs::recursive_directory_iterator it(origin, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        vm.Spend(it->is_directory(sec) ? kFolderCost : kEntryCost);
        if (it->path() == except) continue;
        total += kEntryBytes;
        if (it->is_regular_file(sec)) {
            const auto size = it->file_size(sec);
            if (!sec) total += static_cast<size_t>(size);
        }
        if (total > cap) break;
    }
    return total;
}

// What one entry of the store counts in StoreBytes: nothing when there is none.
size_t EntryBytes(const fs::path& file)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return 0;
    const auto size = fs::is_regular_file(file, ec) ? fs::file_size(file, ec) : 0;
    return kEntryBytes + (ec ? 0 : static_cast<size_t>(size));
}

// The store's bytes, kept as the objects are written one after another as a movie ends, so
// that the store is walked once rather than for each of them.
struct Tally {
    static constexpr size_t kUnknown = SIZE_MAX;
    size_t bytes = kUnknown;
};

// The folders a file's writing makes, between the origin and the file.
size_t FoldersToMake(const fs::path& origin, const fs::path& file)
{
    std::error_code ec;
    size_t count = 0;
    for (fs::path folder = file.parent_path(); folder != origin && folder.has_relative_path() &&
                                               !fs::exists(folder, ec);
         folder = folder.parent_path())
        ++count;
    return count;
}

// A file's folders that it leaves empty go with it, up to the origin's; what the store held
// of them is returned.
size_t RemoveFile(const fs::path& origin, const fs::path& file)
{
    std::error_code ec;
    const size_t held = EntryBytes(file);
    size_t removed = fs::remove(file, ec) && !ec ? held : 0;
    for (fs::path folder = file.parent_path(); folder != origin && folder.has_relative_path();
         folder = folder.parent_path()) {
        if (!fs::remove(folder, ec) || ec) break;  // not empty, or gone already
        removed += kEntryBytes;
    }
    return removed;
}

// Writes an object's data (or takes its file away when it holds nothing); false when the
// origin's store has no room for it or the write failed. tally: the store's bytes, used and
// kept up to date in place of a walk when known.
bool Save(Vm& vm, OriginStore& store, const OriginStore::Entry& e, size_t reserve = 0, size_t* made = nullptr,
          Tally* tally = nullptr)
{
    std::string bytes;
    Writer w(vm, &bytes);
    const bool fits = w.Data(e.data);
    if (made) *made = bytes.size();
    if (!fits) return false;
    std::error_code ec;
    const bool known = tally && tally->bytes != Tally::kUnknown;
    if (bytes.size() <= std::strlen(kMagic) + 5 && reserve == 0) {
        const size_t removed = RemoveFile(store.origin, e.file);
        if (known) tally->bytes = removed <= tally->bytes ? tally->bytes - removed : Tally::kUnknown;
        return true;
    }
    const size_t entries = 1 + FoldersToMake(store.origin, e.file);
    const size_t own = known ? EntryBytes(e.file) : 0;
    const size_t others = known && own <= tally->bytes ? tally->bytes - own : StoreBytes(vm, store.origin, e.file);
    if (others + entries * kEntryBytes + std::max(bytes.size(), reserve) > kStoreCap) return false;
    // Past here the walk (if any) was whole: the tally is what the store holds after the write.
    if (tally) tally->bytes = Tally::kUnknown;
    fs::create_directories(e.file.parent_path(), ec);
    if (ec) return false;
    fs::path temp = e.file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, e.file, ec);
    if (!ec) {
        if (tally) tally->bytes = others + entries * kEntryBytes + bytes.size();
        return true;
    }
    fs::remove(temp, ec);
    return false;
}

void Load(Vm& vm, const fs::path& file, Object* data)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;
    const auto size = fs::file_size(file, ec);
    if (ec || size > kMaxFileBytes) return;
    vm.Spend(kFileCost);
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vm.SpendOnText(bytes.size());
    Reader r(vm, bytes);
    if (!r.Data(data)) data->props.clear();
}

// The entry of a shared object, and the store it is in.
OriginStore::Entry* EntryOf(Vm& vm, const Value& self, OriginStore** in = nullptr)
{
    if (!self.IsObject() || !vm.sharedObjects) return nullptr;
    for (auto& [asking, store] : vm.sharedObjects->stores)
        for (auto& e : store.entries)
            if (e.so == self.o) {
                if (in) *in = &store;
                return &e;
            }
    return nullptr;
}

// ------------------------------------------------------------------ the class

Value GetLocal(Vm& vm, const Value&, std::vector<Value>& args)
{
    if (!vm.sharedObjects) vm.sharedObjects = std::make_shared<SharedObjects>();
    const std::string* from = vm.RunningOrigin();
    const std::string asking = from ? *from : std::string();
    OriginStore& store = vm.sharedObjects->stores[asking];
    if (!store.known) Locate(vm, &store, asking);
    if (store.origin.empty() || Arg(args, 0).IsNullish()) return Value::NullValue();
    const std::vector<std::string> name = NameParts(vm.ToString(args[0]));
    if (name.empty()) return Value::NullValue();
    // The local path: the movie's own, or a part of it from its start.
    std::vector<std::string> path = store.path;
    if (!Arg(args, 1).IsNullish()) {
        std::vector<std::string> given = Parts(vm.ToString(args[1]));
        if (given.size() > path.size()) return Value::NullValue();
        for (size_t i = 0; i < given.size(); ++i)
            if (given[i] != path[i]) return Value::NullValue();
        path.resize(given.size());
    }
    fs::path file = store.origin;
    for (const std::string& part : path) file /= FolderName(part);
    for (size_t i = 0; i + 1 < name.size(); ++i) file /= name[i];
    file /= name.back() + ".sol";
    // Every entry's file is made as this one is, part by part: their texts are compared, not
    // their parts one by one.
    for (const auto& e : store.entries)
        if (e.file.native() == file.native()) return Value::Obj(e.so);
    if (store.entries.size() >= kMaxSharedObjects) return Value::NullValue();
    Value ctor = vm.Get(vm.global, "SharedObject");
    Value proto = ctor.IsObject() ? vm.Get(ctor.o, "prototype") : Value();
    Object* so = vm.NewObject(proto.IsObject() ? proto.o : nullptr);
    Object* data = vm.NewObject();
    so->Put(vm.Key("data"), "data", Value::Obj(data), DontDelete | ReadOnly);
    Load(vm, file, data);
    store.entries.push_back({so, data, file});
    vm.held.push_back(so);
    vm.held.push_back(data);
    return Value::Obj(so);
}

Value Flush(Vm& vm, const Value& self, std::vector<Value>& args)
{
    OriginStore* store = nullptr;
    OriginStore::Entry* e = EntryOf(vm, self, &store);
    if (!e) return Value::Bool(false);
    const double reserve = vm.ToNumber(Arg(args, 0));
    size_t want = std::isfinite(reserve) && reserve > 0 ? static_cast<size_t>(std::min(reserve, 1e9)) : 0;
    vm.Spend(kFileCost);
    size_t written = 0;
    const bool ok = Save(vm, *store, *e, want, &written);
    vm.SpendOnText(written);
    return Value::Bool(ok);
}

Value Clear(Vm& vm, const Value& self, std::vector<Value>&)
{
    OriginStore* store = nullptr;
    OriginStore::Entry* e = EntryOf(vm, self, &store);
    if (!e) return Value();
    e->data->props.clear();
    e->data->watches.clear();
    RemoveFile(store->origin, e->file);
    return Value();
}

Value GetSize(Vm& vm, const Value& self, std::vector<Value>&)
{
    OriginStore::Entry* e = EntryOf(vm, self);
    if (!e) return Value::Num(0);
    Writer w(vm, nullptr);
    w.Data(e->data);
    return Value::Num(w.Size() > std::strlen(kMagic) + 5 ? static_cast<double>(w.Size()) : 0);
}

Value Construct(Vm&, const Value& self, std::vector<Value>&)
{
    return self;
}

}  // namespace sharedobject
}  // namespace

void InstallSharedObjectBuiltins(Vm& vm)
{
    Object* proto = vm.NewObject();
    Object* ctor = vm.NewFunction(sharedobject::Construct, "SharedObject");
    ctor->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
    proto->Put(vm.Key("constructor"), "constructor", Value::Obj(ctor), DontEnum);
    vm.Defer(ctor, [](Vm& vm, Object* o) { vm.Method(o, "getLocal", sharedobject::GetLocal); });
    vm.Defer(proto, [](Vm& vm, Object* o) {
        vm.Method(o, "flush", sharedobject::Flush);
        vm.Method(o, "clear", sharedobject::Clear);
        vm.Method(o, "getSize", sharedobject::GetSize);
    });
    vm.global->Put(vm.Key("SharedObject"), "SharedObject", Value::Obj(ctor), DontEnum | SinceVersion6);
}

void EndSharedObjects(Vm& vm)
{
    if (!vm.sharedObjects) return;
    try {
        // One walk for them all. A store so full that no object could be written beside what it
        // holds is walked again by each write, as at a flush.
        using namespace sharedobject;
        const size_t most = kStoreCap + kMaxFileBytes + kEntryBytes;
        for (auto& [asking, store] : vm.sharedObjects->stores) {
            Tally tally;
            const size_t held = StoreBytes(vm, store.origin, fs::path(), most);
            if (held <= most) tally.bytes = held;
            for (const auto& e : store.entries) Save(vm, store, e, 0, nullptr, &tally);
        }
    } catch (...) {
        // The movie ends all the same.
    }
}

}  // namespace flash::avm
