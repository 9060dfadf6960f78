#include "platform/media/loads.h"

#include <atomic>

namespace zvmedia {
namespace {

std::atomic<uint32_t> g_pending{0};

}  // namespace

ScopedLoad::ScopedLoad() { ++g_pending; }

ScopedLoad::~ScopedLoad() { --g_pending; }

uint32_t PendingLoads() { return g_pending.load(); }

}  // namespace zvmedia
