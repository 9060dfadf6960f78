// Media loads in progress: every decode of a sound begins and ends here, so that whoever
// needs to know whether media are still loading asks one place.
#pragma once

#include <cstdint>

namespace zvmedia {

// Marks one load for its lifetime.
class ScopedLoad {
public:
    ScopedLoad();
    ~ScopedLoad();
    ScopedLoad(const ScopedLoad&) = delete;
    ScopedLoad& operator=(const ScopedLoad&) = delete;
};

// Loads now in progress.
uint32_t PendingLoads();

}  // namespace zvmedia
