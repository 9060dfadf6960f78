// libFuzzer target: any text read as the registry store's file either fails with a
// message or gives a store that writes out and reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/registry/storefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    reg::Store store;
    std::string error;
    if (!reg::ParseStore(std::string(reinterpret_cast<const char*>(data), size), &store, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    const std::string written = reg::FormatStore(store);
    reg::Store again;
    if (!reg::ParseStore(written, &again, &error)) std::abort();
    if (reg::FormatStore(again) != written) std::abort();
    return 0;
}
