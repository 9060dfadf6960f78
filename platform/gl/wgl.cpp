#include "platform/gl/wgl.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "platform/gdi/dcobj.h"
#include "platform/gl/glproc.h"
#include "platform/gl/libraries.h"
#include "platform/gl/openahead.h"

struct HGLRC__ {
    OSMesaContext context = nullptr;
    BYTE depthBits = 0;
    // The state of a new context is saved on its attribute stacks.
    bool saved = false;
    // Kept and handed out again, not yet made current: its viewport is set to the first
    // surface, as a new context's is.
    bool fresh = false;
    // Display lists and textures made in it, deleted when it is put back.
    std::set<GLuint> lists, textures;
    // The size of the surface it was last made current on: OSMesa keeps its buffers of
    // that size, and making it current on another size makes new ones (milliseconds).
    GLsizei width = 0, height = 0;
};

namespace {

constexpr int kFormat = 1;
constexpr BYTE kColorBits = 32;
constexpr BYTE kMaxDepthBits = 32;

// Current per thread, as OpenGL's own current context is: a page may be made ready on
// another thread while the frame's thread draws.
thread_local HGLRC g_current = nullptr;
thread_local HDC g_currentDc = nullptr;

// Contexts given back and kept for the next request: making an OSMesa context (and the
// first drawing in it, which compiles its shaders) takes tens of milliseconds, hundreds
// for the first of the process. A kept context holds the state of a new one.
constexpr size_t kKeptContexts = 4;
std::mutex& KeptLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<HGLRC__*>& Kept()
{
    static std::vector<HGLRC__*> kept;
    return kept;
}

// OSMesa's own entry points (the system's gl* names may belong to another library).
template <typename Fn>
Fn Entry(const char* name)
{
    return reinterpret_cast<Fn>(gl::ProcAddress(name));
}

// The state a new context starts with is saved on its attribute stacks; putting a context
// back restores it and saves it again.
void SaveNewState()
{
    static const auto pushAttrib = Entry<void (*)(GLbitfield)>("glPushAttrib");
    static const auto pushClient = Entry<void (*)(GLbitfield)>("glPushClientAttrib");
    pushAttrib(GL_ALL_ATTRIB_BITS);
    pushClient(GL_CLIENT_ALL_ATTRIB_BITS);
}

void RestoreNewState()
{
    static const auto matrixMode = Entry<void (*)(GLenum)>("glMatrixMode");
    static const auto loadIdentity = Entry<void (*)()>("glLoadIdentity");
    static const auto popAttrib = Entry<void (*)()>("glPopAttrib");
    static const auto popClient = Entry<void (*)()>("glPopClientAttrib");
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        matrixMode(mode);
        loadIdentity();
    }
    popClient();
    popAttrib();
}

// Deletes what the context made.
void DeleteMade(HGLRC rc)
{
    static const auto deleteLists = Entry<void (*)(GLuint, GLsizei)>("glDeleteLists");
    static const auto deleteTextures = Entry<void (*)(GLsizei, const GLuint*)>("glDeleteTextures");
    for (GLuint list : rc->lists) deleteLists(list, 1);
    const std::vector<GLuint> textures(rc->textures.begin(), rc->textures.end());
    if (!textures.empty()) deleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    rc->lists.clear();
    rc->textures.clear();
}

// Memory to make a context current on while it is put back, at the size of its last
// surface so that OSMesa keeps its buffers of that size; it is never drawn in, so its
// pages stay untouched. Contexts of larger surfaces are put back at one pixel, their
// buffers freed.
constexpr size_t kMaxKeptPixels = 2048 * 1024;  // all kept contexts' surfaces together
GLubyte g_onePixel[4];

GLubyte* Parking()
{
    static const std::unique_ptr<GLubyte[]> memory(new (std::nothrow) GLubyte[kMaxKeptPixels * 4]);
    return memory.get();
}

// Contexts made ready on the thread of OpenInBackground, handed out once.
std::mutex& ReadyLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<HGLRC__*>& Ready()
{
    static std::vector<HGLRC__*> ready;
    return ready;
}

std::atomic<bool>& OpenerDone()
{
    static std::atomic<bool> done{false};
    return done;
}

std::atomic<bool>& OpenerStarted()
{
    static std::atomic<bool> started{false};
    return started;
}

// Told when the opener is done.
std::mutex& OpenerDoneLock()
{
    static std::mutex lock;
    return lock;
}

std::condition_variable& OpenerDoneSignal()
{
    static std::condition_variable signal;
    return signal;
}

// A new context that has drawn lit, shaded, depth-tested and culled triangles and lines
// in perspective, as a 3D text does, holding the state of a new one as a kept one does.
HGLRC__* MakeReadyContext(const gl::OsMesaEntries& osmesa, BYTE depthBits)
{
    constexpr GLsizei kSide = 64;
    // Never drawn in again: a context leaves it when first made current elsewhere.
    static GLubyte scratch[kSide * kSide * 4];
    OSMesaContext context = osmesa.CreateContextExt(OSMESA_BGRA, depthBits, 0, 0, nullptr);
    if (!context) return nullptr;
    if (!osmesa.MakeCurrent(context, scratch, GL_UNSIGNED_BYTE, kSide, kSide)) {
        osmesa.DestroyContext(context);
        return nullptr;
    }
    SaveNewState();
    static const auto matrixMode = Entry<void (*)(GLenum)>("glMatrixMode");
    static const auto frustum = Entry<void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble)>("glFrustum");
    static const auto translate = Entry<void (*)(GLfloat, GLfloat, GLfloat)>("glTranslatef");
    static const auto enable = Entry<void (*)(GLenum)>("glEnable");
    static const auto clear = Entry<void (*)(GLbitfield)>("glClear");
    static const auto begin = Entry<void (*)(GLenum)>("glBegin");
    static const auto end = Entry<void (*)()>("glEnd");
    static const auto normal = Entry<void (*)(GLfloat, GLfloat, GLfloat)>("glNormal3f");
    static const auto vertex = Entry<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
    static const auto finish = Entry<void (*)()>("glFinish");
    matrixMode(GL_PROJECTION);
    frustum(-1, 1, -1, 1, 1, 20);
    matrixMode(GL_MODELVIEW);
    translate(0, 0, -2);
    for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_DEPTH_TEST, GL_CULL_FACE}) enable(cap);
    clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (GLenum mode : {GL_TRIANGLES, GL_LINES}) {
        begin(mode);
        normal(0, 0, 1);
        vertex(-1, -1, 0);
        vertex(1, -1, 0);
        vertex(0, 1, 0);
        vertex(-1, 1, 0);
        end();
    }
    finish();
    RestoreNewState();
    SaveNewState();
    osmesa.MakeCurrent(nullptr, nullptr, 0, 0, 0);
    auto* rc = new HGLRC__;
    rc->context = context;
    rc->depthBits = depthBits;
    rc->saved = true;
    rc->fresh = true;
    rc->width = rc->height = kSide;
    return rc;
}

}  // namespace

namespace gl {

void OpenInBackground(int contexts, int depthBits, std::function<void()> then)
{
    // Mesa and LLVM register their own exit cleanup when first used, on this thread, and
    // those run first: the program's end must wait for the thread before any of them. The
    // destructors of a thread's thread_local objects run as it calls exit, before every
    // handler atexit holds, so the thread that started it waits for it there; a program
    // ended from elsewhere waits in a handler the thread registers when done, after Mesa's.
    static std::mutex joining;
    static std::thread* opener = nullptr;
    auto join = [] {
        std::lock_guard<std::mutex> hold(joining);
        if (opener && opener->joinable()) opener->join();
    };
    struct Waiter {
        void (*join)();
        ~Waiter() { join(); }
    };
    {
        std::lock_guard<std::mutex> hold(joining);
        if (opener) return;
        OpenerStarted().store(true);
        opener = new std::thread([contexts, depthBits, join, then = std::move(then)] {
            const OsMesaEntries* osmesa = OsMesa();
            if (osmesa && Glu() && depthBits >= 0 && depthBits <= kMaxDepthBits) {
                for (int i = 0; i < contexts; ++i) {
                    HGLRC__* rc = MakeReadyContext(*osmesa, static_cast<BYTE>(depthBits));
                    if (!rc) break;
                    std::lock_guard<std::mutex> hold(ReadyLock());
                    Ready().push_back(rc);
                }
                if (then) then();
            }
            {
                std::lock_guard<std::mutex> holdDone(OpenerDoneLock());
                OpenerDone().store(true);
            }
            OpenerDoneSignal().notify_all();
            std::atexit(join);
        });
    }
    static thread_local Waiter waiter{join};
    (void)waiter;
}

bool OpenedInBackground() { return OpenerDone().load(); }

bool OpeningInBackground() { return OpenerStarted().load() && !OpenerDone().load(); }

void WaitOpenedInBackground()
{
    if (!OpenerStarted().load()) return;
    std::unique_lock<std::mutex> holdDone(OpenerDoneLock());
    OpenerDoneSignal().wait(holdDone, [] { return OpenerDone().load(); });
}

int ReadyContexts(int depthBits)
{
    std::lock_guard<std::mutex> hold(ReadyLock());
    return static_cast<int>(std::count_if(Ready().begin(), Ready().end(),
                                          [&](const HGLRC__* rc) { return rc->depthBits == depthBits; }));
}

void NoteList(GLuint list)
{
    if (g_current) g_current->lists.insert(list);
}

void NoteTextures(GLsizei count, const GLuint* names)
{
    for (GLsizei i = 0; g_current && names && i < count; ++i) g_current->textures.insert(names[i]);
}

}  // namespace gl

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd)
{
    if (!gdi::DcOf(dc) || !pfd) return 0;
    const DWORD needed = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
    if ((pfd->dwFlags & needed) != needed || (pfd->dwFlags & (PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER))) return 0;
    if (pfd->iPixelType != PFD_TYPE_RGBA || pfd->cColorBits != kColorBits || pfd->cDepthBits > kMaxDepthBits)
        return 0;
    return kFormat;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd)
{
    if (format != kFormat || !ChoosePixelFormat(dc, pfd)) return FALSE;
    gdi::DcOf(dc)->pixelFormatDepth = pfd->cDepthBits;
    return TRUE;
}

int GetPixelFormat(HDC dc)
{
    const gdi::DeviceContext* d = gdi::DcOf(dc);
    return d && d->pixelFormatDepth >= 0 ? kFormat : 0;
}

HGLRC wglCreateContext(HDC dc)
{
    if (!GetPixelFormat(dc)) return nullptr;
    gdi::DeviceContext* d = gdi::DcOf(dc);
    const BYTE depthBits = static_cast<BYTE>(d->pixelFormatDepth);
    const gdi::Surface* surface = d->Target();
    std::unique_lock<std::mutex> holdKept(KeptLock());
    std::vector<HGLRC__*>& kept = Kept();
    // One last made current on a surface of the size of the one selected, else the one
    // kept last.
    auto match = kept.rend();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if ((*it)->depthBits != depthBits) continue;
        if (match == kept.rend()) match = it;
        if (surface && (*it)->width == surface->Width() && (*it)->height == surface->Height()) {
            match = it;
            break;
        }
    }
    if (match != kept.rend()) {
        HGLRC rc = *match;
        kept.erase(std::next(match).base());
        return rc;
    }
    holdKept.unlock();
    {
        std::lock_guard<std::mutex> hold(ReadyLock());
        std::vector<HGLRC__*>& ready = Ready();
        for (auto it = ready.begin(); it != ready.end(); ++it)
            if ((*it)->depthBits == depthBits) {
                HGLRC rc = *it;
                ready.erase(it);
                return rc;
            }
    }
    // Without the tessellator too there is no context: glyphs could not be filled.
    const gl::OsMesaEntries* osmesa = gl::OsMesa();
    if (!osmesa || !gl::Glu()) return nullptr;
    OSMesaContext context = osmesa->CreateContextExt(OSMESA_BGRA, depthBits, 0, 0, nullptr);
    if (!context) return nullptr;
    HGLRC rc = new HGLRC__;
    rc->context = context;
    rc->depthBits = depthBits;
    return rc;
}

BOOL wglDeleteContext(HGLRC rc)
{
    std::unique_lock<std::mutex> holdKept(KeptLock());
    std::vector<HGLRC__*>& kept = Kept();
    if (!rc || std::find(kept.begin(), kept.end(), rc) != kept.end()) return FALSE;
    HGLRC current = g_current == rc ? nullptr : g_current;
    HDC currentDc = current ? g_currentDc : nullptr;
    wglMakeCurrent(nullptr, nullptr);
    const gl::OsMesaEntries* osmesa = gl::OsMesa();
    size_t pixels = static_cast<size_t>(rc->width) * static_cast<size_t>(rc->height);
    for (const HGLRC__* k : kept) pixels += static_cast<size_t>(k->width) * static_cast<size_t>(k->height);
    GLubyte* parking = kept.size() < kKeptContexts && rc->width > 0 && pixels <= kMaxKeptPixels ? Parking() : nullptr;
    if (!parking) rc->width = rc->height = 1;
    const bool keep = kept.size() < kKeptContexts &&
                      osmesa->MakeCurrent(rc->context, parking ? parking : g_onePixel, GL_UNSIGNED_BYTE, rc->width,
                                        rc->height);
    if (keep) {
        DeleteMade(rc);
        if (rc->saved) RestoreNewState();
        SaveNewState();
        rc->saved = true;
        rc->fresh = true;
        osmesa->MakeCurrent(nullptr, nullptr, 0, 0, 0);
        kept.push_back(rc);
    } else {
        osmesa->DestroyContext(rc->context);
        delete rc;
    }
    holdKept.unlock();
    if (current) wglMakeCurrent(currentDc, current);
    return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc)
{
    // A context exists only once OSMesa is open; releasing none needs no library.
    const gl::OsMesaEntries* osmesa = g_current || rc ? gl::OsMesa() : nullptr;
    if (!rc) {
        if (osmesa) osmesa->MakeCurrent(nullptr, nullptr, 0, 0, 0);
        g_current = nullptr;
        g_currentDc = nullptr;
        return TRUE;
    }
    gdi::DeviceContext* d = gdi::DcOf(dc);
    gdi::Surface* surface = d ? d->Target() : nullptr;
    if (!surface || d->Monochrome()) return FALSE;
    if (!osmesa->MakeCurrent(rc->context, surface->Bits(), GL_UNSIGNED_BYTE, surface->Width(), surface->Height()))
        return FALSE;
    // OpenGL counts lines from the bottom: memory row 0 is the bottom line only on a
    // bottom-up surface.
    osmesa->PixelStore(OSMESA_Y_UP, surface->BottomUp() ? 1 : 0);
    rc->width = surface->Width();
    rc->height = surface->Height();
    g_current = rc;
    g_currentDc = dc;
    if (!rc->saved) {
        SaveNewState();
        rc->saved = true;
    }
    if (rc->fresh) {
        static const auto viewport = Entry<void (*)(GLint, GLint, GLsizei, GLsizei)>("glViewport");
        viewport(0, 0, surface->Width(), surface->Height());
        rc->fresh = false;
    }
    return TRUE;
}

HGLRC wglGetCurrentContext() { return g_current; }
HDC wglGetCurrentDC() { return g_currentDc; }
