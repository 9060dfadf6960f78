// The frame every math object shares: the data base with its load and save sequence and
// the action rows of the shared extra actions, and the play-model base with the shared
// action steps and the drawing conventions (GDI+ on the back buffer, pen, fill with alpha,
// turning about the centre, the GDI label).
#pragma once

#include <memory>
#include <new>

#include "docmodel/ZVDObjData.h"
#include "platform/gdiplus/gdiplus.h"
#include "player/ZVDPlayMObject.h"

// The shared extra action rows, as initialisers of a row array.
#define ZVD_MATH_SETTEXT_ROW {"SetText", "设置文字", 1, {ZVD_ARG_STRING}}
#define ZVD_MATH_SETTEXTCOLOR_ROW {"SetTextColor", "设置文字颜色", 1, {ZVD_ARG_COLOR}}
#define ZVD_MATH_SETFILLCOLOR_ROW {"SetFillColor", "设置填充颜色", 1, {ZVD_ARG_COLOR}}
#define ZVD_MATH_SETBKALPHA_ROW {"SetBkAlpha", "设置透明度", 1, {ZVD_ARG_NUMBER}}

class CZVDMathObj : public CZVDObjData {
public:
    ~CZVDMathObj() override;

    // The common header, then (with an element) "Stamp", "CLSID" and the own keys in the
    // type's order. The kept element is used when none is given; FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;

    // A list of points as one element per point with "X" and "Y", all of that tag, in
    // order; the reader empties the list first and throws when the archive has no node.
    static void ReadPoints(CXMLArchive& ar, const char* tag, CArray<POINT, POINT&>& points);
    static void WritePoints(CXMLArchive& ar, const char* tag, CArray<POINT, POINT&>& points);
    // Makes the list container the archive's node: loading, the child element of that name
    // (none when missing, so that reading its items throws); storing, that element with
    // empty text, in append mode. False when storing found no element to write into.
    static void EnterListForLoading(CXMLArchive& ar, const char* key);
    static bool EnterListForStoring(CXMLArchive& ar, const char* key);

    // A colour key as an element with "Red", "Green", "Blue", "Alpha", both ways; a
    // missing element leaves the value.
    static void ExchangeColor(CXMLArchive& ar, const char* key, DWORD& color);

protected:
    CZVDMathObj();

    // "Stamp" and "CLSID" (WriteTypeStamp), chosen by the mode where the class has one.
    virtual void SaveStamp(CXMLArchive& ar) = 0;
    // The own keys in load and save order; lists are emptied before they are read.
    virtual void LoadKeys(CXMLArchive& ar) = 0;
    virtual void SaveKeys(CXMLArchive& ar) = 0;

    // The label defaults of the types that draw one: empty black text in 宋体, height -27.
    void SetLabelDefaults();

    // A new play model of that class owning this object; null when out of memory.
    template <class Model>
    CZVDPlayMObject* NewPlayModel()
    {
        Model* model = new (std::nothrow) Model;
        if (model) model->m_pData = this;
        return model;
    }
};

// The outline and fill key group most figures share, in its usual order: "LineWidth",
// "LineMode", "IsTransparent", "TransValue", "LineColor", "FillColor".
// Its action rows are the 18 common ones, "SetFillColor" and "SetBkAlpha", its properties
// the 7 common ones, unless the type has others.
class CZVDMathFigure : public CZVDMathObj {
public:
    ~CZVDMathFigure() override;

    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;

    int LineWidth;
    UINT LineMode;
    int IsTransparent;  // non-zero: no fill
    UINT TransValue;    // alpha of the fill
    DWORD LineColor;
    DWORD FillColor;

protected:
    explicit CZVDMathFigure(DWORD lineColor);

    void LoadFigureKeys(CXMLArchive& ar);
    void SaveFigureKeys(CXMLArchive& ar);
};

// What the shared extra actions change in a type's data object; a null member means the
// type has no such action.
struct tagMathActionKeys {
    CString* text = nullptr;
    DWORD textFlags = ZVD_DRAW_DIRTY;  // the polygon and the point also report a move
    DWORD* textColor = nullptr;
    DWORD* fillColor = nullptr;
    UINT* alpha = nullptr;
    int* noFill = nullptr;
};

// The outline and fill keys of a figure, as its Draw reads them.
struct tagMathFigureStyle {
    DWORD lineColor = 0;
    int lineWidth = 1;
    UINT lineMode = 0;
    bool filled = false;  // the no-fill flag is 0 (and the figure may be filled)
    UINT alpha = 128;
    DWORD fillColor = 0xFFFFFF;
};

class CZVDPlayMMathObj : public CZVDPlayMObject {
public:
    ~CZVDPlayMMathObj() override;

    // InitStaticModel; types with their own Init override it.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // The 18 common actions first (they cannot be redefined), then the type's own.
    BOOL ExecuteMethod(CString name, void** args) override;
    // The base's flags with ZVD_DRAW_NEEDS_BENEATH: a figure does not cover its rectangle.
    DWORD GetDrawFlags() override;

    // Script arguments: a number or colour truncated to 32 bits (0 for NaN, values beyond
    // the 64-bit range and a missing argument), a text (null when missing).
    static int IntArg(void** args, int i);
    static bool HasArg(void** args, int i) { return args && args[i]; }
    static const char* TextArg(void** args, int i);

    // 0xFF000000 plus the RGB of a COLORREF, as pens draw; alpha << 24 plus the RGB as
    // fills draw (alpha keeps its low 8 bits).
    static Gdiplus::ARGB PenArgb(DWORD colorref);
    static Gdiplus::ARGB FillArgb(UINT alpha, DWORD colorref);
    // A pen of the colour, width in pixels and dash style 0 to 4 (another style is
    // refused by the pen and leaves it solid).
    static std::unique_ptr<Gdiplus::Pen> MakePen(DWORD colorref, int width, UINT dashStyle);
    // Fills the path (when the style asks for it), then outlines it.
    static void PaintFigure(Gdiplus::Graphics& g, const Gdiplus::GraphicsPath& path, const tagMathFigureStyle& style);
    // The style of a figure with the shared key group.
    static tagMathFigureStyle FigureStyle(const CZVDMathFigure& data);
    // "SetFillColor" and "SetBkAlpha" on the shared key group.
    static tagMathActionKeys FillActionKeys(CZVDMathFigure& data);
    // A coordinate from a work file or a script, held within +-2^28 so that sums of a few
    // coordinates and sizes stay within an int.
    static LONG HoldCoord(long long v);
    static POINT HoldPoint(POINT p) { return POINT{HoldCoord(p.x), HoldCoord(p.y)}; }
    // A stored point moved by the displacement, held.
    static POINT MovedPoint(POINT p, POINT d);
    // Appends to the world transform a turn by degrees about the integer centre of r.
    static void RotateAbout(Gdiplus::Graphics& g, const RECT& r, double degrees);

    // The current rectangle with left <= right and top <= bottom.
    RECT GetDrawRect() const;
    // How far the object moved from where it was loaded: current top-left - Location's.
    POINT GetDisplacement() const;

protected:
    CZVDPlayMMathObj();

    // The type's own action names, compared exactly; 0 when the name is not one of them.
    virtual BOOL ExecuteOwnMethod(const CString& name, void** args);
    // Carries out "SetText", "SetTextColor", "SetFillColor" or "SetBkAlpha" on the keys
    // the type gives; 1 when the name is one of those the type has.
    BOOL ExecuteSharedAction(const CString& name, void** args, const tagMathActionKeys& keys);

    // GDI+ graphics on the back buffer, page unit pixel, smoothing high quality; null
    // without a control or back buffer.
    std::unique_ptr<Gdiplus::Graphics> BeginGraphics() const;
    // A closed figure of straight lines through the points, moved by the offset, filled and
    // outlined in the style; nothing for no points.
    void PaintClosedPolygon(Gdiplus::Graphics& g, const POINT* points, int count, POINT offset,
                            const tagMathFigureStyle& style) const;
    // The common header's Text in TextColor and LogFont, upright, centred in the label
    // rectangle and word-wrapped, drawn with GDI through the graphics' device context.
    void DrawLabelText(Gdiplus::Graphics& g, const RECT& label) const;
};
