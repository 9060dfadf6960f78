// Material library speed: reading items through a library opened once against reading the
// same bytes from plain files, opening the library against reading its directory stream
// (each pair in rounds, bench/rounds.h), and writing a library item by item with a commit
// after each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "bench/brief.h"
#include "bench/rounds.h"
#include "docmodel/MaterialBase.h"

namespace {

constexpr int kItemSize = 100 * 1024;

// The folder of the benchmark's files (about 400 MB), made at first use; /tmp when it
// could not be made.
std::string& MadeDir()
{
    static std::string made;
    return made;
}

std::string TempDir()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/bench_storage.XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (d) MadeDir() = d;
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

// The folder goes with what is in it as the program ends.
void RemoveTempDir()
{
    std::error_code ec;
    if (!MadeDir().empty()) std::filesystem::remove_all(MadeDir(), ec);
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
BENCHMARK(BM_WriteLibrary)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(bench::Times(1));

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

// As the player reads: the items read through the library opened once.
void ReadFromLibrary(CMaterialBase* lib, std::vector<BYTE>& buffer)
{
    for (int i = 0; i < kReadItems; ++i) {
        void* p = nullptr;
        if (lib->OpenMaterialStream(ItemPath(i).c_str(), &p, FALSE, 1) != 1) std::abort();
        IStream* s = static_cast<IStream*>(p);
        ULONG got = 0;
        s->Read(buffer.data(), kItemSize, &got);
        benchmark::DoNotOptimize(buffer.data());
        s->Release();
    }
}

// Opening the library of 1,000 items and closing it again.
void ColdOpen(const std::string& path)
{
    CMaterialBase lib(path.c_str(), FALSE, 0, 0);
    if (!lib.m_pRootStorage) std::abort();
    benchmark::DoNotOptimize(lib.m_pRootStorage);
}

uint32_t LeWord(const BYTE* p)
{
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}

// Where the sectors of the library's directory stream lie in the file, as byte offsets,
// found from the header and the allocation table (little-endian file, 512-byte sectors).
std::vector<off_t> DirectorySectorOffsets(const std::string& path, size_t* sectorSize)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) std::abort();
    std::vector<BYTE> file;
    BYTE chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) file.insert(file.end(), chunk, chunk + n);
    std::fclose(in);
    auto get32 = [&](size_t at) { return LeWord(&file[at]); };
    const size_t ss = size_t{1} << (file[30] | (file[31] << 8));
    const uint32_t perSector = static_cast<uint32_t>(ss / 4);
    std::vector<uint32_t> fatSectors;
    const uint32_t numFat = get32(44);
    for (uint32_t i = 0; i < numFat && i < 109; ++i) fatSectors.push_back(get32(76 + 4 * i));
    for (uint32_t d = get32(68); fatSectors.size() < numFat; d = get32((d + 1) * ss + ss - 4))
        for (uint32_t j = 0; j + 1 < perSector && fatSectors.size() < numFat; ++j)
            fatSectors.push_back(get32((d + 1) * ss + 4 * j));
    auto next = [&](uint32_t s) { return get32((fatSectors[s / perSector] + 1) * ss + 4 * (s % perSector)); };
    std::vector<off_t> offsets;
    for (uint32_t s = get32(48); s < 0xFFFFFFFAu; s = next(s)) offsets.push_back(static_cast<off_t>((s + 1) * ss));
    *sectorSize = ss;
    return offsets;
}

// The least a cold open must do: read the directory stream's sectors, knowing where they lie.
void ReadDirectoryBytes(const std::string& path, const std::vector<off_t>& offsets, size_t ss, std::vector<BYTE>& buffer)
{
    FILE* file = std::fopen(path.c_str(), "rb");  // unbuffered reads below
    if (!file) std::abort();
    const int fd = ::fileno(file);
    for (size_t i = 0; i < offsets.size();) {
        size_t j = i + 1;
        while (j < offsets.size() && offsets[j] == offsets[j - 1] + static_cast<off_t>(ss)) ++j;
        if (::pread(fd, &buffer[i * ss], (j - i) * ss, offsets[i]) != static_cast<ssize_t>((j - i) * ss))
            std::abort();
        i = j;
    }
    benchmark::DoNotOptimize(buffer.data());
    std::fclose(file);
}

// What any reader of the directory stream does: the header, the table locations, then the
// stream's sectors along its chain, each table sector read when the chain first needs it.
void ReadDirectoryStream(const std::string& path, std::vector<BYTE>& directory)
{
    FILE* file = std::fopen(path.c_str(), "rb");  // unbuffered reads below
    if (!file) std::abort();
    const int fd = ::fileno(file);
    BYTE header[512];
    if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) std::abort();
    const size_t ss = size_t{1} << (header[30] | (header[31] << 8));
    const uint32_t perSector = static_cast<uint32_t>(ss / 4);
    const uint32_t numFat = LeWord(header + 44);
    std::vector<uint32_t> fatSectors;
    for (uint32_t i = 0; i < numFat && i < 109; ++i) fatSectors.push_back(LeWord(header + 76 + 4 * i));
    std::vector<BYTE> sector(ss), table(ss);
    for (uint32_t d = LeWord(header + 68); fatSectors.size() < numFat; d = LeWord(&sector[ss - 4])) {
        if (::pread(fd, sector.data(), ss, static_cast<off_t>((d + 1) * ss)) != static_cast<ssize_t>(ss))
            std::abort();
        for (uint32_t j = 0; j + 1 < perSector && fatSectors.size() < numFat; ++j)
            fatSectors.push_back(LeWord(&sector[4 * j]));
    }
    directory.clear();
    uint32_t loaded = 0xFFFFFFFFu;
    for (uint32_t s = LeWord(header + 48); s < 0xFFFFFFFAu;) {
        directory.resize(directory.size() + ss);
        const off_t at = static_cast<off_t>((s + 1) * ss);
        if (::pread(fd, &directory[directory.size() - ss], ss, at) != static_cast<ssize_t>(ss)) std::abort();
        if (s / perSector != loaded) {
            loaded = s / perSector;
            const off_t where = static_cast<off_t>((fatSectors[loaded] + 1) * ss);
            if (::pread(fd, table.data(), ss, where) != static_cast<ssize_t>(ss)) std::abort();
        }
        s = LeWord(&table[4 * (s % perSector)]);
    }
    benchmark::DoNotOptimize(directory.data());
    std::fclose(file);
}

void ReadPlainFiles(std::vector<BYTE>& buffer)
{
    for (int i = 0; i < kReadItems; ++i) {
        std::string f = TempDir() + "/plain" + std::to_string(i);
        FILE* in = std::fopen(f.c_str(), "rb");
        if (!in) std::abort();
        size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        benchmark::DoNotOptimize(got);
        std::fclose(in);
    }
}

// The items through the library and from plain files in rounds (bench::Rounds), the CPU time
// of the thread.
void BM_ReadFromLibraryAgainstPlainFiles(benchmark::State& state)
{
    CList<tagMaterialInfo> list;
    CMaterialBase* lib = FindOrOpenMaterialLibrary(list, ReadLibraryPath().c_str(), 1);
    if (!lib) std::abort();
    std::vector<BYTE> buffer(kItemSize);
    ReadFromLibrary(lib, buffer);  // untimed, as the plain files were written just before
    ReadPlainFiles(buffer);
    bench::Rounds rounds(2);
    for (auto _ : state) rounds.Take(bench::ThreadSeconds, {[&] { ReadFromLibrary(lib, buffer); }, [&] { ReadPlainFiles(buffer); }});
    CloseMaterialLibraries(list);
    state.counters["library_ms"] = rounds.Time(0).median * 1e3;
    state.counters["plain_ms"] = rounds.Time(1).median * 1e3;
    rounds.Counters(state, "ratio", 0, 1);
    state.SetBytesProcessed(state.iterations() * 2 * kReadItems * static_cast<int64_t>(kItemSize));
}
BENCHMARK(BM_ReadFromLibraryAgainstPlainFiles)->Unit(benchmark::kMillisecond)->Iterations(bench::Times(15));

// Runs of each side in a round: enough that the clock's grain and a round's first run, which
// finds the caches full of the other side's data, weigh little.
constexpr int kOpensInTurn = 20;

// Opening the library against reading its directory stream along its chain and reading its
// directory sectors where they lie, in rounds of kOpensInTurn runs each, the CPU time of the
// thread.
void BM_ColdOpenAgainstDirectory(benchmark::State& state)
{
    const std::string& path = ReadLibraryPath();
    size_t ss = 0;
    const std::vector<off_t> offsets = DirectorySectorOffsets(path, &ss);
    std::vector<BYTE> buffer(offsets.size() * ss), directory;
    auto times = [](auto run) {
        return [run] {
            for (int i = 0; i < kOpensInTurn; ++i) run();
        };
    };
    bench::Rounds rounds(3);
    for (int i = 0; i < 2; ++i) {  // untimed
        ColdOpen(path);
        ReadDirectoryStream(path, directory);
        ReadDirectoryBytes(path, offsets, ss, buffer);
    }
    for (auto _ : state)
        rounds.Take(bench::ThreadSeconds, {times([&] { ColdOpen(path); }), times([&] { ReadDirectoryStream(path, directory); }),
                                           times([&] { ReadDirectoryBytes(path, offsets, ss, buffer); })});
    state.counters["open_us"] = rounds.Time(0).median / kOpensInTurn * 1e6;
    state.counters["stream_us"] = rounds.Time(1).median / kOpensInTurn * 1e6;
    state.counters["bytes_us"] = rounds.Time(2).median / kOpensInTurn * 1e6;
    rounds.Counters(state, "stream", 0, 1);
    const bench::Spread bytes = rounds.Ratio(0, 2);
    state.counters["bytes"] = bytes.median;
    state.counters["bytes_low"] = bytes.low;
    state.counters["bytes_high"] = bytes.high;
}
BENCHMARK(BM_ColdOpenAgainstDirectory)->Unit(benchmark::kMillisecond)->Iterations(bench::Times(101));

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RoundsReporter<> reporter({
        {"BM_ReadFromLibraryAgainstPlainFiles", "ratio", "reading the items through the library / plain files", "at most 1.25"},
        {"BM_ColdOpenAgainstDirectory", "stream", "opening the library of 1,000 items / reading its directory stream along its chain", "at most 2"},
        {"BM_ColdOpenAgainstDirectory", "bytes", "opening the library of 1,000 items / reading its directory sectors where they lie", "none; no open goes below 1"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    RemoveTempDir();
    return 0;
}
