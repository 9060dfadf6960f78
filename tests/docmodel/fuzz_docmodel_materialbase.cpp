// libFuzzer target: any bytes opened as a material library are refused or give a library
// whose "BaseInfo" was read and whose items open, read to their end (trailer included)
// and clone without a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "docmodel/MaterialBase.h"
#include "platform/text/codepage.h"

namespace {

// Item names come from the enumerator as UTF-16, while OpenMaterialStream takes GBK paths, so each
// name is converted before it joins a path. A null name gives an empty string.
std::string WideName(const OLECHAR* name)
{
    std::u16string wide;
    for (const OLECHAR* p = name; p && *p; ++p) wide.push_back(static_cast<char16_t>(*p));
    return text::Utf16ToGbk(wide);
}

// A refused item is no failure of the target, so it returns quietly. The result codes of the reads
// are mostly ignored too, since only a fault counts.
void ReadItem(CMaterialBase& base, const std::string& path)
{
    void* result = nullptr;
    if (base.OpenMaterialStream(path.c_str(), &result, FALSE, 1) != 1 || !result) return;
    auto* stream = static_cast<IStream*>(result);
    STATSTG st{};
    // The size check keeps the seek to -28 from the end from landing before the start of a shorter
    // item.
    if (SUCCEEDED(stream->Stat(&st, STATFLAG_NONAME)) && st.cbSize.QuadPart >= 28) {
        // The 28-byte item trailer at the end, then the data from the start.
        LARGE_INTEGER at;
        at.QuadPart = -28;
        BYTE trailer[28];
        ULONG got = 0;
        if (SUCCEEDED(stream->Seek(at, STREAM_SEEK_END, nullptr))) stream->Read(trailer, sizeof trailer, &got);
    }
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::vector<BYTE> buffer(4096);
    ULONG got = 0;
    // At most 256 reads of 4096 bytes, 1 MiB in all, so an item that keeps reporting data cannot
    // stall a run.
    for (int i = 0; i < 256 && SUCCEEDED(stream->Read(buffer.data(), 4096, &got)) && got > 0; ++i) {
    }
    IStream* clone = nullptr;
    if (SUCCEEDED(stream->Clone(&clone)) && clone) {
        clone->Read(buffer.data(), 16, &got);
        clone->Release();
    }
    stream->Release();
}

// Recursion stops below depth 16, and items is shared by reference, so the limit of 64 holds for
// the whole library and not for each storage.
void Walk(CMaterialBase& base, IStorage* storage, const std::string& prefix, int depth, int& items)
{
    IEnumSTATSTG* e = nullptr;
    if (depth > 16 || FAILED(storage->EnumElements(0, nullptr, 0, &e)) || !e) return;
    STATSTG st;
    ULONG n = 0;
    while (items < 64 && e->Next(1, &st, &n) == S_OK) {
        const std::string path = prefix + WideName(st.pwcsName);
        // The enumerator allocates the name for the caller, so it is freed here, after the path
        // has taken its copy.
        CoTaskMemFree(st.pwcsName);
        ++items;
        if (st.type == STGTY_STREAM) {
            ReadItem(base, path);
        } else if (st.type == STGTY_STORAGE) {
            void* sub = nullptr;
            // A last argument of 0 asks for a storage, where ReadItem passes 1 for a stream. The
            // reference is released once the recursion is back.
            if (base.OpenMaterialStream(path.c_str(), &sub, FALSE, 0) == 1 && sub) {
                Walk(base, static_cast<IStorage*>(sub), path + "\\", depth + 1, items);
                static_cast<IStorage*>(sub)->Release();
            }
        }
    }
    e->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22)) return 0;
    // The process id keeps parallel fuzzing processes off each other's file, while runs in one
    // process reuse the same name.
    static const std::string path = "/tmp/zv-fuzz-library-" + std::to_string(getpid()) + ".zvb";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        // The inner block destroys the library before the file is removed. A refused input shows
        // only as a null m_pRootStorage.
        CMaterialBase base(path.c_str(), FALSE, 2, 0);
        int items = 0;
        if (base.m_pRootStorage) Walk(base, base.m_pRootStorage, "", 0, items);
    }
    std::remove(path.c_str());
    return 0;
}
