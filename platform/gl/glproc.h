// The entry points of OSMesa's OpenGL, looked up by name.
#pragma once

namespace gl {

void* ProcAddress(const char* name);

}  // namespace gl
