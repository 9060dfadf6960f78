/*
 * Keeps registry keys as a tree in memory and looks up, adds and removes entries in it. Names are
 * compared through Compare, so the sorted order of subkeys and the equality test agree on case. A
 * path is handled in two steps: SplitPath cuts it into names and checks their limits, then Walk
 * follows those names down from a root and creates nothing. Keys own what lies below them, so
 * removing one frees its whole subtree.
 */
#include "platform/registry/store.h"

#include <algorithm>

#include "platform/text/codepage.h"

namespace reg {

namespace {

int Compare(const std::string& a, const std::string& b)
{
    return text::CompareNoCase(a.data(), a.size(), b.data(), b.size());
}

// The null at index 4 keeps HKEY_CURRENT_CONFIG at index 5. RootName, RootIndex and Walk all treat
// that slot as having no root.
const char* const kRootNames[kRootCount] = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS", nullptr, "HKEY_CURRENT_CONFIG",
};

}  // namespace

bool SameName(const std::string& a, const std::string& b) { return Compare(a, b) == 0; }

Key* Key::Find(const std::string& child)
{
    return const_cast<Key*>(static_cast<const Key*>(this)->Find(child));
}

const Key* Key::Find(const std::string& child) const
{
    // The search relies on subkeys being sorted by Compare. It stops at the first name not below
    // child, which may be a different name, hence the equality test after it.
    auto it = std::lower_bound(subkeys.begin(), subkeys.end(), child,
                               [](const std::unique_ptr<Key>& k, const std::string& n) { return Compare(k->name, n) < 0; });
    return it != subkeys.end() && SameName((*it)->name, child) ? it->get() : nullptr;
}

Key* Key::Obtain(const std::string& child, bool* created)
{
    auto it = std::lower_bound(subkeys.begin(), subkeys.end(), child,
                               [](const std::unique_ptr<Key>& k, const std::string& n) { return Compare(k->name, n) < 0; });
    if (it != subkeys.end() && SameName((*it)->name, child)) {
        if (created) *created = false;
        return it->get();
    }
    auto key = std::make_unique<Key>();
    key->name = child;
    Key* raw = key.get();
    // Inserting at the lower bound keeps the order Find needs. Only the owning pointers shift, so
    // Key pointers handed out earlier stay valid.
    subkeys.insert(it, std::move(key));
    if (created) *created = true;
    return raw;
}

bool Key::Remove(const std::string& child)
{
    for (auto it = subkeys.begin(); it != subkeys.end(); ++it) {
        if (SameName((*it)->name, child)) {
            subkeys.erase(it);
            return true;
        }
    }
    return false;
}

Value* Key::FindValue(const std::string& value)
{
    return const_cast<Value*>(static_cast<const Key*>(this)->FindValue(value));
}

const Value* Key::FindValue(const std::string& value) const
{
    for (const Value& v : values)
        if (SameName(v.name, value)) return &v;
    return nullptr;
}

void Key::SetValue(const std::string& value, DWORD type, std::vector<uint8_t> data)
{
    if (Value* v = FindValue(value)) {
        v->type = type;
        v->data = std::move(data);
        return;
    }
    // Growing the vector can move its elements, so Value pointers obtained earlier must not be
    // used after this.
    values.push_back(Value{value, type, std::move(data)});
}

bool Key::RemoveValue(const std::string& value)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (SameName(it->name, value)) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

const char* RootName(int index) { return index >= 0 && index < kRootCount ? kRootNames[index] : nullptr; }

int RootIndex(const std::string& name)
{
    for (int i = 0; i < kRootCount; ++i)
        if (kRootNames[i] && SameName(name, kRootNames[i])) return i;
    return -1;
}

void Store::Clear()
{
    for (Key& k : roots) {
        k.values.clear();
        k.subkeys.clear();
    }
}

bool Store::SplitPath(const std::string& path, std::vector<std::string>* names)
{
    names->clear();
    std::string cur;
    for (size_t i = 0; i < path.size();) {
        const size_t n = text::CharLength(path.data(), i, path.size());
        // The second byte of a GBK character can equal a backslash, so only a one-byte character
        // counts as a separator.
        if (n == 1 && path[i] == '\\') {
            if (cur.empty()) return false;
            names->push_back(cur);
            cur.clear();
        } else {
            cur.append(path, i, n);
            if (cur.size() > kMaxKeyName) return false;
        }
        i += n;
    }
    // "A\B" and "A\B\" both give A and B. An empty path gives no names, and Walk then returns the
    // root itself.
    if (!cur.empty()) names->push_back(cur);
    return names->size() <= kMaxDepth;
}

Key* Store::Walk(int root, const std::vector<std::string>& names)
{
    if (root < 0 || root >= kRootCount || !kRootNames[root]) return nullptr;
    Key* k = &roots[root];
    for (const std::string& n : names) {
        k = k->Find(n);
        if (!k) return nullptr;
    }
    return k;
}

}  // namespace reg
