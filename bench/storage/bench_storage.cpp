// Material library speed: reading items through the library against reading the same
// bytes from plain files, and writing a library item by item with a commit after each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/cputime_reporter.h"
#include "docmodel/MaterialBase.h"

namespace {

constexpr int kItemSize = 100 * 1024;

std::string TempDir()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/bench_storage.XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

std::vector<BYTE> Item(int i)
{
    std::vector<BYTE> data(kItemSize);
    for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<BYTE>(k * 7 + static_cast<size_t>(i));
    return data;
}

std::string ItemPath(int i) { return "Image\\item" + std::to_string(i) + ".bmp"; }

// Writes a library of n items, committing after each item.
void WriteLibrary(const std::string& path, int n)
{
    std::remove(path.c_str());
    CMaterialBase lib(path.c_str(), TRUE, 2, 0);
    for (int i = 0; i < n; ++i) {
        void* p = nullptr;
        if (lib.OpenMaterialStream(ItemPath(i).c_str(), &p, TRUE, 1) != 1) std::abort();
        IStream* s = static_cast<IStream*>(p);
        std::vector<BYTE> data = Item(i);
        ULONG written = 0;
        s->Write(data.data(), static_cast<ULONG>(data.size()), &written);
        s->Commit(STGC_DEFAULT);
        s->Release();
        lib.m_pRootStorage->Commit(STGC_ONLYIFCURRENT);
    }
}

void BM_WriteLibrary(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    std::string path = TempDir() + "/write.zvb";
    for (auto _ : state) WriteLibrary(path, n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WriteLibrary)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kReadItems = 1000;

const std::string& ReadLibraryPath()
{
    static std::string path = [] {
        std::string p = TempDir() + "/read.zvb";
        WriteLibrary(p, kReadItems);
        for (int i = 0; i < kReadItems; ++i) {
            std::string f = TempDir() + "/plain" + std::to_string(i);
            std::vector<BYTE> data = Item(i);
            FILE* out = std::fopen(f.c_str(), "wb");
            std::fwrite(data.data(), 1, data.size(), out);
            std::fclose(out);
        }
        return p;
    }();
    return path;
}

void BM_ReadFromLibrary(benchmark::State& state)
{
    const std::string& path = ReadLibraryPath();
    std::vector<BYTE> buffer(kItemSize);
    for (auto _ : state) {
        CMaterialBase lib(path.c_str(), FALSE, 0, 0);
        for (int i = 0; i < kReadItems; ++i) {
            void* p = nullptr;
            if (lib.OpenMaterialStream(ItemPath(i).c_str(), &p, FALSE, 1) != 1) std::abort();
            IStream* s = static_cast<IStream*>(p);
            ULONG got = 0;
            s->Read(buffer.data(), kItemSize, &got);
            benchmark::DoNotOptimize(buffer.data());
            s->Release();
        }
    }
    state.SetBytesProcessed(state.iterations() * kReadItems * static_cast<int64_t>(kItemSize));
}
BENCHMARK(BM_ReadFromLibrary)->Unit(benchmark::kMillisecond);

void BM_ReadPlainFiles(benchmark::State& state)
{
    ReadLibraryPath();
    std::vector<BYTE> buffer(kItemSize);
    for (auto _ : state) {
        for (int i = 0; i < kReadItems; ++i) {
            std::string f = TempDir() + "/plain" + std::to_string(i);
            FILE* in = std::fopen(f.c_str(), "rb");
            if (!in) std::abort();
            size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
            benchmark::DoNotOptimize(got);
            std::fclose(in);
        }
    }
    state.SetBytesProcessed(state.iterations() * kReadItems * static_cast<int64_t>(kItemSize));
}
BENCHMARK(BM_ReadPlainFiles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv,
                                {
         {"BM_ReadFromLibrary", "BM_ReadPlainFiles", "reading the items through the library / plain files", "at most 1.25"},
                                });
}
