/*
 * Answers registry calls from a tree of keys in memory that mirrors one file. Queries run as
 * callbacks of Read and changes as callbacks of Change; both hold the process-wide mutex, check
 * the handle and refresh the tree from the file when needed, and Change also holds a file lock
 * until the result is saved. A handle keeps names, not a pointer into the tree, because a reload
 * or a deletion can take the key away while it is open. Callbacks run with the mutex held, so they
 * must not call the public functions that lock it again.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/registry/store.h"
#include "platform/registry/storefile.h"

namespace reg {

// An empty variable counts as unset and a relative XDG_CONFIG_HOME is skipped: with ZV_REGISTRY
// unset, XDG_CONFIG_HOME=conf and HOME=/home/u, the result is /home/u/.config/zaventa/registry.
// The user database and then /tmp stand in for a missing HOME.
std::string StorePath()
{
    const char* explicitPath = std::getenv("ZV_REGISTRY");
    if (explicitPath && explicitPath[0]) return explicitPath;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/zaventa/registry";
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
    }
    return std::string(home) + "/.config/zaventa/registry";
}

namespace {

// An open key: its root and the names leading to it, as the store spells them.
struct OpenKey {
    int root;
    // Empty for a root itself.
    std::vector<std::string> names;
};

struct Registry {
    std::mutex mutex;
    std::string path;
    Store store;
    bool loaded = false;
    FileStamp stamp;
    OpenFile held;            // the file the store was read from, kept so its inode is not reused
    bool damaged = false;     // the file holds bad content; move it aside before writing
    bool unreadable = false;  // the file could not be read; never write over it
    // Handles given out and not yet closed; a pointer from a caller is dereferenced only after it
    // is found here.
    std::unordered_set<const OpenKey*> handles;
};

// Never destroyed: handles may be closed by static destructors of other modules.
Registry& TheRegistry()
{
    static Registry* r = new Registry;
    return *r;
}

// Brings the store up to date with its file (another process may have replaced it).
void Refresh(Registry& r)
{
    // Needs r.mutex held. The path is worked out on each call, so a changed environment switches
    // files; the old stamp then says nothing about the new file.
    const std::string path = StorePath();
    if (path != r.path) {
        r.path = path;
        r.loaded = false;
    }
    const FileStamp now = StampOf(path);
    if (r.loaded && now == r.stamp) return;
    std::string error;
    const LoadResult result = LoadFile(path, &r.store, &error, &r.stamp, &r.held);
    r.damaged = result == LoadResult::Damaged;
    r.unreadable = result == LoadResult::Unreadable;
    if (r.damaged)
        std::fprintf(stderr, "registry: %s: %s; using an empty store (the file will be kept as %s.damaged)\n",
                     path.c_str(), error.c_str(), path.c_str());
    else if (r.unreadable)
        std::fprintf(stderr, "registry: %s: cannot read: %s; using an empty store\n", path.c_str(), error.c_str());
    // Set after a failed read too, so that while the stamp matches, queries use the empty store
    // without reading and reporting the bad file again.
    r.loaded = true;
}

// The root handles are sign-extended 32-bit constants, so the comparison starts from the same
// negative number: HKEY_LOCAL_MACHINE, 0x80000002, lies 2 above first and gives index 2. An index
// in range that has no name is refused as well.
int RootOf(HKEY key)
{
    const intptr_t v = reinterpret_cast<intptr_t>(key);
    const intptr_t first = static_cast<int32_t>(0x80000000u);
    if (v < first || v >= first + kRootCount) return -1;
    const int index = static_cast<int>(v - first);
    return RootName(index) ? index : -1;
}

// The open key a handle stands for (roots included); false for an unknown handle.
bool Resolve(Registry& r, HKEY key, OpenKey* out)
{
    const int root = RootOf(key);
    if (root >= 0) {
        *out = OpenKey{root, {}};
        return true;
    }
    const OpenKey* k = reinterpret_cast<const OpenKey*>(key);
    if (!key || r.handles.find(k) == r.handles.end()) return false;
    *out = *k;
    return true;
}

// The caller holds r.mutex. The object lives until RegCloseKey deletes it.
HKEY NewHandle(Registry& r, int root, std::vector<std::string> names)
{
    OpenKey* k = new OpenKey{root, std::move(names)};
    r.handles.insert(k);
    return reinterpret_cast<HKEY>(k);
}

// Runs a change of the store under the file lock, then writes the store through. change
// returns the call's result and sets *changed when there is something to write.
LONG Change(HKEY key, const std::function<LONG(Registry&, const OpenKey&, bool*)>& change)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    OpenKey k;
    if (!Resolve(r, key, &k)) return ERROR_INVALID_HANDLE;
    const std::string path = StorePath();
    if (!MakeParentFolders(path)) return ERROR_CANTWRITE;
    FileLock fileLock(path);
    if (!fileLock.Held()) return ERROR_CANTWRITE;
    // The stamp is not relied on here: saving a stale tree would wipe out what the other process
    // wrote.
    r.loaded = false;  // read again under the lock: another process may just have written
    Refresh(r);
    bool changed = false;
    const LONG result = change(r, k, &changed);
    // A callback must not alter the store and then return an error or leave changed false: the
    // save is skipped here, and the alteration would stay in memory only.
    if (result != static_cast<LONG>(ERROR_SUCCESS) || !changed) return result;
    // The file may hold good content that just could not be read, so the change is refused, and
    // clearing loaded discards it from memory.
    if (r.unreadable) {
        r.loaded = false;
        return ERROR_ACCESS_DENIED;
    }
    if (r.damaged) {
        const std::string aside = path + ".damaged";
        if (std::rename(path.c_str(), aside.c_str()) == 0)
            std::fprintf(stderr, "registry: %s: damaged store moved to %s\n", path.c_str(), aside.c_str());
        r.damaged = false;
    }
    std::string error;
    if (!SaveFile(path, r.store, &error)) {
        std::fprintf(stderr, "registry: %s: %s\n", path.c_str(), error.c_str());
        r.loaded = false;  // the store in memory went ahead of the file
        return ERROR_CANTWRITE;
    }
    // Hold what was written, as after a read; no other writer can come in under the lock.
    r.held.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // With the stamp of our own write, the next query need not read the file back.
    r.stamp = StampOf(path);
    return ERROR_SUCCESS;
}

// Runs a query on the current store.
template <class F>
LONG Read(HKEY key, F query)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    OpenKey k;
    if (!Resolve(r, key, &k)) return ERROR_INVALID_HANDLE;
    Refresh(r);
    // Walking by name on each call means a key deleted through another handle or process gives
    // ERROR_KEY_DELETED, and a key created again under the same names is reachable through the old
    // handle.
    Key* node = r.store.Walk(k.root, k.names);
    if (!node) return ERROR_KEY_DELETED;
    return query(r, k, *node);
}

// Both helpers return LONG so that the returns within a lambda agree in type; its return type
// could not be deduced otherwise.
LONG Ok() { return static_cast<LONG>(ERROR_SUCCESS); }
LONG Err(DWORD code) { return static_cast<LONG>(code); }

// The names of a subkey path below an open key; an error code when the path is bad.
LONG SubPath(const OpenKey& k, LPCSTR subKey, std::vector<std::string>* names)
{
    *names = k.names;
    if (!subKey || !subKey[0]) return Ok();
    if (subKey[0] == '\\') return Err(ERROR_BAD_PATHNAME);
    std::vector<std::string> more;
    if (!Store::SplitPath(subKey, &more)) return Err(ERROR_BAD_PATHNAME);
    names->insert(names->end(), more.begin(), more.end());
    // The limit counts from the root: below a key three names deep, "a\b" makes 5.
    if (names->size() > kMaxDepth) return Err(ERROR_BAD_PATHNAME);
    return Ok();
}

std::string NameOf(LPCSTR name) { return name ? std::string(name) : std::string(); }

// Copies a name with its zero into a buffer of *size characters; *size becomes its length.
LONG CopyName(const std::string& name, LPSTR out, LPDWORD size)
{
    if (!out || !size) return Err(ERROR_INVALID_PARAMETER);
    // Equality fails too, since the zero needs a place: "abc" takes a capacity of 4 and reports 3.
    // On failure *size stays as it was, unlike in CopyData.
    if (*size <= name.size()) return Err(ERROR_MORE_DATA);
    std::memcpy(out, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return Ok();
}

// Copies value data into a buffer of *size bytes; *size becomes the data's size.
LONG CopyData(const Value& v, LPBYTE data, LPDWORD size)
{
    const DWORD needed = static_cast<DWORD>(v.data.size());
    // Without a buffer this is a size request, which succeeds and only sets *size.
    if (data) {
        if (!size) return Err(ERROR_INVALID_PARAMETER);
        if (*size < needed) {
            *size = needed;
            return Err(ERROR_MORE_DATA);
        }
        if (needed) std::memcpy(data, v.data.data(), needed);
    }
    if (size) *size = needed;
    return Ok();
}

}  // namespace

}  // namespace reg

using reg::Err;
using reg::Ok;
using reg::OpenKey;
using reg::Registry;

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                    const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition)
{
    if (!result) return Err(ERROR_INVALID_PARAMETER);
    std::vector<std::string> names;
    DWORD how = REG_OPENED_EXISTING_KEY;
    const LONG rc = reg::Change(key, [&](Registry& r, const OpenKey& k, bool* changed) {
        const LONG bad = reg::SubPath(k, subKey, &names);
        if (bad != Ok()) return bad;
        reg::Key* node = r.store.Walk(k.root, k.names);
        if (!node) return Err(ERROR_KEY_DELETED);
        // The first k.names.size() names were walked above. If "a" exists, creating "a\b\c" passes
        // through a, adds b and c, and reports a new key.
        for (size_t i = k.names.size(); i < names.size(); ++i) {
            bool created = false;
            node = node->Obtain(names[i], &created);
            names[i] = node->name;  // the stored spelling
            if (created) {
                *changed = true;
                how = REG_CREATED_NEW_KEY;
            }
        }
        return Ok();
    });
    if (rc != Ok()) return rc;
    // The handle is made only after the save succeeded, so a failed write leaves none behind.
    // Change has released the mutex by now and another thread may have closed key, hence the
    // second Resolve.
    Registry& r = reg::TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    OpenKey k;
    if (!reg::Resolve(r, key, &k)) return Err(ERROR_INVALID_HANDLE);
    *result = reg::NewHandle(r, k.root, names);
    if (disposition) *disposition = how;
    return Ok();
}

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    if (!result) return Err(ERROR_INVALID_PARAMETER);
    return reg::Read(key, [&](Registry& r, const OpenKey& k, reg::Key& node) {
        std::vector<std::string> names;
        const LONG bad = reg::SubPath(k, subKey, &names);
        if (bad != Ok()) return bad;
        reg::Key* cur = &node;
        for (size_t i = k.names.size(); i < names.size(); ++i) {
            // Nothing is created on the way; at the first missing name the call fails and *result
            // is left untouched.
            cur = cur->Find(names[i]);
            if (!cur) return Err(ERROR_FILE_NOT_FOUND);
            names[i] = cur->name;
        }
        *result = reg::NewHandle(r, k.root, names);
        return Ok();
    });
}

LONG RegCloseKey(HKEY key)
{
    // Roots are constants, not allocated objects, so there is nothing to free.
    if (reg::RootOf(key) >= 0) return Ok();
    Registry& r = reg::TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const OpenKey* k = reinterpret_cast<const OpenKey*>(key);
    if (!key || r.handles.erase(k) != 1) return Err(ERROR_INVALID_HANDLE);
    delete k;
    return Ok();
}

LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    if (!data && size) return Err(ERROR_INVALID_PARAMETER);
    const std::string valueName = reg::NameOf(name);
    if (valueName.size() > reg::kMaxValueName) return Err(ERROR_INVALID_PARAMETER);
    return reg::Change(key, [&](Registry& r, const OpenKey& k, bool* changed) {
        reg::Key* node = r.store.Walk(k.root, k.names);
        if (!node) return Err(ERROR_KEY_DELETED);
        // The type is stored without checking the data against it. Setting an identical value
        // still rewrites the file.
        node->SetValue(valueName, type, std::vector<uint8_t>(data, data + size));
        *changed = true;
        return Ok();
    });
}

LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (data && !size) return Err(ERROR_INVALID_PARAMETER);
    return reg::Read(key, [&](Registry&, const OpenKey&, reg::Key& node) {
        const reg::Value* v = node.FindValue(reg::NameOf(name));
        if (!v) return Err(ERROR_FILE_NOT_FOUND);
        // Set before the copy, so a caller whose buffer is too small still learns the type.
        if (type) *type = v->type;
        return reg::CopyData(*v, data, size);
    });
}

namespace {

// Deletes below an open key: the subkey named (null: the key's contents, kept itself).
LONG DeleteBelow(HKEY key, LPCSTR subKey, bool wholeTree)
{
    return reg::Change(key, [&](Registry& r, const OpenKey& k, bool* changed) {
        std::vector<std::string> names;
        const LONG bad = reg::SubPath(k, subKey, &names);
        if (bad != Ok()) return bad;
        reg::Key* node = r.store.Walk(k.root, names);
        // Equal lengths mean that subKey added no names, so the open key itself is gone.
        if (!node) return Err(k.names.size() == names.size() ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND);
        // Emptying a key that is already empty leaves changed false and saves a write.
        if (wholeTree && !subKey) {
            *changed = !node->subkeys.empty() || !node->values.empty();
            node->subkeys.clear();
            node->values.clear();
            return Ok();
        }
        if (names.empty()) return Err(ERROR_ACCESS_DENIED);  // a root
        // Values do not prevent deletion, only subkeys do.
        if (!wholeTree && !node->subkeys.empty()) return Err(ERROR_ACCESS_DENIED);
        const std::string last = names.back();
        names.pop_back();
        // The parent does the removing. This Walk finds it because the key below it was found
        // above under the same lock.
        r.store.Walk(k.root, names)->Remove(last);
        *changed = true;
        return Ok();
    });
}

}  // namespace

LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    if (!subKey) return Err(ERROR_INVALID_PARAMETER);
    return DeleteBelow(key, subKey, false);
}

// "" becomes null because DeleteBelow would otherwise delete the open key itself instead of
// emptying it.
LONG RegDeleteTree(HKEY key, LPCSTR subKey) { return DeleteBelow(key, subKey && subKey[0] ? subKey : nullptr, true); }

LONG RegDeleteValue(HKEY key, LPCSTR name)
{
    return reg::Change(key, [&](Registry& r, const OpenKey& k, bool* changed) {
        reg::Key* node = r.store.Walk(k.root, k.names);
        if (!node) return Err(ERROR_KEY_DELETED);
        if (!node->RemoveValue(reg::NameOf(name))) return Err(ERROR_FILE_NOT_FOUND);
        *changed = true;
        return Ok();
    });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                  LPDWORD classSize, LPFILETIME lastWrite)
{
    return reg::Read(key, [&](Registry&, const OpenKey&, reg::Key& node) {
        // The index is a position in the present list, so deletions shift it: with a, b and c,
        // after deleting a, index 1 gives c. To delete while enumerating, keep asking for index 0.
        if (index >= node.subkeys.size()) return Err(ERROR_NO_MORE_ITEMS);
        const LONG rc = reg::CopyName(node.subkeys[index]->name, name, nameSize);
        if (rc != Ok()) return rc;
        if (keyClass && classSize && *classSize > 0) keyClass[0] = '\0';
        if (classSize) *classSize = 0;
        if (lastWrite) std::memset(lastWrite, 0, sizeof *lastWrite);
        return Ok();
    });
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type, LPBYTE data,
                  LPDWORD dataSize)
{
    if (data && !dataSize) return Err(ERROR_INVALID_PARAMETER);
    return reg::Read(key, [&](Registry&, const OpenKey&, reg::Key& node) {
        if (index >= node.values.size()) return Err(ERROR_NO_MORE_ITEMS);
        const reg::Value& v = node.values[index];
        const LONG rc = reg::CopyName(v.name, name, nameSize);
        if (rc != Ok()) return rc;
        if (type) *type = v.type;
        // If the data does not fit, name and type are already filled in and *nameSize holds a
        // length. A retry must restore the capacity: after "Path" it is 4, and 4 is too small for
        // the name with its zero.
        return reg::CopyData(v, data, dataSize);
    });
}
