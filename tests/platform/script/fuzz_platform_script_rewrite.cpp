// libFuzzer target: any script source is rewritten from the old syntax and compiled (not
// run) by the script engine; neither step may fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/script/lua40.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const std::string rewritten = luacompat::RewriteSource(reinterpret_cast<const char*>(data), size);
    static lua_State* L = luaL_newstate();
    luaL_loadbuffer(L, rewritten.data(), rewritten.size(), "fuzz");
    lua_settop(L, 0);
    return 0;
}
