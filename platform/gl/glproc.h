// The entry points of OSMesa's OpenGL, looked up by name.
#pragma once

namespace gl {

// Null for every name when OSMesa cannot be opened.
void* ProcAddress(const char* name);

// What the current context made, so that it can be deleted when the context is put back.
void NoteList(unsigned int list);
void NoteTextures(int count, const unsigned int* names);

// Opens the libraries of these names instead of the system's OSMesa and GLU (null keeps
// the system's); only before anything has used either (tests of a missing library).
void UseLibraries(const char* osmesa, const char* glu);

}  // namespace gl
