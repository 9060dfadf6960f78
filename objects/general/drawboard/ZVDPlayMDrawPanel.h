// CZVDPlayMDrawPanel: the play model of a drawing board. Scripts add vector shapes that
// draw at once; moving, filling and deleting them, and the fill settings, wait in a
// queue for the board's next frame step. With MouseDraw set the user draws strokes by
// pressing one mouse button while holding the other and moving.
//
// What the board keeps counts in the work's memory budget (the picture budget): each
// shape, the points of strokes, the pixels of pictures (a file drawn several times is read
// once) and the board's canvas, on which the shapes are drawn once and which each frame
// shows. A shape the budget cannot hold is not added. A script pays for each shape it adds
// the steps drawing it takes (see ZVReportScriptWork).
#pragma once

#include <memory>
#include <vector>

#include "docmodel/ZVQRBindCallback.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CList.h"
#include "player/ZVDPlayMObject.h"

class CZVDDrawPanel;

// Shape kinds.
enum {
    DRAWPANEL_STROKE = 0,
    DRAWPANEL_LINE = 1,
    DRAWPANEL_ELLIPSE = 2,
    DRAWPANEL_RECTANGLE = 3,
    DRAWPANEL_CIRCLE = 4,
    DRAWPANEL_ROUNDRECT = 5,
    DRAWPANEL_ARC = 6,
    DRAWPANEL_PIE = 7,
    DRAWPANEL_PIXEL = 8,
    DRAWPANEL_PICTURE = 9,
};

// Queued command kinds.
enum {
    DRAWPANEL_CMD_CLEAR = 0,
    DRAWPANEL_CMD_DELETE = 1,
    DRAWPANEL_CMD_FILL = 2,
    DRAWPANEL_CMD_MOVETO = 3,
    DRAWPANEL_CMD_OFFSET = 4,
    DRAWPANEL_CMD_FILLMODE = 5,
    DRAWPANEL_CMD_FILLCOLORS = 6,
};

// How a fill's brush follows the shape when it is drawn.
enum {
    DRAWPANEL_FILL_LINEAR = 0,  // solid or linear gradient
    DRAWPANEL_FILL_PATH = 1,    // path gradient
    DRAWPANEL_FILL_TEXTURE = 2,
};

// The parameters of one shape in board coordinates, by kind:
//   stroke: points (relative to the top-left of the object's Location)
//   line: v = x1, y1, x2, y2
//   ellipse, rectangle, circle: v = x, y, width, height
//   rounded rectangle: v = left, top, right, bottom, corner width, corner height
//   arc, pie: v = x, y, width, height; startAngle, sweepAngle
//   pixel: v = x, y; colour (COLORREF)
//   picture: v = x, y; image (owned, null while downloading or when it failed)
struct tagDrawShapeParams {
    LONG v[6] = {0, 0, 0, 0, 0, 0};
    float startAngle = 0;
    float sweepAngle = 0;
    COLORREF colour = 0;
    Gdiplus::Image* pImage = nullptr;
    std::vector<POINT> points;
    CString strSource;              // a picture's resolved path or address
    std::shared_ptr<void> pPixels;  // keeps the picture's pixels counted in the work's budget
};

// One shape of the board; the pointers are owned.
struct _PlayList {
    int kind = 0;
    int nPointCount = 0;
    int nPointCapacity = 0;
    tagDrawShapeParams* pParams = nullptr;
    Gdiplus::Brush* pFill = nullptr;
    float fFillX = 0, fFillY = 0;  // the brush transform's translation when the fill was made
    float fMoveX = 0, fMoveY = 0;  // how far the shape moved since
    int nBoundsX = 0, nBoundsY = 0;
    int nFillKind = DRAWPANEL_FILL_LINEAR;
    Gdiplus::Pen* pPen = nullptr;
    int nDrawCount = 0;
    // Names the shape for "ClearAll" and for a picture's download: never reused, so a
    // command can never reach a later shape that took a deleted one's place.
    DWORD dwId = 0;
    IMoniker* pMoniker = nullptr;  // a picture's download while it runs
    std::shared_ptr<void> pShare;  // the shape's share of the work's budget
};

// One queued command. Moves carry x in the low and y in the high 16 bits of arg2 (signed);
// fill colours carry the second colour there; a clear carries the id of the shape that was
// last and the shape count at the time of the call.
struct _CmdList {
    int kind = 0;
    int arg = 0;
    int arg2 = 0;
};

class CZVDPlayMDrawPanel : public CZVDPlayMObject, public CZVQRDownloadOwner {
public:
    CZVDPlayMDrawPanel();
    ~CZVDPlayMDrawPanel() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL OnEvent(int kind, POINT* point) override;
    BOOL ExecuteMethod(CString name, void** args) override;
    HCURSOR GetCursor() override;
    BOOL HitTest(int x, int y) override;
    DWORD GetDrawFlags() override;
    DWORD Tick(DWORD objectTime) override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDDrawPanel* GetPanelData() const;
    // The end of a picture's download; value is the shape's id.
    void OnPictureLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

    // A script colour (red in bits 0-7, green, blue, transparency in 24-31) as ARGB with
    // alpha = 255 - transparency.
    static Gdiplus::ARGB ScriptColorToARGB(double value);
    // Shape n (0-based) or null.
    _PlayList* FindShape(int n);
    // The shape's outline in board coordinates moved by (dx, dy): as it is filled, or for
    // drawing (then strokes and lines give their polylines).
    static void BuildPath(const _PlayList& shape, Gdiplus::GraphicsPath& path, float dx, float dy, bool drawing);
    // The brush of fill mode for the outline, or null; sets the shape's bounds and fill kind.
    Gdiplus::Brush* MakeFill(_PlayList& shape, int mode);

    BOOL m_bStroking;
    POINT m_ptLast;
    CList<_PlayList> m_shapes;
    CList<_CmdList> m_cmds;
    int m_nFillMode;
    Gdiplus::ARGB m_argbFill1;
    Gdiplus::ARGB m_argbFill2;
    Gdiplus::ARGB m_argbFill3;
    int m_nPenStyle;
    Gdiplus::ARGB m_argbPen;
    int m_nPenWidth;
    DWORD m_dwNextId;

private:
    // A share of the work's budget in share (none without a control); false when the
    // budget cannot hold bytes more.
    bool TakeShare(long long bytes, std::shared_ptr<void>& share) const;
    // Draws shapes from the first-th on (0-based) with the board's top-left at (ox, oy);
    // moveFills places moving fills anew. Pixels go to the canvas when there is one,
    // otherwise to dc.
    void DrawShapes(Gdiplus::Graphics& graphics, HDC dc, int first, LONG ox, LONG oy, bool moveFills);
    // Brings the canvas up to date (made anew when stale): false when the budget cannot
    // hold one of the board's size.
    bool UpdateCanvas();
    _PlayList* AddShape(int kind, tagDrawShapeParams* params, bool withPen);
    void AddPicture(LONG x, LONG y, const char* path);
    void Queue(int kind, int arg, int arg2 = 0);
    // Carries out one command; false when it must stay queued. changed tells whether a
    // shape changed.
    bool RunCommand(const _CmdList& cmd, bool& changed);
    // Deletes the shapes from the first up to the one of that id.
    void Clear(DWORD lastId);
    bool MoveShape(int n, bool offset, int x, int y);
    bool FillShape(int n);
    static void FreeShape(_PlayList& shape);

    std::unique_ptr<Gdiplus::Bitmap> m_pCanvas;  // the shapes drawn, board-sized, transparent beneath
    std::shared_ptr<void> m_canvasShare;
    int m_nCanvasShapes = 0;      // shapes on the canvas, from the first
    bool m_bCanvasStale = false;  // a shape on it changed or went: drawn anew
};

template <>
inline void CZVQRBindCallback<CZVDPlayMDrawPanel>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnPictureLoaded(bSuccess, pStream, m_dwValue);
}
