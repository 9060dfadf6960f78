// The bytes of a stream as the media layer keeps them: a downloaded stream's own bytes,
// shared and still charged by the download; any other stream's read into memory once and
// charged to the budget of the work playing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/objidl.h"

namespace zvmedia {

// The stream's bytes from its present position on; null when there are more than max, or
// they cannot be read, or the budget cannot hold a copy.
std::shared_ptr<const std::vector<uint8_t>> StreamBytes(IStream* stream, uint64_t max);

}  // namespace zvmedia
