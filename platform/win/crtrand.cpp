/*
 * Steps one shared seed atomically, without a lock.
 */
#include "platform/win/crtrand.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<uint32_t> g_seed{1};
}

void CrtSrand(unsigned int seed) { g_seed.store(static_cast<uint32_t>(seed)); }

int CrtRand()
{
    uint32_t seed = g_seed.load();
    uint32_t next;
    // A failed exchange reloads seed, so next is recomputed from the current state.
    do {
        next = seed * 214013u + 2531011u;
    } while (!g_seed.compare_exchange_weak(seed, next));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}
