// The registry's tree: root keys, subkeys and typed values, names compared without regard
// to the case of ASCII letters (outside double-byte characters). Names and strings are GBK.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace reg {

// Platform limits on names: a key name of 255 bytes, a value name of 16383.
const size_t kMaxKeyName = 255;
const size_t kMaxValueName = 16383;
// Keys deeper than this are refused (the platform's own limit).
const size_t kMaxDepth = 512;

bool SameName(const std::string& a, const std::string& b);

struct Value {
    std::string name;  // "" is the key's default value
    DWORD type = 0;
    std::vector<uint8_t> data;
};

class Key {
public:
    std::string name;
    std::vector<Value> values;                  // in the order they were first set
    std::vector<std::unique_ptr<Key>> subkeys;  // sorted by name without regard to case

    Key* Find(const std::string& child);
    const Key* Find(const std::string& child) const;
    // Finds or adds; created tells which.
    Key* Obtain(const std::string& child, bool* created);
    bool Remove(const std::string& child);

    Value* FindValue(const std::string& value);
    const Value* FindValue(const std::string& value) const;
    // Replaces the value of that name, keeping its place (and its first spelling).
    void SetValue(const std::string& value, DWORD type, std::vector<uint8_t> data);
    bool RemoveValue(const std::string& value);
};

// The predefined roots, by index: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
// HKEY_USERS, (performance data: none), HKEY_CURRENT_CONFIG.
const int kRootCount = 6;
const char* RootName(int index);  // null for an index without a root
int RootIndex(const std::string& name);  // -1 when no root has that name

struct Store {
    Key roots[kRootCount];
    void Clear();
    // Splits a path of names separated by "\" (double-byte aware); false for an empty name
    // inside it or names beyond the limits. A trailing "\" is allowed.
    static bool SplitPath(const std::string& path, std::vector<std::string>* names);
    Key* Walk(int root, const std::vector<std::string>& names);
};

}  // namespace reg
