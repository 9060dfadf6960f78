// The entry points of OSMesa's OpenGL, looked up by name.
#pragma once

namespace gl {

void* ProcAddress(const char* name);

// What the current context made, so that it can be deleted when the context is put back.
void NoteList(unsigned int list);
void NoteTextures(int count, const unsigned int* names);

}  // namespace gl
