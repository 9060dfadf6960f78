// libFuzzer target: any bytes streamed into the text services as RTF read as far as they go
// and leave a document whose text, formats and layout can be asked for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/platform/richedit/fakehost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    static FakeHost host;
    Services s(&host);
    if (!s.s) return 0;
    s.Stream(std::string(reinterpret_cast<const char*>(data), size), SF_RTF);
    s.Text();
    s.Format(0, -1);
    s.Send(EM_GETLINECOUNT);
    return 0;
}
