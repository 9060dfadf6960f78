#include "objects/general/text3d/ZVDPlayM3DText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "objects/general/text3d/ZVD3DText.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gl/fontoutlines.h"
#include "platform/gl/gl.h"
#include "platform/gl/openahead.h"
#include "platform/gl/wgl.h"
#include "platform/picture/plbmp.h"
#include "platform/win/clock.h"
#include "platform/xml/xmldom.h"
#include "player/PicDecoder.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

constexpr int kDrawn = 2;
constexpr DWORD kDrawBeneath = ZVD_DRAW_NEEDS_BENEATH;
constexpr LONG kMinSide = 10;
constexpr int kMaxTextureSide = 256;
constexpr BYTE kDepthBits = 16;
constexpr float kSpotExponent = 10;
// The raster operation that leaves the destination as it is.
constexpr DWORD kKeepDestination = 0x00AA0029;

// The warm-up: its contexts (deleted contexts are kept up to four), the 3D texts it reads
// from a work's pages at most, the bytes of a text it draws at most, the type in a page's
// text (quoted, as a page's text holds it, and bare) and a text for an empty one (a Latin
// letter and a Chinese character, GBK).
constexpr size_t kWarmContexts = 4;
// Contexts made ready ahead of a page with 3D text: as many as a page usually shows.
constexpr int kReadyContexts = 2;
constexpr size_t kWarmTextsRead = 64;
constexpr int kWarmTextBytes = 64;
const char kWarmStamp[] = "\"Zaventa.3DText\"";
const char kWarmType[] = "Zaventa.3DText";
const char kWarmText[] = "A\xd6\xd0";

// Memory DCs with their bitmaps, kept when their model goes and handed to a new model of
// the same bitmap size: the bitmap's memory is then already mapped, and the context kept
// with it was last current on that size (see wglCreateContext).
struct KeptSurface {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ oldBitmap;
    WORD width;
    WORD height;
};
constexpr size_t kKeptSurfaces = 4;
constexpr size_t kMaxKeptSurfacePixels = 2048 * 1024;  // all kept bitmaps together

std::vector<KeptSurface>& KeptSurfaces()
{
    static std::vector<KeptSurface> kept;
    return kept;
}

// A page's texts are made ready on another thread while the frame's thread may draw.
std::mutex& KeptSurfacesLock()
{
    static std::mutex lock;
    return lock;
}

// The bitmap's side for a Location side: twice it, at least 20, within a WORD.
WORD BitmapSide(LONG side)
{
    const long long doubled = 2LL * std::max<long long>(side, kMinSide);
    return static_cast<WORD>(std::min<long long>(doubled, 0xFFFF));
}

// The characters of a GBK text that fit in the first n bytes.
CString FirstCharacters(const CString& text, int n)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.GetString());
    int end = 0;
    while (end < text.GetLength()) {
        const int length = (bytes[end] & 0x80) && end + 1 < text.GetLength() ? 2 : 1;
        if (end + length > n) break;
        end += length;
    }
    return text.Left(end);
}

// The next power of two at or above n (n >= 1).
int PowerOfTwoAbove(int n)
{
    return 1 << static_cast<int>(std::ceil(std::log2(static_cast<double>(n))));
}

}  // namespace

CZVDPlayM3DText::CZVDPlayM3DText()
    : m_nBmpWidth(0),
      m_nBmpHeight(0),
      m_pMoniker(nullptr),
      m_hMemDC(nullptr),
      m_hGLRC(nullptr),
      m_nStep(0),
      m_hBitmap(nullptr),
      m_hOldBitmap(nullptr),
      m_position{},
      m_scale{},
      m_rotation{},
      m_emission{},
      m_light0Color{},
      m_light0Position{},
      m_light1Color{},
      m_light1Position{},
      m_light1Direction{},
      m_nGlyphCount(0)
{
}

CZVDPlayM3DText::~CZVDPlayM3DText()
{
    CancelDownloads();
    if (m_hGLRC) {
        if (m_texture.name && wglMakeCurrent(m_hMemDC, m_hGLRC)) glDeleteTextures(1, &m_texture.name);
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(m_hGLRC);
    }
    // The bitmap and its DC are kept for the next model when there is room.
    std::unique_lock<std::mutex> holdKept(KeptSurfacesLock());
    std::vector<KeptSurface>& kept = KeptSurfaces();
    size_t pixels = static_cast<size_t>(m_nBmpWidth) * m_nBmpHeight;
    for (const KeptSurface& k : kept) pixels += static_cast<size_t>(k.width) * k.height;
    if (m_hMemDC && m_hBitmap && m_hOldBitmap && kept.size() < kKeptSurfaces && pixels <= kMaxKeptSurfacePixels) {
        kept.push_back(KeptSurface{m_hMemDC, m_hBitmap, m_hOldBitmap, m_nBmpWidth, m_nBmpHeight});
        m_hMemDC = nullptr;
        m_hBitmap = nullptr;
    }
    holdKept.unlock();
    // The bitmap goes back out of the DC first, so that both can be deleted.
    if (m_hMemDC) {
        if (m_hOldBitmap) SelectObject(m_hMemDC, m_hOldBitmap);
        DeleteDC(m_hMemDC);
    }
    if (m_hBitmap) DeleteObject(m_hBitmap);
    DeleteMask();
    if (m_pMoniker) m_pMoniker->Release();
}

CZVD3DText* CZVDPlayM3DText::GetTextData() const { return dynamic_cast<CZVD3DText*>(m_pData); }

BOOL CZVDPlayM3DText::Init(CZVOCXPlayerCtrl* control)
{
    const BOOL ok = CZVDPlayMObject::Init(control);
    m_nEffectState = ZVD_EFFECT_WAITING;
    return ok;
}

BOOL CZVDPlayM3DText::ExecuteMethod(CString name, void** args)
{
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;
    if (name != "SetText") return 0;
    // What is drawn changes; the data's Text stays.
    if (args && args[0]) BuildGlyphs(CString(static_cast<const char*>(args[0])));
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    return 1;
}

BOOL CZVDPlayM3DText::GetProperty(CString name, double** out)
{
    if (CZVDPlayMObject::GetProperty(name, out)) return 1;
    if (name != "Text" || !m_pData || !out) return 0;
    const CString& text = m_pData->Text;
    const size_t length = static_cast<size_t>(text.GetLength());
    char* block = static_cast<char*>(std::calloc(length + 2, 1));
    if (!block) return 0;
    std::memcpy(block, text.GetString(), length);
    *out = reinterpret_cast<double*>(block);
    return 1;
}

DWORD CZVDPlayM3DText::GetDrawFlags()
{
    const CZVD3DText* data = GetTextData();
    DWORD flags = CZVDPlayMObject::GetDrawFlags();
    if (data && data->Transparent) flags |= kDrawBeneath;
    return flags;
}

std::vector<CZVDPlayM3DText::Channel> CZVDPlayM3DText::Channels()
{
    const CZVD3DText* d = GetTextData();
    if (!d) return {};
    return {
        {m_position, d->InitPosition, d->DeltaPosition, 4},
        {m_scale, d->InitScale, d->DeltaScale, 3},
        {m_rotation, d->InitRotation, d->DeltaRotation, 3},
        {m_emission, d->InitMatEmission, d->DeltaMatEmission, 4},
        {m_light0Color, d->Light0InitColor, d->Light0DeltaColor, 4},
        {m_light0Position, d->Light0InitPosition, d->Light0DeltaPosition, 4},
        {m_light1Color, d->Light1InitColor, d->Light1DeltaColor, 4},
        {m_light1Position, d->Light1InitPosition, d->Light1DeltaPosition, 4},
        {m_light1Direction, d->Light1InitDirection, d->Light1DeltaDirection, 4},
    };
}

void CZVDPlayM3DText::ResetToInitial()
{
    for (const Channel& c : Channels()) std::copy(c.initial, c.initial + c.size, c.current);
}

bool CZVDPlayM3DText::Animated()
{
    for (const Channel& c : Channels())
        if (c.step[0] != 0 || c.step[1] != 0 || c.step[2] != 0) return true;
    return false;
}

void CZVDPlayM3DText::ObjEnter()
{
    m_dwPendingFlags = ZVD_DRAW_DIRTY;
    ResetToInitial();
    CZVDPlayMObject::ObjEnter();
}

DWORD CZVDPlayM3DText::Tick(DWORD objectTime)
{
    // 1.
    const DWORD result = CZVDPlayMObject::Tick(objectTime);
    if (m_nEffectState != ZVD_EFFECT_SHOWN || m_nClockState != ZVD_CLOCK_RUNNING) return result;
    // 2.
    if (!Animated()) return result;
    // 3. The fourth component stays.
    for (const Channel& c : Channels())
        for (int i = 0; i < 3; ++i) c.current[i] += c.step[i];
    // 4.
    m_nStep = (m_nStep + 1) % kCycle;
    if (m_nStep == 0) ResetToInitial();
    return result | ZVD_DRAW_DIRTY;
}

BOOL CZVDPlayM3DText::NeedsRepaint(int kind)
{
    if (kind == 4 && Animated()) return 1;
    return CZVDPlayMObject::NeedsRepaint(kind);
}

BOOL CZVDPlayM3DText::CreateContext()
{
    CZVD3DText* d = GetTextData();
    if (!d) return FALSE;
    // 1.
    if (!m_hMemDC) {
        m_nBmpWidth = BitmapSide(playm::Width(d->Location));
        m_nBmpHeight = BitmapSide(playm::Height(d->Location));
        // Without room in the work's budget the text draws nothing.
        if (m_share.Held() == 0) m_share.Reset(m_pCtrl ? m_pCtrl->GetPictureBudget() : PLPictureBudget::Current());
        if (!m_share.Hold(static_cast<long long>(m_nBmpWidth) * m_nBmpHeight * (sizeof(uint32_t) + kDepthBits / 8)))
            return FALSE;
        std::lock_guard<std::mutex> holdKept(KeptSurfacesLock());
        std::vector<KeptSurface>& kept = KeptSurfaces();
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            if (it->width == m_nBmpWidth && it->height == m_nBmpHeight) {
                m_hMemDC = it->dc;
                m_hBitmap = it->bitmap;
                m_hOldBitmap = it->oldBitmap;
                kept.erase(std::next(it).base());
                break;
            }
    }
    if (!m_hMemDC) {
        m_hMemDC = CreateCompatibleDC(nullptr);
        m_hBitmap = CreateCompatibleBitmap(m_hMemDC, m_nBmpWidth, m_nBmpHeight);
        if (!m_hMemDC || !m_hBitmap) return FALSE;
        m_hOldBitmap = SelectObject(m_hMemDC, m_hBitmap);
        SetBkColor(m_hMemDC, RGB(0, 0, 0));
        SetTextColor(m_hMemDC, RGB(255, 255, 255));
    }
    // 2.
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
    pfd.iPixelType = PFD_TYPE_RGBA;
    BITMAP bm{};
    GetObject(m_hBitmap, sizeof bm, &bm);
    pfd.cColorBits = static_cast<BYTE>(bm.bmBitsPixel);
    pfd.cDepthBits = kDepthBits;
    const int format = ChoosePixelFormat(m_hMemDC, &pfd);
    if (!format || !SetPixelFormat(m_hMemDC, format, &pfd)) return FALSE;
    m_hGLRC = wglCreateContext(m_hMemDC);
    if (!m_hGLRC || !wglMakeCurrent(m_hMemDC, m_hGLRC)) return FALSE;
    // 3.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SetupLights();
    // 4.
    CString path;
    d->GetMaterialSource(path, 0);
    if (path.IsEmpty()) {
        BuildGlyphs(d->Text);
        return TRUE;
    }
    PlayMResolvePath(m_pCtrl, path);
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = path.IsEmpty() ? nullptr : StartDownload(this, path, 0);
    return m_pMoniker != nullptr;
}

void CZVDPlayM3DText::SetupLights()
{
    const CZVD3DText* d = GetTextData();
    if (!d || !wglMakeCurrent(m_hMemDC, m_hGLRC)) return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // 1.
    glLightfv(GL_LIGHT0, GL_DIFFUSE, m_light0Color);
    glLightfv(GL_LIGHT0, GL_SPECULAR, m_light0Color);
    glLightfv(GL_LIGHT0, GL_POSITION, m_light0Position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, d->Ambient);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, d->Ambient);
    glEnable(GL_LIGHT0);
    // 2.
    if (d->EnableLight1) {
        glLightfv(GL_LIGHT1, GL_POSITION, m_light1Position);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, m_light1Color);
        glLightfv(GL_LIGHT1, GL_SPECULAR, m_light1Color);
        glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, kSpotExponent);
        glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, d->Light1Cutoff);
        glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, m_light1Direction);
        glEnable(GL_LIGHT1);
    } else {
        glDisable(GL_LIGHT1);
    }
    // 3.
    static const float kWhite[4] = {1, 1, 1, 1};
    glEnable(GL_LIGHTING);
    glMaterialf(GL_FRONT, GL_SHININESS, d->MatShininess);
    glMaterialfv(GL_FRONT, GL_SPECULAR, kWhite);
    glMaterialfv(GL_FRONT, GL_EMISSION, m_emission);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
}

void CZVDPlayM3DText::BuildGlyphs(const CString& text)
{
    const CZVD3DText* d = GetTextData();
    // 1.
    if (!d || !wglMakeCurrent(m_hMemDC, m_hGLRC)) return;
    m_nGlyphCount = 0;
    HFONT font = CreateFontIndirect(&d->LogFont);
    HGDIOBJ oldFont = SelectObject(m_hMemDC, font);
    // 2, 3.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.GetString());
    const int length = text.GetLength();
    const int format = d->TextMode ? WGL_FONT_POLYGONS : WGL_FONT_LINES;
    for (int i = 0; i < length; ++i) {
        DWORD code = bytes[i];
        if ((code & 0x80) && i + 1 < length) code = code << 8 | bytes[++i];
        wglUseFontOutlinesA(m_hMemDC, code, 1, kFirstList + static_cast<DWORD>(m_nGlyphCount), 0, d->Extent, format,
                            nullptr);
        ++m_nGlyphCount;
    }
    // 4.
    glEnable(GL_CULL_FACE);
    SelectObject(m_hMemDC, oldFont);
    wglMakeCurrent(nullptr, nullptr);
    DeleteObject(font);
}

void CZVDPlayM3DText::OnTextureLoaded(BOOL bSuccess, IStream* pStream, DWORD /*dwValue*/)
{
    if (bSuccess && pStream) MakeTexture(pStream);
    // 6.
    if (const CZVD3DText* d = GetTextData()) BuildGlyphs(d->Text);
    m_nEffectState = ZVD_EFFECT_WAITING;
    if (pStream) pStream->Release();
}

void CZVDPlayM3DText::MakeTexture(IStream* pStream)
{
    // 1. Three bytes a pixel (red, green, blue), rows in the bitmap's memory order.
    CString path;
    m_pData->GetMaterialSource(path, 0);
    PlayMResolvePath(m_pCtrl, path);
    PLDIBSection picture;
    try {
        GetPicDecoder().MakeBmpFromStream(pStream, path, &picture, 32, nullptr);
    } catch (...) {
        picture.Empty();
    }
    const int w = picture.GetWidth(), h = picture.GetHeight();
    if (picture.IsEmpty() || w <= 0 || h <= 0) return;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    const BYTE* bits = picture.GetPixels();
    for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i) {
        rgb[3 * i] = bits[4 * i + 2];
        rgb[3 * i + 1] = bits[4 * i + 1];
        rgb[3 * i + 2] = bits[4 * i];
    }
    // 2.
    if (!wglMakeCurrent(m_hMemDC, m_hGLRC)) return;
    if (m_texture.name) glDeleteTextures(1, &m_texture.name);
    m_texture = tag3DTextTexture{};
    auto parameters = [] {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    };
    parameters();
    // 3.
    GLint maxSize = kMaxTextureSide;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const int maximum = std::min(static_cast<int>(maxSize), kMaxTextureSide);
    const int tw = PowerOfTwoAbove(std::min(maximum, w)), th = PowerOfTwoAbove(std::min(maximum, h));
    if (tw != w || th != h) {
        std::vector<unsigned char> scaled(static_cast<size_t>(tw) * static_cast<size_t>(th) * 3);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (gluScaleImage(GL_RGB, w, h, GL_UNSIGNED_BYTE, rgb.data(), tw, th, GL_UNSIGNED_BYTE, scaled.data()) != 0) {
            wglMakeCurrent(nullptr, nullptr);
            return;
        }
        rgb.swap(scaled);
    }
    m_texture.width = tw;
    m_texture.height = th;
    m_texture.format = GL_RGB;
    m_texture.components = 3;
    m_texture.pixels.swap(rgb);
    // 4.
    glGenTextures(1, &m_texture.name);
    glBindTexture(GL_TEXTURE_2D, m_texture.name);
    parameters();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, m_texture.components, tw, th, 0, GL_RGB, GL_UNSIGNED_BYTE, m_texture.pixels.data());
    // 5.
    static const float kSPlane[4] = {1, 0, 0, 0}, kTPlane[4] = {0, 1, 0, 0};
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, kSPlane);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, kTPlane);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_2D);
    wglMakeCurrent(nullptr, nullptr);
}

int CZVDPlayM3DText::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    CZVD3DText* d = GetTextData();
    HDC back = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (!d || !back) return kDrawn;
    // 1.
    const int x = m_rcCurrent.left, y = m_rcCurrent.top;
    const int w = playm::Saturate(static_cast<long long>(m_rcCurrent.right) - x);
    const int h = playm::Saturate(static_cast<long long>(m_rcCurrent.bottom) - y);
    // 2. While OpenGL is still being made ready on its thread, a page playing in real time
    //    goes on without the text, which draws once it is ready; on a manual clock the
    //    frame waits for it, so that it shows at the same frame each time.
    if (m_hGLRC) {
        SetupLights();
    } else {
        if (gl::OpeningInBackground()) {
            if (!zvclock::Current().IsManual()) {
                m_dwPendingFlags |= ZVD_DRAW_DIRTY;
                return kDrawn;
            }
            gl::WaitOpenedInBackground();
        }
        CreateContext();
    }
    // 3, 4.
    if (!Render(w, h)) return kDrawn;
    if (w <= 0 || h <= 0) return kDrawn;
    // 5.
    if (!d->Transparent) {
        BitBlt(back, x, y, w, h, m_hMemDC, 0, 0, SRCCOPY);
        return kDrawn;
    }
    // 6. Black pixels of the rendering give 1 in the mask and keep what lies beneath; the
    // others are copied. (One masked blit does what AND-ing the mask and OR-ing the
    // rendering onto a copy of the back buffer does.)
    HDC maskDC = MaskDC(w, h);
    if (!maskDC) return kDrawn;
    BitBlt(maskDC, 0, 0, w, h, m_hMemDC, 0, 0, SRCCOPY);
    MaskBlt(back, x, y, w, h, m_hMemDC, 0, 0, m_hMask, 0, 0, MAKEROP4(kKeepDestination, SRCCOPY));
    return kDrawn;
}

bool CZVDPlayM3DText::Render(int w, int h)
{
    const CZVD3DText* d = GetTextData();
    if (!d || !m_hGLRC || !wglMakeCurrent(m_hMemDC, m_hGLRC)) return false;
    glViewport(0, m_nBmpHeight - h, w, h);
    glClearDepth(-1);
    if (d->Transparent)
        glClearColor(0, 0, 0, 0);
    else
        glClearColor(d->BGColor[0], d->BGColor[1], d->BGColor[2], d->BGColor[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(m_position[0], m_position[1], m_position[2]);
    glRotatef(m_rotation[0], 1, 0, 0);
    glRotatef(m_rotation[1], 0, 1, 0);
    glRotatef(m_rotation[2], 0, 0, 1);
    glScalef(m_scale[0], m_scale[1], m_scale[2]);
    for (int i = 0; i < m_nGlyphCount; ++i) glCallList(kFirstList + static_cast<GLuint>(i));
    glFlush();
    wglMakeCurrent(nullptr, nullptr);
    return true;
}

void CZVDPlayM3DText::WarmUp(const std::vector<std::string>& pages)
{
    // The 3D texts of the pages, in page order, and the most one page holds.
    std::vector<std::unique_ptr<CZVD3DText>> texts;
    size_t most = 0;
    for (const std::string& page : pages) {
        if (page.find(kWarmStamp) == std::string::npos) continue;
        if (texts.size() >= kWarmTextsRead) {
            // Enough texts are read: the other pages tell only how many one holds, which a
            // count of the stamp bounds without reading the page.
            size_t onPage = 0;
            for (size_t at = page.find(kWarmStamp); at != std::string::npos; at = page.find(kWarmStamp, at + 1))
                ++onPage;
            most = std::max(most, onPage);
            if (most >= kWarmContexts) break;
            continue;
        }
        try {
            IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
            if (doc->loadFromBuffer(page.data(), page.size()) != VARIANT_TRUE) continue;
            IXMLDOMNodeListPtr objects = doc->getElementsByTagName(_bstr_t("ZaventaObj"));
            size_t onPage = 0;
            for (long i = 0, n = objects ? objects->Getlength() : 0; i < n; ++i) {
                IXMLDOMElementPtr element = objects->Getitem(i);
                const _variant_t stamp = element ? element->getAttribute(_bstr_t("Stamp")) : _variant_t();
                if (stamp.vt != VT_BSTR || _bstr_t(stamp) != _bstr_t(kWarmType)) continue;
                ++onPage;
                std::unique_ptr<CZVD3DText> data(new CZVD3DText);
                if (texts.size() < kWarmTextsRead && data->LoadXML(element)) texts.push_back(std::move(data));
            }
            most = std::max(most, onPage);
        } catch (...) {
            // A page that does not read warms nothing.
        }
    }
    // One text of each bitmap size first, then others up to the most a page holds.
    std::vector<const CZVD3DText*> chosen;
    const auto size = [](const CZVD3DText* t) {
        return std::make_pair(BitmapSide(playm::Width(t->Location)), BitmapSide(playm::Height(t->Location)));
    };
    for (const auto& t : texts)
        if (chosen.size() < kWarmContexts &&
            std::none_of(chosen.begin(), chosen.end(), [&](const CZVD3DText* c) { return size(c) == size(t.get()); }))
            chosen.push_back(t.get());
    for (const auto& t : texts)
        if (chosen.size() < std::min<size_t>(most, kWarmContexts) &&
            std::find(chosen.begin(), chosen.end(), t.get()) == chosen.end())
            chosen.push_back(t.get());
    // Models of their own, alive together so that each gets a context of its own: the
    // text, font, place and depth of a real text, nothing to download.
    std::vector<std::unique_ptr<CZVDPlayM3DText>> models;
    for (const CZVD3DText* text : chosen) {
        auto* data = new CZVD3DText;
        data->Text = text->Text.IsEmpty() ? CString(kWarmText) : FirstCharacters(text->Text, kWarmTextBytes);
        data->LogFont = text->LogFont;
        data->Location = text->Location;
        data->Extent = text->Extent;
        data->InitPosition[2] = -2;
        data->InitRotation[1] = 20;
        std::unique_ptr<CZVDPlayM3DText> model(new CZVDPlayM3DText);
        model->m_pData = data;
        model->ResetToInitial();
        if (!model->CreateContext()) break;
        models.push_back(std::move(model));
    }
    for (const auto& model : models) {
        CZVD3DText* d = model->GetTextData();
        const int w = playm::Saturate(playm::Width(d->Location)), h = playm::Saturate(playm::Height(d->Location));
        for (UINT filled : {1u, 0u}) {
            d->TextMode = filled;
            if (!filled) model->BuildGlyphs(d->Text);
            for (BOOL spot : {FALSE, TRUE}) {
                d->EnableLight1 = spot;
                model->SetupLights();
                model->Render(w, h);
            }
        }
    }
    // The models go; their bitmaps and contexts are kept at their sizes.
}

std::function<bool(const std::function<bool()>&)> CZVDPlayM3DText::OutlinesAheadFor(const std::string& page)
{
    // The page is read in the work's first step, in one piece: a page too large to read
    // within a frame's spare time is left to its entry.
    const size_t kMostRead = size_t(1) << 20;
    if (page.size() > kMostRead || page.find(kWarmStamp) == std::string::npos) return nullptr;
    // Then a glyph at a time.
    struct Text {
        LOGFONT font;
        std::string text;
        int format;
    };
    struct Ahead {
        std::string page;
        bool read = false;
        std::vector<Text> texts;
        size_t next = 0;
    };
    auto ahead = std::make_shared<Ahead>();
    ahead->page = page;
    return [ahead](const std::function<bool()>& stop) {
        Ahead& a = *ahead;
        if (!a.read) {
            a.read = true;
            try {
                IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
                if (doc->loadFromBuffer(a.page.data(), a.page.size()) == VARIANT_TRUE) {
                    IXMLDOMNodeListPtr objects = doc->getElementsByTagName(_bstr_t("ZaventaObj"));
                    for (long i = 0, n = objects ? objects->Getlength() : 0; i < n; ++i) {
                        IXMLDOMElementPtr element = objects->Getitem(i);
                        const _variant_t stamp = element ? element->getAttribute(_bstr_t("Stamp")) : _variant_t();
                        if (stamp.vt != VT_BSTR || _bstr_t(stamp) != _bstr_t(kWarmType)) continue;
                        CZVD3DText data;
                        if (!data.LoadXML(element)) continue;
                        a.texts.push_back(Text{data.LogFont, std::string(data.Text.GetString(), data.Text.GetLength()),
                                               data.TextMode ? WGL_FONT_POLYGONS : WGL_FONT_LINES});
                    }
                }
            } catch (...) {
                // A page that does not read has nothing made ready.
            }
            a.page = std::string();
            if (stop()) return a.texts.empty();
        }
        for (; a.next < a.texts.size(); ++a.next) {
            const Text& t = a.texts[a.next];
            if (!PrepareFontOutlines(t.font, t.text.data(), t.text.size(), 0, t.format, stop)) return false;
            if (a.next + 1 < a.texts.size() && stop()) {
                ++a.next;
                return false;
            }
        }
        return true;
    };
}

void CZVDPlayM3DText::OpenAheadFor(const std::string& page)
{
    if (page.find(kWarmStamp) == std::string::npos) return;
    // The page's own texts are then drawn there once, lit as its first frame lights them,
    // so that their models find bitmaps and contexts of their sizes that have made the
    // programs their lights need. A triangle and an outline stand for the glyphs: fonts
    // are left to the frame's thread, as the program may end meanwhile.
    gl::OpenInBackground(kReadyContexts, kDepthBits, [page] {
        std::vector<std::unique_ptr<CZVDPlayM3DText>> models;
        try {
            IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
            if (doc->loadFromBuffer(page.data(), page.size()) != VARIANT_TRUE) return;
            IXMLDOMNodeListPtr objects = doc->getElementsByTagName(_bstr_t("ZaventaObj"));
            for (long i = 0, n = objects ? objects->Getlength() : 0; i < n && models.size() < kWarmContexts; ++i) {
                IXMLDOMElementPtr element = objects->Getitem(i);
                const _variant_t stamp = element ? element->getAttribute(_bstr_t("Stamp")) : _variant_t();
                if (stamp.vt != VT_BSTR || _bstr_t(stamp) != _bstr_t(kWarmType)) continue;
                std::unique_ptr<CZVD3DText> data(new CZVD3DText);
                if (!data->LoadXML(element)) continue;
                // A textured text draws once its picture came, nothing to make ready for.
                CString path;
                data->GetMaterialSource(path, 0);
                if (!path.IsEmpty()) continue;
                data->Text.Empty();
                std::unique_ptr<CZVDPlayM3DText> model(new CZVDPlayM3DText);
                model->m_pData = data.release();
                model->ResetToInitial();
                if (!model->CreateContext()) break;
                models.push_back(std::move(model));
            }
        } catch (...) {
            // A page that does not read makes nothing ready.
        }
        for (const auto& model : models) {
            const CZVD3DText* d = model->GetTextData();
            if (!wglMakeCurrent(model->m_hMemDC, model->m_hGLRC)) continue;
            glNewList(kFirstList, GL_COMPILE);
            glBegin(GL_TRIANGLES);
            glNormal3f(0, 0, 1);
            glVertex3f(0, 0, 0);
            glVertex3f(1, 0, 0);
            glVertex3f(0, 1, 0);
            glEnd();
            if (!d->TextMode) {
                glBegin(GL_LINE_LOOP);
                glVertex3f(0, 0, 0);
                glVertex3f(1, 0, 0);
                glVertex3f(0, 1, 0);
                glEnd();
            }
            glEndList();
            wglMakeCurrent(nullptr, nullptr);
            model->m_nGlyphCount = 1;
            model->Render(playm::Saturate(playm::Width(d->Location)), playm::Saturate(playm::Height(d->Location)));
        }
        // The models go; their bitmaps and contexts are kept at their sizes.
    });
}

HDC CZVDPlayM3DText::MaskDC(int w, int h)
{
    if (m_hMaskDC && w == m_nMaskWidth && h == m_nMaskHeight) return m_hMaskDC;
    DeleteMask();
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HDC dc = mask ? CreateCompatibleDC(m_hMemDC) : nullptr;
    if (!dc) {
        if (mask) DeleteObject(mask);
        return nullptr;
    }
    m_hMask = mask;
    m_hMaskDC = dc;
    m_hOldMask = SelectObject(dc, mask);
    m_nMaskWidth = w;
    m_nMaskHeight = h;
    return dc;
}

void CZVDPlayM3DText::DeleteMask()
{
    if (m_hMaskDC) {
        SelectObject(m_hMaskDC, m_hOldMask);
        DeleteDC(m_hMaskDC);
    }
    if (m_hMask) DeleteObject(m_hMask);
    m_hMaskDC = nullptr;
    m_hMask = nullptr;
    m_hOldMask = nullptr;
}
