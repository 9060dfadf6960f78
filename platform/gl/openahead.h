// Opening OSMesa and GLU ahead of need, for a page about to show a 3D text: opening
// OSMesa binds LLVM, a good part of a frame's tick.
#pragma once

namespace gl {

// Opens both libraries on a thread of their own, once; their first use waits for it.
void OpenInBackground();

}  // namespace gl
