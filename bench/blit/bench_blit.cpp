// The blits on an 800 by 600 picture (the player's screen) against memcpy of the same bytes
// in the same run. Goals: the plain copy at least 0.8 of memcpy's speed, the alpha copy at
// least 0.25. The ratios are taken in rounds of ten of each (BM_CopiesInRounds, the thread's
// CPU time): one benchmark after the other, they read apart by the machine's drift alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/cputime_reporter.h"
#include "bench/rounds.h"
#include "player/Blit.h"

namespace {

const int kWidth = 800, kHeight = 600;
const int64_t kBytes = static_cast<int64_t>(kWidth) * kHeight * 4;

PLWinBmp* Picture(int w, int h, bool alpha)
{
    auto* bmp = new PLWinBmp;
    bmp->Create(w, h, 32, alpha);
    unsigned seed = 7;
    for (int y = 0; y < h; ++y) {
        DWORD* row = reinterpret_cast<DWORD*>(bmp->GetLineArray()[y]);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            // A quarter of the pixels are the key colour (pure magenta).
            row[x] = (seed >> 30) == 0 ? 0xFFFF00FFu : (seed & 0xFFFFFFu) | (static_cast<DWORD>(x & 0xFF) << 24);
        }
    }
    return bmp;
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<char> a(static_cast<size_t>(kBytes), 1), b(static_cast<size_t>(kBytes));
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Copy(benchmark::State& state)
{
    std::unique_ptr<PLWinBmp> src(Picture(kWidth, kHeight, false)), dst(Picture(kWidth, kHeight, false));
    for (auto _ : state) {
        BlitBitmap(dst.get(), 0, 0, src.get(), nullptr, FALSE, 0, nullptr, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_KeyCopy(benchmark::State& state)
{
    std::unique_ptr<PLWinBmp> src(Picture(kWidth, kHeight, false)), dst(Picture(kWidth, kHeight, false));
    for (auto _ : state) {
        BlitBitmap(dst.get(), 0, 0, src.get(), nullptr, TRUE, 0x00FF00FF, nullptr, 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_AlphaCopy(benchmark::State& state)
{
    std::unique_ptr<PLWinBmp> src(Picture(kWidth, kHeight, true)), dst(Picture(kWidth, kHeight, false));
    for (auto _ : state) {
        AlphaBlitBitmap(dst.get(), 0, 0, src.get(), nullptr, 0, FALSE, 0, nullptr, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Stretch(benchmark::State& state)
{
    // 640 by 480 onto the whole 800 by 600.
    std::unique_ptr<PLWinBmp> src(Picture(640, 480, false)), dst(Picture(kWidth, kHeight, false));
    const RECT target = {0, 0, kWidth, kHeight};
    for (auto _ : state) {
        StretchBlitBitmap(dst.get(), &target, src.get(), nullptr, FALSE, 0, nullptr, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_AlphaStretch(benchmark::State& state)
{
    std::unique_ptr<PLWinBmp> src(Picture(640, 480, true)), dst(Picture(kWidth, kHeight, false));
    const RECT target = {0, 0, kWidth, kHeight};
    for (auto _ : state) {
        AlphaStretchBlitBitmap(dst.get(), &target, src.get(), nullptr, 0, FALSE, 0, nullptr, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// memcpy, the plain copy and the alpha copy, ten of each a round.
void BM_CopiesInRounds(benchmark::State& state)
{
    std::vector<char> a(static_cast<size_t>(kBytes), 1), b(static_cast<size_t>(kBytes));
    std::unique_ptr<PLWinBmp> src(Picture(kWidth, kHeight, false)), dst(Picture(kWidth, kHeight, false));
    std::unique_ptr<PLWinBmp> alpha(Picture(kWidth, kHeight, true));
    const int kEach = 10;
    auto memcpys = [&] {
        for (int i = 0; i < kEach; ++i) {
            std::memcpy(b.data(), a.data(), a.size());
            benchmark::ClobberMemory();
        }
    };
    auto copies = [&] {
        for (int i = 0; i < kEach; ++i) {
            BlitBitmap(dst.get(), 0, 0, src.get(), nullptr, FALSE, 0, nullptr, 0);
            benchmark::ClobberMemory();
        }
    };
    auto alphaCopies = [&] {
        for (int i = 0; i < kEach; ++i) {
            AlphaBlitBitmap(dst.get(), 0, 0, alpha.get(), nullptr, 0, FALSE, 0, nullptr, 0);
            benchmark::ClobberMemory();
        }
    };
    bench::Rounds rounds(3);
    for (auto _ : state) rounds.Take(bench::ThreadSeconds, {memcpys, copies, alphaCopies});
    rounds.Counters(state, "memcpy_over_copy", 0, 1);
    rounds.Counters(state, "memcpy_over_alpha_copy", 0, 2);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Stretch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaStretch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopiesInRounds)->Unit(benchmark::kMillisecond)->Iterations(60);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RoundsReporter<> reporter({
        {"BM_CopiesInRounds", "memcpy_over_copy", "memcpy / plain copy (the copy's share of memcpy's speed, CPU time)",
         "at least 0.8"},
        {"BM_CopiesInRounds", "memcpy_over_alpha_copy",
         "memcpy / alpha copy (the alpha copy's share of memcpy's speed, CPU time)", "at least 0.25"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
