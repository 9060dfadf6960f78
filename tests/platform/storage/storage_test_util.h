// Helpers shared by the compound-file tests: temporary folders, counted pointers,
// whole-stream reads and writes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/com/objidl.h"

namespace stgtest {

// Owns one COM reference: it releases on destruction and can be moved but not copied, so each
// reference is released once.
template <class T>
class Ptr {
public:
    Ptr() = default;
    // Takes over the caller's reference without an AddRef.
    explicit Ptr(T* p) : p_(p) {}
    ~Ptr() { reset(); }
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    // Nulls the source so that only one side releases; this also lets a std::vector hold Ptr
    // elements.
    Ptr(Ptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    // Made for out-parameters: the held reference is released first, so reusing a Ptr doesn't
    // leak. Taking the address of a filled Ptr therefore empties it.
    T** operator&()
    {
        reset();
        return &p_;
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset()
    {
        if (p_) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

class TempDir {
public:
    TempDir()
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/zv_storage_XXXXXX";
        const char* d = mkdtemp(tmpl);
        path_ = d ? d : "/tmp";
    }
    ~TempDir()
    {
        std::string cmd = "rm -rf '" + path_ + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Widens char by char without decoding UTF-8, so a non-ASCII name gets one code unit per byte.
inline std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The same n and seed always give the same bytes, so tests can recompute the expected contents
// instead of keeping them.
inline std::vector<uint8_t> Bytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, as the low bits of such a generator repeat quickly. Seed 0 starts
        // at x = 1, steps to 1103527590 and yields 0xC6 first.
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// STGM_CREATE replaces an existing element of that name. Nothing is committed here; in a
// transacted storage that is left to the caller.
inline HRESULT PutStream(IStorage* stg, const std::u16string& name, const std::vector<uint8_t>& data)
{
    Ptr<IStream> s;
    HRESULT hr = stg->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    hr = s->Write(data.data(), static_cast<ULONG>(data.size()), &written);
    // A short write counts as a failure even when the call succeeded.
    if (SUCCEEDED(hr) && written != data.size()) hr = E_FAIL;
    return hr;
}

inline HRESULT GetStream(IStorage* stg, const std::u16string& name, std::vector<uint8_t>* out)
{
    Ptr<IStream> s;
    HRESULT hr = stg->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
    if (FAILED(hr)) return hr;
    STATSTG st;
    // STATFLAG_NONAME leaves the name out, so there is no string to free.
    hr = s->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    // Sized from Stat before reading; if opening or Stat fails, out keeps its old contents.
    out->assign(static_cast<size_t>(st.cbSize.QuadPart), 0);
    ULONG got = 0;
    hr = s->Read(out->data(), static_cast<ULONG>(out->size()), &got);
    if (SUCCEEDED(hr) && got != out->size()) hr = E_FAIL;
    return hr;
}

// Names of a storage's elements in enumeration order, with 'd' or 'f' in front.
inline std::vector<std::u16string> List(IStorage* stg)
{
    std::vector<std::u16string> out;
    Ptr<IEnumSTATSTG> e;
    // A failure gives an empty list, just like a storage without elements.
    if (FAILED(stg->EnumElements(0, nullptr, 0, &e))) return out;
    STATSTG st;
    ULONG n = 0;
    while (e->Next(1, &st, &n) == S_OK && n == 1) {
        // Copies the name before it is freed; a storage "S" is listed as "dS".
        out.push_back((st.type == STGTY_STORAGE ? u"d" : u"f") + std::u16string(st.pwcsName));
        CoTaskMemFree(st.pwcsName);
    }
    return out;
}

}  // namespace stgtest
