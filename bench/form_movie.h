// The movie of a script-cost benchmark: its first frame runs setup, its second body for good.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"

namespace bench {

// Null when the movie was not read.
inline std::shared_ptr<const flash::Movie> FormMovie(const std::string& setup, const std::string& body)
{
    swftest::Movie m;
    m.version = 8;
    m.width = 200 * 20, m.height = 150 * 20;
    if (!setup.empty()) m.Tag(12, swftest::ActionAssembler::Assemble(setup));
    m.ShowFrame();
    m.Tag(12, swftest::ActionAssembler::Assemble("forever:\n" + body + "jump forever\n"));
    m.ShowFrame();
    const std::vector<uint8_t> bytes = m.Bytes();
    return flash::ReadMovie(bytes.data(), bytes.size(), nullptr);
}

}  // namespace bench
