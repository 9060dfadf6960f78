// OpenGL made ready ahead of need, for a page about to show 3D text: opening OSMesa binds
// LLVM, and a new context compiles its code when first drawn in, together more than a
// frame's tick.
#pragma once

#include <functional>

namespace gl {

// On a thread of its own, once: opens OSMesa and GLU, then makes contexts of that depth
// and draws in each as a 3D text does, for wglCreateContext to hand out, then runs then
// (when given) on that thread. Their first use waits for the libraries; a context not
// ready by then is made as usual.
void OpenInBackground(int contexts, int depthBits, std::function<void()> then = {});
// Whether the thread of OpenInBackground has done all it was given.
bool OpenedInBackground();
// Whether that thread was started and has not done so yet.
bool OpeningInBackground();
// Waits until that thread has done all it was given (at once when none was started).
void WaitOpenedInBackground();
// How many contexts of that depth are ready and not yet handed out.
int ReadyContexts(int depthBits);

}  // namespace gl
