/*
 * Holds one process-wide Settings under a mutex; GetSettings returns a copy, so a later
 * SetSettings leaves values already taken unchanged.
 */
#include "platform/net/settings.h"

#include <mutex>

namespace zvnet {

namespace {

std::mutex& Lock()
{
    // Never deleted, so it stays usable while static objects are destroyed at exit.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

Settings& Current()
{
    static Settings* settings = new Settings;
    return *settings;
}

}  // namespace

Settings GetSettings()
{
    std::lock_guard<std::mutex> guard(Lock());
    return Current();
}

void SetSettings(const Settings& settings)
{
    std::lock_guard<std::mutex> guard(Lock());
    Current() = settings;
    if (Current().maxBytes > 0x7FFFFFFFu) Current().maxBytes = 0x7FFFFFFFu;
}

}  // namespace zvnet
