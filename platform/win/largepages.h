// Memory for the few large buffers (surfaces of pictures and of the back buffer, a script's
// heap) in large pages where the system gives them to those that ask: making such a buffer
// present then costs one fault per 2 MB instead of one per 4 KB, whichever program hosts
// the player.
#pragma once

#include <cstddef>

namespace largepages {

// The size of a large page.
constexpr size_t kLargePage = size_t(2) << 20;

// Zeroed memory of bytes, or null. From 1 MB on it is mapped on a large-page boundary and
// asked to be backed by large pages (rounded up to whole large pages when that adds at most
// an eighth); smaller blocks come from the C library.
void* Allocate(size_t bytes);
// The same without clearing a kept block given again (it may hold what it held), for a
// buffer whose every byte is written before any is read.
void* AllocateForOverwrite(size_t bytes);
// Gives back what Allocate gave for the same bytes. The last few mapped blocks given back
// (four, 32 MB together) stay mapped for Allocate to clear and give again for the same length.
void Free(void* memory, size_t bytes);
// Asks for large pages for the whole large pages inside a block made elsewhere.
void Advise(void* memory, size_t bytes);
// Below this many bytes a block about to be written whole is not worth populating.
constexpr size_t kPopulateBytes = size_t(256) << 10;
// Maps the whole pages inside a block made elsewhere at once, where the system can: a block
// about to be written whole (a long string) takes one call rather than a page fault for every
// page, which costs half as much again here. A block smaller than kPopulateBytes, or whose
// last page is there already (memory given again), is left as it is.
void Populate(void* memory, size_t bytes);

}  // namespace largepages
