#include "platform/gl/wgl.h"

#include <GL/osmesa.h>

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gl/glproc.h"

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
};

namespace {

constexpr int kFormat = 1;
constexpr BYTE kColorBits = 32;
constexpr BYTE kMaxDepthBits = 32;

// Depth bits of each device context that was given the format.
std::map<HDC, BYTE>& Formats()
{
    static std::map<HDC, BYTE> formats;
    return formats;
}

HGLRC g_current = nullptr;
HDC g_currentDc = nullptr;

// Contexts given back and kept for the next request: making an OSMesa context (and the
// first drawing in it, which compiles its shaders) takes tens of milliseconds, hundreds
// for the first of the process. A kept context holds the state of a new one. The warm-up
// thread adds to them, hence the lock.
constexpr size_t kKeptContexts = 4;
struct Pool {
    std::mutex mutex;
    std::condition_variable warmed;
    std::vector<HGLRC__*> kept;
    bool warmStarted = false;
    // Depth bits of the warm-up in progress, -1 when none.
    int warming = -1;
    std::thread warmer;
    // The warm-up never outlives the process's static objects.
    ~Pool()
    {
        if (warmer.joinable()) warmer.join();
    }
};
Pool& ThePool()
{
    static Pool pool;
    return pool;
}

// Contexts are made one at a time, whichever thread asks (the first one sets the renderer up).
OSMesaContext NewContext(BYTE depthBits)
{
    static std::mutex making;
    std::lock_guard<std::mutex> lock(making);
    return OSMesaCreateContextExt(OSMESA_BGRA, depthBits, 0, 0, nullptr);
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

// A one-pixel surface to make a context current on while it is put back.
GLubyte g_parking[4];

// Keeps the context when there is room (under the pool's lock); false when it is full.
bool KeepLocked(Pool& pool, HGLRC rc)
{
    if (pool.kept.size() >= kKeptContexts) return false;
    pool.kept.push_back(rc);
    return true;
}

// The warm-up's surface, and what it draws: lit, smoothly shaded triangles, a quad and a
// line loop from display lists (as glyph outlines are), with one light and then with a
// second, spot light (the states 3D text draws with).
constexpr int kWarmSide = 32;
GLubyte g_warmSurface[kWarmSide * kWarmSide * 4];

void DrawWarmScene()
{
    static const auto matrixMode = Entry<void (*)(GLenum)>("glMatrixMode");
    static const auto loadIdentity = Entry<void (*)()>("glLoadIdentity");
    static const auto frustum =
        Entry<void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble)>("glFrustum");
    static const auto translate = Entry<void (*)(GLfloat, GLfloat, GLfloat)>("glTranslatef");
    static const auto enable = Entry<void (*)(GLenum)>("glEnable");
    static const auto disable = Entry<void (*)(GLenum)>("glDisable");
    static const auto lightfv = Entry<void (*)(GLenum, GLenum, const GLfloat*)>("glLightfv");
    static const auto lightf = Entry<void (*)(GLenum, GLenum, GLfloat)>("glLightf");
    static const auto lightModeli = Entry<void (*)(GLenum, GLint)>("glLightModeli");
    static const auto lightModelfv = Entry<void (*)(GLenum, const GLfloat*)>("glLightModelfv");
    static const auto materialf = Entry<void (*)(GLenum, GLenum, GLfloat)>("glMaterialf");
    static const auto materialfv = Entry<void (*)(GLenum, GLenum, const GLfloat*)>("glMaterialfv");
    static const auto shadeModel = Entry<void (*)(GLenum)>("glShadeModel");
    static const auto clearDepth = Entry<void (*)(GLclampd)>("glClearDepth");
    static const auto clearColor = Entry<void (*)(GLclampf, GLclampf, GLclampf, GLclampf)>("glClearColor");
    static const auto clear = Entry<void (*)(GLbitfield)>("glClear");
    static const auto newList = Entry<void (*)(GLuint, GLenum)>("glNewList");
    static const auto endList = Entry<void (*)()>("glEndList");
    static const auto callList = Entry<void (*)(GLuint)>("glCallList");
    static const auto deleteLists = Entry<void (*)(GLuint, GLsizei)>("glDeleteLists");
    static const auto begin = Entry<void (*)(GLenum)>("glBegin");
    static const auto end = Entry<void (*)()>("glEnd");
    static const auto normal = Entry<void (*)(GLfloat, GLfloat, GLfloat)>("glNormal3f");
    static const auto vertex = Entry<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
    static const auto finish = Entry<void (*)()>("glFinish");
    static const GLfloat kWhite[4] = {1, 1, 1, 1}, kGrey[4] = {0.2f, 0.2f, 0.2f, 1}, kNone[4] = {0, 0, 0, 1};
    static const GLfloat kFront[4] = {0, 0, 1, 0}, kNear[4] = {0, 0, 1, 1}, kAhead[4] = {0, 0, -1, 0};

    matrixMode(GL_PROJECTION);
    loadIdentity();
    frustum(-1, 1, -1, 1, 1, 20);
    matrixMode(GL_MODELVIEW);
    loadIdentity();
    lightfv(GL_LIGHT0, GL_DIFFUSE, kWhite);
    lightfv(GL_LIGHT0, GL_SPECULAR, kWhite);
    lightfv(GL_LIGHT0, GL_POSITION, kFront);
    lightfv(GL_LIGHT0, GL_AMBIENT, kGrey);
    lightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    lightModelfv(GL_LIGHT_MODEL_AMBIENT, kGrey);
    enable(GL_LIGHT0);
    enable(GL_LIGHTING);
    materialf(GL_FRONT, GL_SHININESS, 30);
    materialfv(GL_FRONT, GL_SPECULAR, kWhite);
    materialfv(GL_FRONT, GL_EMISSION, kNone);
    enable(GL_CULL_FACE);
    shadeModel(GL_SMOOTH);

    const GLuint list = 1;
    newList(list, GL_COMPILE);
    begin(GL_TRIANGLES);
    normal(0, 0, 1);
    vertex(-1, -1, 0);
    vertex(1, -1, 0);
    normal(0.3f, 0.3f, 0.9f);
    vertex(0, 1, 0);
    normal(0, 0, -1);
    vertex(-1, -1, -0.5f);
    vertex(0, 1, -0.5f);
    vertex(1, -1, -0.5f);
    end();
    begin(GL_QUADS);
    normal(1, 0, 0);
    vertex(1, -1, 0);
    vertex(1, -1, -0.5f);
    normal(0.7f, 0.7f, 0);
    vertex(0, 1, -0.5f);
    vertex(0, 1, 0);
    end();
    translate(0.5f, 0, 0);
    endList();
    const GLuint outline = 2;
    newList(outline, GL_COMPILE);
    normal(0, 0, 1);
    begin(GL_LINE_LOOP);
    vertex(-1, -1, 0);
    vertex(1, -1, 0);
    vertex(0, 1, 0);
    end();
    endList();
    for (bool spot : {false, true}) {
        if (spot) {
            lightfv(GL_LIGHT1, GL_POSITION, kNear);
            lightfv(GL_LIGHT1, GL_DIFFUSE, kWhite);
            lightfv(GL_LIGHT1, GL_SPECULAR, kWhite);
            lightf(GL_LIGHT1, GL_SPOT_EXPONENT, 10);
            lightf(GL_LIGHT1, GL_SPOT_CUTOFF, 30);
            lightfv(GL_LIGHT1, GL_SPOT_DIRECTION, kAhead);
            enable(GL_LIGHT1);
        } else {
            disable(GL_LIGHT1);
        }
        clearDepth(-1);
        clearColor(0, 0, 0, 0);
        clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        matrixMode(GL_MODELVIEW);
        loadIdentity();
        translate(0, 0, -3);
        callList(list);
        callList(outline);
        finish();
    }
    deleteLists(list, 2);
}

// Makes a context of those depth bits, draws the scene in it on this thread, gives it the
// state of a new context and keeps it (when there is room); null when it cannot be made.
HGLRC WarmOne(BYTE depthBits)
{
    HGLRC rc = nullptr;
    if (OSMesaContext context = NewContext(depthBits)) {
        if (OSMesaMakeCurrent(context, g_warmSurface, GL_UNSIGNED_BYTE, kWarmSide, kWarmSide)) {
            SaveNewState();
            DrawWarmScene();
            RestoreNewState();
            SaveNewState();
            OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
            rc = new HGLRC__;
            rc->context = context;
            rc->depthBits = depthBits;
            rc->saved = true;
            rc->fresh = true;
        } else {
            OSMesaDestroyContext(context);
        }
    }
    if (!rc) return nullptr;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!KeepLocked(pool, rc)) {
        OSMesaDestroyContext(rc->context);
        delete rc;
    }
    return rc;
}

// Each context compiles its own programs, so as many are warmed as will be drawn in at once.
void Warm(BYTE depthBits, int contexts)
{
    for (int i = 0; i < contexts && WarmOne(depthBits); ++i) {
    }
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.warming = -1;
    pool.warmed.notify_all();
}

}  // namespace

namespace gl {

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
    Formats()[dc] = pfd->cDepthBits;
    return TRUE;
}

int GetPixelFormat(HDC dc)
{
    return gdi::DcOf(dc) && Formats().count(dc) ? kFormat : 0;
}

HGLRC wglCreateContext(HDC dc)
{
    if (!GetPixelFormat(dc)) return nullptr;
    const BYTE depthBits = Formats()[dc];
    {
        Pool& pool = ThePool();
        std::unique_lock<std::mutex> lock(pool.mutex);
        // A warm-up of that depth in progress is waited for: its context is ready sooner
        // than a new one, which would compile its programs again.
        pool.warmed.wait(lock, [&] { return pool.warming != depthBits; });
        std::vector<HGLRC__*>& kept = pool.kept;
        // The one kept last first.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            if ((*it)->depthBits == depthBits) {
                HGLRC rc = *it;
                kept.erase(std::next(it).base());
                return rc;
            }
    }
    OSMesaContext context = NewContext(depthBits);
    if (!context) return nullptr;
    HGLRC rc = new HGLRC__;
    rc->context = context;
    rc->depthBits = depthBits;
    return rc;
}

BOOL wglDeleteContext(HGLRC rc)
{
    Pool& pool = ThePool();
    bool room = false;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (!rc || std::find(pool.kept.begin(), pool.kept.end(), rc) != pool.kept.end()) return FALSE;
        room = pool.kept.size() < kKeptContexts;
    }
    HGLRC current = g_current == rc ? nullptr : g_current;
    HDC currentDc = current ? g_currentDc : nullptr;
    wglMakeCurrent(nullptr, nullptr);
    bool kept = false;
    if (room && OSMesaMakeCurrent(rc->context, g_parking, GL_UNSIGNED_BYTE, 1, 1)) {
        DeleteMade(rc);
        if (rc->saved) RestoreNewState();
        SaveNewState();
        rc->saved = true;
        rc->fresh = true;
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        std::lock_guard<std::mutex> lock(pool.mutex);
        kept = KeepLocked(pool, rc);
    }
    if (!kept) {
        OSMesaDestroyContext(rc->context);
        delete rc;
    }
    if (current) wglMakeCurrent(currentDc, current);
    return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc)
{
    if (!rc) {
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        g_current = nullptr;
        g_currentDc = nullptr;
        return TRUE;
    }
    gdi::DeviceContext* d = gdi::DcOf(dc);
    gdi::Surface* surface = d ? d->Target() : nullptr;
    if (!surface || d->Monochrome()) return FALSE;
    if (!OSMesaMakeCurrent(rc->context, surface->Bits(), GL_UNSIGNED_BYTE, surface->Width(), surface->Height()))
        return FALSE;
    // OpenGL counts lines from the bottom: memory row 0 is the bottom line only on a
    // bottom-up surface.
    OSMesaPixelStore(OSMESA_Y_UP, surface->BottomUp() ? 1 : 0);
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

namespace gl {

void* ProcAddress(const char* name) { return reinterpret_cast<void*>(OSMesaGetProcAddress(name)); }

size_t KeptContexts(BYTE depthBits)
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return static_cast<size_t>(std::count_if(pool.kept.begin(), pool.kept.end(),
                                             [&](HGLRC rc) { return rc->depthBits == depthBits; }));
}

void WarmAsync(BYTE depthBits, int contexts)
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.warmStarted || depthBits > kMaxDepthBits || contexts < 1) return;
    pool.warmStarted = true;
    pool.warming = depthBits;
    pool.warmer = std::thread(Warm, depthBits, std::min(contexts, static_cast<int>(kKeptContexts)));
}

}  // namespace gl
