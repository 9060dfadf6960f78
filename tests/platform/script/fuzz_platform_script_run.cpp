// libFuzzer target of script execution: the input is a script's text, run in a new state
// with the libraries a work's scripts get, under a small budget of instructions and
// memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/script/lua40.h"
#include "tests/platform/script/fuzz_script_budget.h"

namespace {

int Quiet(lua_State*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    const std::string source(reinterpret_cast<const char*>(data), size);
    lua_State* L = lua_open();
    if (!L) return 0;
    fuzzbudget::Set(L);
    lua_baselibopen(L);
    lua_iolibopen(L);
    lua_strlibopen(L);
    lua_mathlibopen(L);
    lua_dblibopen(L);
    lua_register(L, "_ALERT", Quiet);
    lua_dostring(L, source.c_str());
    lua_close(L);
    return 0;
}
