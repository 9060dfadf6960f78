/*
 * Opens OSMesa and the GLU tessellator at run time and hands out tables of their functions.
 * OsMesa() and Glu() each load their library on the first call and keep the outcome, success or
 * failure, in function statics, whose initialisation C++ makes safe between threads. ProcAddress
 * builds on OsMesa() to find OpenGL functions by name.
 */
#include "platform/gl/libraries.h"

#include <dlfcn.h>
#include <errno.h>

#include <cstdio>

#include "platform/gl/glproc.h"

namespace gl {

namespace {

// Read once, when the library is first opened; a change after that has no effect.
const char* g_osmesaName = ZV_OSMESA_LIBRARY;
const char* g_gluName = ZV_GLU_LIBRARY;

// Fn is deduced from the field being filled, so the cast takes its signature from the library's
// own header.
template <typename Fn>
bool Find(void* library, const char* name, Fn& entry)
{
    entry = reinterpret_cast<Fn>(dlsym(library, name));
    return entry != nullptr;
}

// Opens the library for good and fills the entries; null, after saying why, when the
// library cannot be opened or lacks one of them.
template <typename Entries>
const Entries* Load(const char* name, Entries& entries, bool (*found)(void*, Entries&))
{
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL keeps the
    // library's names, some of which gl.cpp also defines, out of the global scope.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s: 3D text is not drawn: %s\n", program_invocation_short_name, dlerror());
        return nullptr;
    }
    if (found(library, entries)) return &entries;
    std::fprintf(stderr, "%s: 3D text is not drawn: %s lacks an entry point\n", program_invocation_short_name, name);
    // The table may be partly filled by now, but callers get null and never see its pointers into
    // the closed library.
    dlclose(library);
    return nullptr;
}

}  // namespace

void UseLibraries(const char* osmesa, const char* glu)
{
    // Only the pointer is kept, so the string must live until the library is opened.
    if (osmesa) g_osmesaName = osmesa;
    if (glu) g_gluName = glu;
}

const OsMesaEntries* OsMesa()
{
    static OsMesaEntries entries{};
    // The && chain stops at the first name that is missing, which rejects the library as a whole.
    static const OsMesaEntries* const loaded = Load<OsMesaEntries>(g_osmesaName, entries, [](void* l, auto& e) {
        return Find(l, "OSMesaCreateContextExt", e.CreateContextExt) &&
               Find(l, "OSMesaDestroyContext", e.DestroyContext) && Find(l, "OSMesaMakeCurrent", e.MakeCurrent) &&
               Find(l, "OSMesaPixelStore", e.PixelStore) && Find(l, "OSMesaGetProcAddress", e.GetProcAddress);
    });
    return loaded;
}

const GluEntries* Glu()
{
    static GluEntries entries{};
    static const GluEntries* const loaded = Load<GluEntries>(g_gluName, entries, [](void* l, auto& e) {
        return Find(l, "gluNewTess", e.NewTess) && Find(l, "gluDeleteTess", e.DeleteTess) &&
               Find(l, "gluTessCallback", e.TessCallback) && Find(l, "gluTessProperty", e.TessProperty) &&
               Find(l, "gluTessNormal", e.TessNormal) && Find(l, "gluTessBeginPolygon", e.TessBeginPolygon) &&
               Find(l, "gluTessBeginContour", e.TessBeginContour) && Find(l, "gluTessVertex", e.TessVertex) &&
               Find(l, "gluTessEndContour", e.TessEndContour) && Find(l, "gluTessEndPolygon", e.TessEndPolygon);
    });
    return loaded;
}

void* ProcAddress(const char* name)
{
    const OsMesaEntries* osmesa = OsMesa();
    // OSMesa is opened here if need be, so the first OpenGL call can be slow.
    return osmesa ? reinterpret_cast<void*>(osmesa->GetProcAddress(name)) : nullptr;
}

}  // namespace gl
