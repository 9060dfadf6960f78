// Media loads in progress: every decode of a sound ahead of its playing begins and ends
// here, and counts as a pending load of the calling thread (platform/win/pendingload.h)
// while it runs. A stream's decoding while it plays is no load: it waits on the output
// thread for what the clock has reached.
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

private:
    uint64_t m_id;
};

}  // namespace zvmedia
