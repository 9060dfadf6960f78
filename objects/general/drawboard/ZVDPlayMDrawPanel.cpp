/*
 * Runs a drawing board in the player: script calls and mouse strokes append shapes to a list that
 * Draw paints over the page. New shapes and pen settings take effect at once in ExecuteMethod,
 * while moves, fills, fill settings, deletions and clears are queued and run by Tick when the
 * board is shown and its clock runs. UpdateCanvas caches the shapes in a bitmap, adding just the
 * new ones until m_bCanvasStale asks for a full redraw. Downloaded pictures arrive later in
 * OnPictureLoaded, matched by shape id. Memory is charged to the work's picture budget through
 * shares, drawing effort through ZVReportScriptWork.
 */
#include "objects/general/drawboard/ZVDPlayMDrawPanel.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "objects/general/drawboard/ZVDDrawPanel.h"
#include "platform/com/bstr.h"
#include "platform/gdi/shape.h"
#include "platform/net/address.h"
#include "platform/picture/plbmp.h"
#include "platform/picture/plbudget.h"
#include "platform/win/path.h"
#include "player/PicDecoder.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"
#include "player/ZVOCXPlayerScript.h"

using Gdiplus::ARGB;

namespace {

// The module's cursor while a stroke is drawn.
constexpr UINT kStrokeCursor = IDC_ZV_DRAWING;
// Stroke points are allocated this many at a time.
constexpr int kStrokeStep = 20;
constexpr int kMaxPenWidth = 100;
// The last of the GDI+ dash styles a script may choose, which makes 0 to 4 the accepted range.
constexpr int kMaxPenStyle = Gdiplus::DashStyleDashDotDot;

const char kLibraryPrefix[] = "OLEBase://";

// What the board keeps of a shape besides a stroke's points and a picture's pixels: its
// records, its pen and its list entry.
constexpr long long kShapeBytes =
    static_cast<long long>(sizeof(_PlayList) + sizeof(tagDrawShapeParams) + sizeof(Gdiplus::Pen)) + 64;
// The steps a script pays for a shape: drawing one costs about as much time as kShapeSteps
// VM instructions and kPixelSteps for each pixel of its outline; decoding a picture,
// kDecodeSteps a pixel.
constexpr long long kShapeSteps = 2000;
// A line from 0,0 to 100,50 with a pen of width 2 counts (100 + 50) * 2 = 300 pixels, so AddShape
// reports 2000 + 32 * 300 = 11600 steps.
constexpr long long kPixelSteps = 32;
constexpr long long kDecodeSteps = 2;
// Sides are counted up to this many pixels (no board shows more).
constexpr long long kMaxCountedSide = 1 << 16;
// A canvas side longer than this is not made: such a board draws its shapes each frame.
constexpr long long kMaxCanvasSide = 1 << 14;

// The distance between two coordinates, whichever is larger, cut at kMaxCountedSide. Working in 64
// bits keeps the difference of two extreme LONG values from overflowing.
long long Side(long long a, long long b) { return std::min(a > b ? a - b : b - a, kMaxCountedSide); }

// The pixels of the shape's outline drawn with a pen of that width, about.
long long OutlinePixels(int kind, const tagDrawShapeParams& p, int penWidth)
{
    // Pixels, pictures and strokes keep this length of 1; a picture's decoding is reported apart,
    // in AddPicture.
    long long length = 1;
    switch (kind) {
    case DRAWPANEL_LINE:
        length = Side(p.v[0], p.v[2]) + Side(p.v[1], p.v[3]);
        break;
    case DRAWPANEL_ROUNDRECT:
        // A rounded rectangle stores two opposite corners, so its sides are differences: 10,10 to
        // 110,60 gives 2 * (100 + 50) = 300.
        length = 2 * (Side(p.v[0], p.v[2]) + Side(p.v[1], p.v[3]));
        break;
    case DRAWPANEL_ELLIPSE:
    case DRAWPANEL_RECTANGLE:
    case DRAWPANEL_CIRCLE:
    case DRAWPANEL_ARC:
    case DRAWPANEL_PIE:
        // These kinds store width and height in v[2] and v[3]. Side against 0 takes the absolute
        // value, so a negative size still counts. For arcs and pies the whole bounding box is
        // counted, whatever the sweep.
        length = 2 * (Side(p.v[2], 0) + Side(p.v[3], 0));
        break;
    default:
        break;
    }
    return std::max<long long>(1, length) * std::max(1, penWidth);
}

// A missing argument block or a null slot reads as 0, so a script call with too few arguments
// still makes a shape or a command.
LONG NumberArg(void** args, int i)
{
    return args && args[i] ? playm::Saturate(playm::Trunc(*static_cast<const double*>(args[i]))) : 0;
}

// Angles keep their fraction, unlike coordinates, which go through NumberArg.
float AngleArg(void** args, int i)
{
    return args && args[i] ? static_cast<float>(*static_cast<const double*>(args[i])) : 0.0f;
}

// A script colour as the 32 bits a script means: numbers beyond 32 bits keep their low
// bits, as integer arithmetic would.
DWORD ColorBits(double value)
{
    // Written as a negated range test so that NaN also gives 0. Converting a double outside the
    // 64-bit range to an integer would be undefined. Within it, -1 becomes 0xFFFFFFFF and
    // 4294967551 becomes 255.
    if (!(value > -9.2e18 && value < 9.2e18)) return 0;
    return static_cast<DWORD>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

DWORD ColorArg(void** args, int i)
{
    return args && args[i] ? ColorBits(*static_cast<const double*>(args[i])) : 0;
}

// The sum is made in 64 bits before it is clamped, so a coordinate near the limit of a LONG stays
// at the limit instead of wrapping to the other side.
LONG Add(LONG a, long long b) { return playm::Saturate(a + b); }

// Both coordinates of a move in one 32-bit word, each wrapped to 16 bits.
int PackPoint(LONG x, LONG y)
{
    // y goes into the upper half and x into the lower: (-1, 2) packs to 0x0002FFFF. LowWord and
    // HighWord cast each half to int16_t to get the sign back, giving -1 and 2 again. An x of
    // 40000 comes back as -25536.
    return static_cast<int>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}
int LowWord(int packed) { return static_cast<int16_t>(static_cast<uint32_t>(packed) & 0xFFFF); }
int HighWord(int packed) { return static_cast<int16_t>(static_cast<uint32_t>(packed) >> 16); }

// UTF-8 (a Linux path) to the UTF-16 that GDI+ takes.
std::u16string Utf16Of(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many continuation bytes follow, none to three.
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three continuation bytes.
        uint32_t cp = extra ? c & (0x3F >> extra) : c;
        // A sequence cut off by the end of the string stops the conversion, and what was converted
        // before it is returned. For a single byte the test cannot be true inside the loop.
        if (i + extra >= s.size() + (extra ? 0 : 1)) break;
        for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += 1 + extra;
        // Code points above the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, which
        // gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Whether the open work may read files of this machine: only one opened from a file of it.
// Others get their pictures only from where their own paths lead (their site, the libraries
// they name).
bool WorkReachesFiles(CZVOCXPlayerCtrl* control)
{
    return control && control->GetWorkDownloadSite() == zvnet::kAnySite;
}

}  // namespace

// Shapes are outlined in opaque black, one pixel wide, until a script changes the pen. Ids start
// at 1, which leaves 0 for ClearAll to queue on an empty board.
CZVDPlayMDrawPanel::CZVDPlayMDrawPanel()
    : m_bStroking(0),
      m_ptLast{0, 0},
      m_shapes(10),
      m_cmds(10),
      m_nFillMode(0),
      m_argbFill1(0xFF000000),
      m_argbFill2(0xFFFFFFFF),
      m_argbFill3(0xFF808080),
      m_nPenStyle(0),
      m_argbPen(0xFF000000),
      m_nPenWidth(1),
      m_dwNextId(1)
{
}

CZVDPlayMDrawPanel::~CZVDPlayMDrawPanel()
{
    // Downloads are cancelled before the shapes are freed, because a finished download looks up
    // its shape in this list.
    CancelDownloads();
    for (POSITION pos = m_shapes.GetHeadPosition(); pos;) FreeShape(m_shapes.GetNext(pos));
    m_shapes.RemoveAll();
    m_cmds.RemoveAll();
}

// Asks the work's budget for bytes and hands back a share that stands for them; the bytes stay
// taken for as long as somebody holds the share. Without a control or a budget it succeeds with an
// empty share, so true does not mean that share is set. On false the caller must not keep the
// memory it asked for.
bool CZVDPlayMDrawPanel::TakeShare(long long bytes, std::shared_ptr<void>& share) const
{
    const std::shared_ptr<PLPictureBudget> budget = m_pCtrl ? m_pCtrl->GetPictureBudget() : nullptr;
    if (!budget) {
        share.reset();
        return true;
    }
    share = PLPictureBudget::Take(budget, bytes, 0);
    return share != nullptr;
}

CZVDDrawPanel* CZVDPlayMDrawPanel::GetPanelData() const { return static_cast<CZVDDrawPanel*>(m_pData); }

// A list entry owns its moniker, image, parameters, fill and pen through plain pointers, and
// copying an entry copies just the pointers. One copy at most may therefore be freed.
void CZVDPlayMDrawPanel::FreeShape(_PlayList& shape)
{
    if (shape.pMoniker) shape.pMoniker->Release();
    // The image goes before its parameters, whose pPixels may hold the pixels it draws from.
    if (shape.pParams) delete shape.pParams->pImage;
    delete shape.pParams;
    delete shape.pFill;
    delete shape.pPen;
    // Emptying the entry clears the freed pointers and gives its budget share back.
    shape = _PlayList();
}

// The top byte of a script colour is transparency, the reverse of alpha: 0x000000FF is opaque red,
// and 0x80FF0000 is blue with alpha 255 - 128 = 127.
ARGB CZVDPlayMDrawPanel::ScriptColorToARGB(double value)
{
    const DWORD c = ColorBits(value);
    const BYTE alpha = static_cast<BYTE>(255 - (c >> 24));
    return Gdiplus::Color::MakeARGB(alpha, GetRValue(c), GetGValue(c), GetBValue(c));
}

// n is the present place in the list, not the shape's id. Deleting a shape moves the later ones
// down by one, so after shape 0 goes, the former shape 1 answers to 0. Null for a place outside
// the list.
_PlayList* CZVDPlayMDrawPanel::FindShape(int n)
{
    if (n < 0 || n >= m_shapes.GetCount()) return nullptr;
    POSITION pos = m_shapes.FindIndex(n);
    return pos ? &m_shapes.GetAt(pos) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Slots.

BOOL CZVDPlayMDrawPanel::Init(CZVOCXPlayerCtrl* control) { return InitStaticModel(this, control); }

HCURSOR CZVDPlayMDrawPanel::GetCursor()
{
    return m_bStroking ? PlayMLoadModuleCursor(kStrokeCursor) : CZVDPlayMObject::GetCursor();
}

// The whole rectangle, shown or not.
BOOL CZVDPlayMDrawPanel::HitTest(int x, int y) { return PtInRect(&m_rcCurrent, POINT{x, y}); }

DWORD CZVDPlayMDrawPanel::GetDrawFlags()
{
    // Without data the board counts as transparent and asks for what lies beneath.
    const BOOL transparent = GetPanelData() ? GetPanelData()->Transparent : 1;
    return CZVDPlayMObject::GetDrawFlags() | (transparent ? ZVD_DRAW_NEEDS_BENEATH : ZVD_DRAW_VISIBLE);
}

// One stroke runs through three kinds of events: the press adds a stroke shape with its first
// point, moves append points while m_bStroking is set, and the button's release clears that flag.
// Points are stored relative to the top-left corner of the data's Location. Events that belong to
// no stroke go to the base.
BOOL CZVDPlayMDrawPanel::OnEvent(int kind, POINT* point)
{
    CZVDDrawPanel* data = GetPanelData();
    const POINT origin = data ? POINT{data->Location.left, data->Location.top} : POINT{0, 0};
    if (kind == ZVD_INPUT_BOTHBUTTONS && point && data && data->MouseDraw) {
        SetCursor(PlayMLoadModuleCursor(kStrokeCursor));
        m_ptLast = *point;
        auto* params = new tagDrawShapeParams;
        params->points.reserve(kStrokeStep);
        params->points.push_back(POINT{Add(point->x, -static_cast<long long>(origin.x)),
                                       Add(point->y, -static_cast<long long>(origin.y))});
        // AddShape takes over params and deletes it on refusal, so it must not be touched after
        // this call except through the returned shape.
        _PlayList* stroke = AddShape(DRAWPANEL_STROKE, params, false);
        if (!stroke) return 1;  // the work's budget holds no more
        stroke->nPointCount = 1;
        stroke->nPointCapacity = kStrokeStep;
        // The pen is made here, without a dash style, since AddShape was asked for none:
        // SetPenStyle has no effect on mouse strokes, while colour and width do.
        stroke->pPen = new Gdiplus::Pen(Gdiplus::Color(m_argbPen), static_cast<Gdiplus::REAL>(m_nPenWidth));
        m_bStroking = 1;
        return 1;
    }
    // Just the low 16 bits are compared, so a move is recognised whatever the upper bits carry.
    if ((kind & 0xFFFF) == ZVD_INPUT_MOUSEMOVE && m_bStroking && point) {
        // The search runs from the tail because a script may have added other shapes since the
        // stroke began; the newest stroke takes the point. With no stroke left in the list the
        // move changes nothing.
        for (POSITION pos = m_shapes.GetTailPosition(); pos;) {
            _PlayList& shape = m_shapes.GetPrev(pos);
            if (shape.kind != DRAWPANEL_STROKE) continue;
            std::vector<POINT>& points = shape.pParams->points;
            if (shape.nPointCount >= shape.nPointCapacity) {
                // The stroke stops growing where the work's budget ends.
                std::shared_ptr<void> grown;
                // The new share covers the shape's whole new size, not the added part: growing
                // from 20 to 40 points asks for kShapeBytes plus 40 points. It is taken while the
                // old share is still held, so the budget needs room for both at that moment.
                const long long bytes = static_cast<long long>(shape.nPointCapacity + kStrokeStep) * sizeof(POINT);
                if (!TakeShare(kShapeBytes + bytes, grown)) return 1;
                shape.pShare = std::move(grown);
                shape.nPointCapacity += kStrokeStep;
                points.reserve(static_cast<size_t>(shape.nPointCapacity));
            }
            points.push_back(POINT{Add(point->x, -static_cast<long long>(origin.x)),
                                   Add(point->y, -static_cast<long long>(origin.y))});
            shape.nPointCount = static_cast<int>(points.size());
            m_ptLast = *point;
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
            // The canvas may already count this stroke as drawn, and it adds just shapes it has
            // not counted, so without a full redraw the new point would not appear.
            m_bCanvasStale = true;
            break;
        }
        return 1;
    }
    if (kind == ZVD_INPUT_LBUTTONUP && m_bStroking) {
        m_bStroking = 0;
        return 1;
    }
    return CZVDPlayMObject::OnEvent(kind, point);
}

// ---------------------------------------------------------------------------------------
// Script actions.

_PlayList* CZVDPlayMDrawPanel::AddShape(int kind, tagDrawShapeParams* params, bool withPen)
{
    // Common way into the list for every shape. It takes ownership of params in both outcomes: the
    // entry keeps them, or they are deleted and null is returned when the budget refuses. The
    // returned pointer refers to the list's own entry and is good until that entry is removed.
    _PlayList shape;
    // Capacity is counted rather than size, so the points reserved for a new stroke are paid for
    // from the start.
    const long long points = static_cast<long long>(params->points.capacity() * sizeof(POINT));
    if (!TakeShare(kShapeBytes + points, shape.pShare)) {
        delete params;
        return nullptr;
    }
    ZVReportScriptWork(kShapeSteps + kPixelSteps * OutlinePixels(kind, *params, withPen ? m_nPenWidth : 1));
    shape.kind = kind;
    shape.pParams = params;
    // The id stays with the shape while its place in the list may shift, which is why downloads
    // and clears refer to ids.
    shape.dwId = m_dwNextId++;
    if (withPen) {
        // The shape gets its own pen with the present settings; later pen calls do not alter
        // shapes already made.
        shape.pPen = new Gdiplus::Pen(Gdiplus::Color(m_argbPen), static_cast<Gdiplus::REAL>(m_nPenWidth));
        shape.pPen->SetDashStyle(static_cast<Gdiplus::DashStyle>(m_nPenStyle));
    }
    m_shapes.AddTail(shape);
    // The canvas is not marked stale here: an appended shape lies on top of the others, so
    // UpdateCanvas can simply draw it over them.
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    return &m_shapes.GetTail();
}

void CZVDPlayMDrawPanel::Queue(int kind, int arg, int arg2) { m_cmds.AddTail(_CmdList{kind, arg, arg2}); }

// The shape enters the list before its picture is looked for, so the numbers scripts use follow
// the order of the calls. If the path is empty, refused or yields no picture, the shape stays in
// the list and draws nothing. Site and library addresses go through StartDownload, anything else
// is read as a local file at once.
void CZVDPlayMDrawPanel::AddPicture(LONG x, LONG y, const char* path)
{
    auto* params = new tagDrawShapeParams;
    params->v[0] = x;
    params->v[1] = y;
    _PlayList* shape = AddShape(DRAWPANEL_PICTURE, params, false);
    if (!shape || !path || !*path) return;

    // The work's own path resolution: relative to the work, which may be a site.
    CString address(path);
    PlayMResolvePath(m_pCtrl, address);
    params->strSource = address;
    const std::string text = address.GetString();
    const zvnet::Address parsed = zvnet::ParseAddress(text);
    const bool library = address.GetLength() >= static_cast<int>(sizeof(kLibraryPrefix) - 1) &&
                         address.Left(sizeof(kLibraryPrefix) - 1).CompareNoCase(kLibraryPrefix) == 0;
    if (library || parsed.kind == zvnet::AddressKind::Http || parsed.kind == zvnet::AddressKind::Https) {
        // A library item ends inside StartDownload; the shape is in the list already.
        const DWORD id = shape->dwId;
        IMoniker* moniker = StartDownload(this, address, id);
        for (POSITION pos = m_shapes.GetTailPosition(); pos && moniker;) {
            _PlayList& s = m_shapes.GetPrev(pos);
            if (s.dwId != id) continue;
            // OnPictureLoaded may have run inside StartDownload and set the image already. The
            // moniker is then not stored but released after the loop; otherwise the shape owns it
            // until the download ends or the shape is freed.
            if (!s.pParams->pImage) {
                s.pMoniker = moniker;
                moniker = nullptr;
            }
        }
        if (moniker) moniker->Release();
        return;
    }
    // This stands before any path is resolved to a local file, so a work that may not read files
    // leaves an empty shape here.
    if (!WorkReachesFiles(m_pCtrl)) return;
    const std::string local =
        parsed.kind == zvnet::AddressKind::File ? zvnet::ResolveFileAddress(parsed) : zvpath::Resolve(text);
    if (local.empty()) return;
    // From here the source is the resolved path, so two different spellings that resolve to the
    // same file compare equal below.
    params->strSource = local.c_str();
    // A file the board shows already is read once: its pixels are shared.
    for (POSITION pos = m_shapes.GetHeadPosition(); pos;) {
        const tagDrawShapeParams* other = m_shapes.GetNext(pos).pParams;
        if (other == params || !other || !other->pImage || !other->pImage->Pixels() ||
            other->strSource != params->strSource)
            continue;
        auto* same = new Gdiplus::Bitmap(other->pImage->Pixels());
        // GDI+ sizes an image drawn at a point by its resolution, so the copy needs the same one
        // to appear as large as the first.
        same->SetResolution(other->pImage->GetHorizontalResolution(), other->pImage->GetVerticalResolution());
        params->pImage = same;
        // Sharing pPixels also shares the budget's count: the pixels are counted once and stay
        // until the last shape using them is gone.
        params->pPixels = other->pPixels;
        return;
    }
    const std::u16string wide = Utf16Of(local);
    std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromFile(reinterpret_cast<const WCHAR*>(wide.c_str())));
    const long long pixels = static_cast<long long>(image->GetWidth()) * image->GetHeight();
    // The size is known after opening, so the work is reported here. A picture of 800 by 600 has
    // 480000 pixels: 960000 steps, and 1920000 bytes asked of the budget at 4 bytes a pixel.
    ZVReportScriptWork(kDecodeSteps * pixels);
    // Pixels the work's budget cannot hold are not kept: the shape draws nothing.
    if (pixels > 0 && !TakeShare(pixels * 4, params->pPixels)) return;
    params->pImage = image.release();
}

// End of a download; dwValue is the id of the shape that was given to StartDownload. The shape may
// have been deleted or cleared meanwhile, and then the search finds nothing. The loop is left by
// break rather than return so that the stream is released at the end on those paths too.
void CZVDPlayMDrawPanel::OnPictureLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue)
{
    for (POSITION pos = m_shapes.GetHeadPosition(); pos;) {
        _PlayList& shape = m_shapes.GetNext(pos);
        if (shape.dwId != dwValue || shape.kind != DRAWPANEL_PICTURE) continue;
        if (shape.pMoniker) {
            shape.pMoniker->Release();
            shape.pMoniker = nullptr;
        }
        // An image that is already there is kept.
        if (!bSuccess || !pStream || shape.pParams->pImage) break;
        if (m_pCtrl) {
            // Decoded once for the work, its pixels counted in the work's budget for as
            // long as a shape or another object shows them.
            std::shared_ptr<PLDIBSection> decoded = m_pCtrl->DecodeMaterialPicture(shape.pParams->strSource, pStream);
            if (decoded && decoded->Surface()) {
                shape.pParams->pImage = new Gdiplus::Bitmap(decoded->Surface());
                shape.pParams->pPixels = std::move(decoded);
                m_dwPendingFlags |= ZVD_DRAW_DIRTY;
                // The shape may have been counted on the canvas while it still had no image, so
                // the canvas must be drawn anew.
                m_bCanvasStale = true;
            }
            break;
        }
        PLDIBSection picture;
        try {
            GetPicDecoder().MakeBmpFromStream(pStream, "", &picture, 32, nullptr);
        } catch (...) {
            // A stream that is no picture gives a shape that draws nothing.
            picture.Empty();
        }
        if (!picture.IsEmpty() && picture.Surface()) {
            shape.pParams->pImage = new Gdiplus::Bitmap(picture.Surface());
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        }
        break;
    }
    if (pStream) pStream->Release();
}

// The base gets the name first, so its actions win over the board's. Names are compared without
// regard to case. The result 1 says that the name is known, not that something was drawn: it is
// also returned when the budget refused the shape. 0 means an unknown name.
BOOL CZVDPlayMDrawPanel::ExecuteMethod(CString name, void** args)
{
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;

    // Shapes from four numbers at the top of the block.
    static const struct {
        const char* name;
        int kind;
    } kBoxes[] = {{"DrawLine", DRAWPANEL_LINE}, {"DrawEllipse", DRAWPANEL_ELLIPSE}, {"DrawRect", DRAWPANEL_RECTANGLE}};
    for (const auto& box : kBoxes) {
        if (name.CompareNoCase(box.name) != 0) continue;
        auto* params = new tagDrawShapeParams;
        // For a line these are its two end points; for an ellipse or a rectangle, the corner
        // followed by width and height.
        for (int i = 0; i < 4; ++i) params->v[i] = NumberArg(args, i);
        AddShape(box.kind, params, true);
        return 1;
    }
    if (name.CompareNoCase("MoveMetaTo") == 0 || name.CompareNoCase("OffsetMeta") == 0) {
        const int kind = name.CompareNoCase("MoveMetaTo") == 0 ? DRAWPANEL_CMD_MOVETO : DRAWPANEL_CMD_OFFSET;
        // A queue entry has two integers for three numbers, so the target or distance is packed
        // into one.
        Queue(kind, NumberArg(args, 0), PackPoint(NumberArg(args, 1), NumberArg(args, 2)));
        return 1;
    }
    if (name.CompareNoCase("DrawCircle") == 0) {
        const long long x = NumberArg(args, 0), y = NumberArg(args, 1), r = NumberArg(args, 2);
        auto* params = new tagDrawShapeParams;
        // The centre and radius become a bounding box: centre 100,80 with radius 30 is stored as
        // 70,50 with size 60 by 60. MoveShape undoes this to find the centre.
        params->v[0] = playm::Saturate(x - r);
        params->v[1] = playm::Saturate(y - r);
        params->v[2] = params->v[3] = playm::Saturate(2 * r);
        AddShape(DRAWPANEL_CIRCLE, params, true);
        return 1;
    }
    if (name.CompareNoCase("DrawRoundRect") == 0) {
        auto* params = new tagDrawShapeParams;
        for (int i = 0; i < 6; ++i) params->v[i] = NumberArg(args, i);
        AddShape(DRAWPANEL_ROUNDRECT, params, true);
        return 1;
    }
    if (name.CompareNoCase("DrawArc") == 0 || name.CompareNoCase("DrawPie") == 0) {
        auto* params = new tagDrawShapeParams;
        for (int i = 0; i < 4; ++i) params->v[i] = NumberArg(args, i);
        params->startAngle = AngleArg(args, 4);
        params->sweepAngle = AngleArg(args, 5);
        AddShape(name.CompareNoCase("DrawArc") == 0 ? DRAWPANEL_ARC : DRAWPANEL_PIE, params, true);
        return 1;
    }
    if (name.CompareNoCase("DrawPixel") == 0) {
        auto* params = new tagDrawShapeParams;
        params->v[0] = NumberArg(args, 0);
        params->v[1] = NumberArg(args, 1);
        params->colour = ColorArg(args, 2);
        AddShape(DRAWPANEL_PIXEL, params, false);
        return 1;
    }
    if (name.CompareNoCase("DrawImage") == 0) {
        AddPicture(NumberArg(args, 0), NumberArg(args, 1), args ? static_cast<const char*>(args[2]) : nullptr);
        return 1;
    }
    if (name.CompareNoCase("SetFillColor") == 0) {
        // A missing colour counts as 0, which is opaque black.
        const double none = 0;
        const double c1 = args && args[0] ? *static_cast<const double*>(args[0]) : none;
        const double c2 = args && args[1] ? *static_cast<const double*>(args[1]) : none;
        // Colours are converted when called and their bits travel through the queue as int;
        // RunCommand casts them back.
        Queue(DRAWPANEL_CMD_FILLCOLORS, static_cast<int>(ScriptColorToARGB(c1)),
              static_cast<int>(ScriptColorToARGB(c2)));
        return 1;
    }
    if (name.CompareNoCase("SetFillMode") == 0) {
        Queue(DRAWPANEL_CMD_FILLMODE, NumberArg(args, 0));
        return 1;
    }
    if (name.CompareNoCase("FillMeta") == 0) {
        Queue(DRAWPANEL_CMD_FILL, NumberArg(args, 0));
        return 1;
    }
    if (name.CompareNoCase("SetPenWidth") == 0) {
        const LONG width = NumberArg(args, 0);
        // Out-of-range widths go to the nearest limit: 0 becomes 1 and 250 becomes 100. Pen calls
        // are not queued, so shapes added by the next call use the new pen.
        m_nPenWidth = width < 1 ? 1 : width > kMaxPenWidth ? kMaxPenWidth : width;
        return 1;
    }
    if (name.CompareNoCase("SetPenColor") == 0) {
        m_argbPen = args && args[0] ? ScriptColorToARGB(*static_cast<const double*>(args[0])) : 0xFF000000;
        return 1;
    }
    if (name.CompareNoCase("SetPenStyle") == 0) {
        const LONG style = NumberArg(args, 0);
        // A style out of range falls back to 0, the solid line, rather than to the nearest limit.
        m_nPenStyle = style < 0 || style > kMaxPenStyle ? 0 : style;
        return 1;
    }
    if (name.CompareNoCase("ClearAll") == 0) {
        // Names the shapes there are now; shapes added before the clear runs stay.
        const DWORD last = m_shapes.IsEmpty() ? 0 : m_shapes.GetTail().dwId;
        Queue(DRAWPANEL_CMD_CLEAR, static_cast<int>(last), static_cast<int>(m_shapes.GetCount()));
        return 1;
    }
    if (name.CompareNoCase("DeleteMeta") == 0) {
        Queue(DRAWPANEL_CMD_DELETE, NumberArg(args, 0));
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// The queue.

DWORD CZVDPlayMDrawPanel::Tick(DWORD objectTime)
{
    DWORD flags = CZVDPlayMObject::Tick(objectTime);
    // Until the board is shown and its clock runs, commands stay queued in their order. Shapes are
    // added meanwhile, so a command sees the list as it is when it runs.
    if (m_nEffectState != ZVD_EFFECT_SHOWN || m_nClockState != ZVD_CLOCK_RUNNING) return flags;
    bool changed = false;
    for (POSITION pos = m_cmds.GetHeadPosition(); pos;) {
        // GetNext moves pos on before the command runs, so the entry at the old position can be
        // removed without losing the place. The command is copied for the same reason.
        const POSITION at = pos;
        const _CmdList cmd = m_cmds.GetNext(pos);
        // A command that must wait stays queued but does not hold up those behind it: after
        // ClearAll and DeleteMeta 0 in one script, the deletion can run first and the clear on a
        // later tick.
        if (RunCommand(cmd, changed)) m_cmds.RemoveAt(at);
    }
    if (changed) {
        flags |= ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED;
        m_bCanvasStale = true;
    }
    return flags;
}

// Returns whether the command is finished and may leave the queue; a command for a shape that does
// not exist counts as finished. changed is set to true where the picture changed and otherwise
// left alone, since Tick gathers it over several commands.
bool CZVDPlayMDrawPanel::RunCommand(const _CmdList& cmd, bool& changed)
{
    switch (cmd.kind) {
    case DRAWPANEL_CMD_FILLMODE:
        m_nFillMode = cmd.arg;
        return true;
    case DRAWPANEL_CMD_FILLCOLORS:
        m_argbFill1 = static_cast<ARGB>(cmd.arg);
        m_argbFill2 = static_cast<ARGB>(cmd.arg2);
        // Any SetFillColor also replaces the initial grey third colour with white.
        m_argbFill3 = 0xFFFFFFFF;
        return true;
    case DRAWPANEL_CMD_DELETE: {
        // The number is looked up when the command runs: DeleteMeta 0 queued twice removes the
        // first two shapes.
        if (cmd.arg < 0 || cmd.arg >= m_shapes.GetCount()) return true;
        POSITION pos = m_shapes.FindIndex(cmd.arg);
        if (!pos) return true;
        FreeShape(m_shapes.GetAt(pos));
        m_shapes.RemoveAt(pos);
        changed = true;
        return true;
    }
    case DRAWPANEL_CMD_CLEAR: {
        // The last shape must have been drawn once before it goes, so that a shape drawn
        // and cleared in one script is seen for a frame.
        POSITION last = nullptr;
        // The queued id is looked for anew on each try, as the shape may have been deleted while
        // the clear waited.
        for (POSITION pos = m_shapes.GetHeadPosition(); pos;) {
            const POSITION at = pos;
            if (m_shapes.GetNext(pos).dwId == static_cast<DWORD>(cmd.arg)) last = at;
        }
        // A clear whose shapes are gone already (or of an empty board) has nothing left to
        // do; kept, it would wait for good.
        if (!last) return true;
        if (m_shapes.GetAt(last).nDrawCount < 1) return false;
        Clear(static_cast<DWORD>(cmd.arg));
        changed = true;
        return true;
    }
    case DRAWPANEL_CMD_MOVETO:
    case DRAWPANEL_CMD_OFFSET:
        if (MoveShape(cmd.arg, cmd.kind == DRAWPANEL_CMD_OFFSET, LowWord(cmd.arg2), HighWord(cmd.arg2))) changed = true;
        return true;
    case DRAWPANEL_CMD_FILL:
        if (FillShape(cmd.arg)) changed = true;
        return true;
    default:
        return true;
    }
}

// Frees shapes from the head up to and including lastId: with ids 1, 2, 3 and a lastId of 2, shape
// 3 stays. An id that is not in the list would empty it altogether, so RunCommand checks that it
// is there first.
void CZVDPlayMDrawPanel::Clear(DWORD lastId)
{
    while (!m_shapes.IsEmpty()) {
        _PlayList shape = m_shapes.RemoveHead();
        const bool done = shape.dwId == lastId;
        FreeShape(shape);
        if (done) break;
    }
}

// Moves shape n by x, y when offset is set, otherwise to x, y; false when nothing was moved.
// Strokes do not move, as their points are not in v. Kinds that can carry a fill also record the
// distance in fMoveX and fMoveY, which DrawShapes uses to carry the fill along.
bool CZVDPlayMDrawPanel::MoveShape(int n, bool offset, int x, int y)
{
    _PlayList* shape = FindShape(n);
    if (!shape) return false;
    LONG* v = shape->pParams->v;
    const auto moveBy = [&](long long dx, long long dy, bool tracked) {
        switch (shape->kind) {
        case DRAWPANEL_LINE:
        case DRAWPANEL_ROUNDRECT:
            // These two kinds hold a second point in v[2] and v[3] that must move as well. For the
            // others these are sizes and stay as they are.
            v[2] = Add(v[2], dx);
            v[3] = Add(v[3], dy);
            [[fallthrough]];
        default:
            v[0] = Add(v[0], dx);
            v[1] = Add(v[1], dy);
        }
        if (tracked) {
            shape->fMoveX += static_cast<float>(dx);
            shape->fMoveY += static_cast<float>(dy);
        }
    };
    switch (shape->kind) {
    case DRAWPANEL_STROKE:
        return false;
    case DRAWPANEL_LINE:
        // A line moved to a place puts the top-left of its bounding box there and keeps its
        // direction: 50,20 to 10,60 moved to 0,0 becomes 40,0 to 0,40.
        if (offset)
            moveBy(x, y, false);
        else
            moveBy(static_cast<long long>(x) - std::min(v[0], v[2]), static_cast<long long>(y) - std::min(v[1], v[3]),
                   false);
        return true;
    case DRAWPANEL_PIXEL:
    case DRAWPANEL_PICTURE:
        if (offset) {
            moveBy(x, y, false);
        } else {
            v[0] = x;
            v[1] = y;
        }
        return true;
    case DRAWPANEL_ELLIPSE:
    case DRAWPANEL_RECTANGLE:
    case DRAWPANEL_CIRCLE:
    case DRAWPANEL_ROUNDRECT:
    case DRAWPANEL_ARC:
    case DRAWPANEL_PIE:
        break;
    default:
        return false;
    }
    if (offset) {
        moveBy(x, y, true);
        return true;
    }
    // Moved to a place: the fill follows by how far the top-left is from where it was made.
    long long left = x, top = y;
    // A circle is placed by its centre: moved to 100,80 with size 60, its box starts at 70,50.
    if (shape->kind == DRAWPANEL_CIRCLE) {
        left = x - v[2] / 2;
        top = y - v[3] / 2;
    }
    if (shape->kind == DRAWPANEL_ROUNDRECT) {
        // Not tracked, because the distance is set outright below; tracking it here would be
        // overwritten.
        moveBy(left - v[0], top - v[1], false);
    } else {
        v[0] = playm::Saturate(left);
        v[1] = playm::Saturate(top);
    }
    // This replaces the sum of earlier offsets instead of adding to it, since the distance is
    // measured from the recorded bounds.
    shape->fMoveX = static_cast<float>(left - shape->nBoundsX);
    shape->fMoveY = static_cast<float>(top - shape->nBoundsY);
    return true;
}

// ---------------------------------------------------------------------------------------
// Drawing.

int CZVDPlayMDrawPanel::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (!dc) return 2;
    // 1.
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    // 2.
    CZVDDrawPanel* data = GetPanelData();
    if (data && !data->Transparent) {
        const DWORD c = data->BkColor;
        // Alpha is fixed at 255, so the background is opaque whatever the top byte of BkColor
        // holds.
        Gdiplus::SolidBrush background(Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)));
        graphics.FillRectangle(&background, Gdiplus::Rect(m_rcCurrent.left, m_rcCurrent.top,
                                                          playm::Saturate(playm::Width(m_rcCurrent)),
                                                          playm::Saturate(playm::Height(m_rcCurrent))));
    }
    // 3. The canvas holds the shapes drawn; without one (the budget cannot hold it) they
    // are drawn here each frame.
    if (UpdateCanvas()) {
        // Pixel for pixel.
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        graphics.DrawImage(m_pCanvas.get(), static_cast<INT>(m_rcCurrent.left), static_cast<INT>(m_rcCurrent.top));
    } else {
        DrawShapes(graphics, dc, 0, m_rcCurrent.left, m_rcCurrent.top, true);
    }
    // Counts frames for all shapes, whether they came from the canvas or were drawn directly. A
    // waiting ClearAll depends on this count.
    for (POSITION pos = m_shapes.GetHeadPosition(); pos;) ++m_shapes.GetNext(pos).nDrawCount;
    // 4.
    return 2;
}

// Paints the shapes from place first to the end, in list order, so later ones cover earlier ones.
// With a dc it draws on the page at offset ox, oy; with a null dc it draws on m_pCanvas, whose
// origin is the board's corner.
void CZVDPlayMDrawPanel::DrawShapes(Gdiplus::Graphics& graphics, HDC dc, int first, LONG ox, LONG oy, bool moveFills)
{
    POSITION pos = first < m_shapes.GetCount() ? m_shapes.FindIndex(first) : nullptr;
    while (pos) {
        _PlayList& shape = m_shapes.GetNext(pos);
        const tagDrawShapeParams& p = *shape.pParams;
        if (shape.kind == DRAWPANEL_PIXEL) {
            // Single pixels bypass the Graphics object, so neither smoothing nor alpha applies.
            // The canvas branch adds no offset, as UpdateCanvas passes 0,0.
            if (dc)
                SetPixel(dc, Add(p.v[0], ox), Add(p.v[1], oy), p.colour & 0xFFFFFF);
            else if (m_pCanvas)
                m_pCanvas->SetPixel(static_cast<INT>(p.v[0]), static_cast<INT>(p.v[1]),
                                    Gdiplus::Color(255, GetRValue(p.colour), GetGValue(p.colour), GetBValue(p.colour)));
            continue;
        }
        if (shape.kind == DRAWPANEL_PICTURE) {
            if (p.pImage)
                graphics.DrawImage(p.pImage, static_cast<INT>(Add(p.v[0], ox)), static_cast<INT>(Add(p.v[1], oy)));
            continue;
        }
        Gdiplus::GraphicsPath path;
        BuildPath(shape, path, static_cast<float>(ox), static_cast<float>(oy), true);
        if (shape.pFill) {
            // Brushes without a transform of their own, such as a solid one, need no placing and
            // are used as they are.
            auto* moving = dynamic_cast<Gdiplus::TransformedBrush*>(shape.pFill);
            if (moveFills && moving) {
                float dx = shape.fMoveX, dy = shape.fMoveY;
                if (shape.nFillKind == DRAWPANEL_FILL_LINEAR) {
                    dx += shape.fFillX;
                    dy += shape.fFillY;
                } else if (shape.nFillKind == DRAWPANEL_FILL_TEXTURE) {
                    dx += static_cast<float>(shape.nBoundsX);
                    dy += static_cast<float>(shape.nBoundsY);
                }
                Gdiplus::Matrix m;
                moving->GetTransform(&m);
                Gdiplus::REAL e[6];
                m.GetElements(e);
                // Scale and rotation are kept but the translation is reset, because the brush
                // still carries the one from the last drawing. Without this the fill would drift
                // further with each redraw.
                m.SetElements(e[0], e[1], e[2], e[3], 0, 0);
                moving->SetTransform(&m);
                // Appended, the shift applies after the brush's own scale and rotation, so it is
                // in pixels of the target.
                moving->TranslateTransform(static_cast<float>(ox) + dx, static_cast<float>(oy) + dy,
                                           Gdiplus::MatrixOrderAppend);
            }
            // A filled shape is drawn by its fill alone; the pen's outline shows just while there
            // is no fill.
            graphics.FillPath(shape.pFill, &path);
        } else if (shape.pPen) {
            graphics.DrawPath(shape.pPen, &path);
        }
    }
}

// Brings the canvas up to date with the list and says whether Draw can use it. False means that
// the board has no area, is too large, or that the budget or the allocation refused; the canvas is
// then empty and Draw paints the shapes itself.
bool CZVDPlayMDrawPanel::UpdateCanvas()
{
    const long long w = playm::Width(m_rcCurrent), h = playm::Height(m_rcCurrent);
    if (w <= 0 || h <= 0 || w > kMaxCanvasSide || h > kMaxCanvasSide) {
        m_pCanvas.reset();
        m_canvasShare.reset();
        return false;
    }
    if (!m_pCanvas || m_pCanvas->GetWidth() != w || m_pCanvas->GetHeight() != h) {
        // The old bitmap and its share go first, so that their bytes can count towards the new
        // size. For 800 by 600 that is 1920000 bytes.
        m_pCanvas.reset();
        m_canvasShare.reset();
        std::shared_ptr<void> share;
        if (!TakeShare(w * h * 4, share)) return false;
        // Premultiplied, as the painter draws fastest and without helper threads.
        auto canvas = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(w), static_cast<INT>(h),
                                                        Gdiplus::PixelFormat32bppPARGB);
        if (!canvas->Pixels()) return false;
        m_pCanvas = std::move(canvas);
        m_canvasShare = std::move(share);
        // A new bitmap holds nothing yet, so the count starts at 0 and all shapes are drawn below.
        m_nCanvasShapes = 0;
        m_bCanvasStale = false;
    }
    const int count = static_cast<int>(m_shapes.GetCount());
    if (m_bCanvasStale || m_nCanvasShapes > count) {
        Gdiplus::Graphics clear(m_pCanvas.get());
        // Cleared to full transparency, so that the background or the page beneath shows between
        // the shapes.
        clear.Clear(Gdiplus::Color(0, 0, 0, 0));
        m_nCanvasShapes = 0;
        m_bCanvasStale = false;
    }
    // With 40 shapes on the canvas and 42 in the list, just places 40 and 41 are drawn. This is
    // right as long as whatever alters or removes an earlier shape sets m_bCanvasStale.
    if (m_nCanvasShapes < count) {
        Gdiplus::Graphics graphics(m_pCanvas.get());
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        // Moving fills are placed anew on the canvas: its origin is the board's.
        DrawShapes(graphics, nullptr, m_nCanvasShapes, 0, 0, true);
        m_nCanvasShapes = count;
    }
    return true;
}
