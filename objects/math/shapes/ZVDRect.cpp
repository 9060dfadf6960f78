/*
 * Holds the data of the four rectangle-like figures in one class, with Shape selecting the class
 * id, stamp and default name from parallel tables. LoadKeys and SaveKeys carry the same set of
 * keys, including the label's text, colour and font. Shape comes from the archive as a plain
 * number, so code that indexes a table with it has to check the range first.
 */
#include "objects/math/shapes/ZVDRect.h"

#include "docmodel/ObjTypeRegistry.h"
#include "docmodel/XMLSerializers.h"
#include "objects/math/shapes/ZVDPlayMRect.h"

// Indexed by Shape, as are the name and stamp tables below; a new shape needs an entry at the same
// position in each.
const CLSID CLSID_ZVDRect[ZVD_RECT_SHAPE_COUNT] = {ZVDClassId(0xD6270218), ZVDClassId(0xD627021A),
                                                   ZVDClassId(0xD627021B), ZVDClassId(0xD627021C)};
const char* const g_szZVDRectTypes[ZVD_RECT_SHAPE_COUNT] = {"Zaventa.Rect", "Zaventa.RoundRect", "Zaventa.Ellipse",
                                                            "Zaventa.Circle"};

namespace {

const char* const kRectDefaultNames[ZVD_RECT_SHAPE_COUNT] = {"方形", "圆角方形", "椭圆", "圆形"};
// The ellipse is saved under a stamp the registry does not list; it comes back through
// its class id.
const char* const kStamps[ZVD_RECT_SHAPE_COUNT] = {"Zaventa.Rect", "Zaventa.RoundRect", "Zaventa.Ellispe",
                                                   "Zaventa.Circle"};
// Full width and height of the corner ellipse, so the corners of a new rounded rectangle have a
// radius of 8.
constexpr POINT kDefaultRoundness = {16, 16};

const ZVDActionRow kRectActions[] = {
    ZVD_COMMON_ACTION_ROWS,     ZVD_MATH_SETTEXT_ROW, ZVD_MATH_SETTEXTCOLOR_ROW, ZVD_MATH_SETFILLCOLOR_ROW,
    ZVD_MATH_SETBKALPHA_ROW,    ZVD_DUMMY_ACTION_ROW,
};

}  // namespace

CZVDRect::CZVDRect() : CZVDRect(ZVD_RECT_SHAPE_RECT) {}

CZVDRect::CZVDRect(UINT shape)
    : FillColor(0xFFFFFF),
      LineWidth(1),
      LineMode(0),
      LineColor(0),
      Shape(shape),
      Transparent(0),
      TransValue(128),
      Roundness(kDefaultRoundness)
{
    // An unknown shape borrows the plain rectangle's name, but Shape itself keeps the value passed
    // in.
    name = kRectDefaultNames[shape < ZVD_RECT_SHAPE_COUNT ? shape : 0u];
    SetLabelDefaults();
}

CZVDRect::~CZVDRect() = default;

BOOL CZVDRect::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kRectActions, rows, count); }

const ZVDActionRow* CZVDRect::GetFixedActionTable(int* count) { return FixedTableRows(kRectActions, count); }

BOOL CZVDRect::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDRect::CreatePlayModel() { return NewPlayModel<CZVDPlayMRect>(); }

void CZVDRect::SaveStamp(CXMLArchive& ar)
{
    // The check keeps a number outside the tables, which LoadKeys can bring in, from reading past
    // their ends.
    if (Shape < ZVD_RECT_SHAPE_COUNT) {
        WriteTypeStamp(ar, kStamps[Shape], CLSID_ZVDRect[Shape]);
        return;
    }
    // A figure no name serves: no stamp, the rectangle's class id.
    char text[39];
    // A GUID in braces takes 38 characters, which with the closing null fills the buffer exactly.
    GuidToString(CLSID_ZVDRect[ZVD_RECT_SHAPE_RECT], text);
    ar.WriteString("CLSID", text, TRUE);
}

void CZVDRect::LoadKeys(CXMLArchive& ar)
{
    ExchangeColor(ar, "FillColor", FillColor);
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadUInt("LineMode", LineMode);
    ExchangeColor(ar, "LineColor", LineColor);
    // Taken over unchecked; an unknown number survives a load and save, since SaveKeys writes it
    // back as it is, while the play model draws no figure for it and never reports a hit.
    ar.ReadUInt("Shape", Shape);
    ar.ReadInt("Transparent", Transparent);
    ar.ReadUInt("TransValue", TransValue);
    ar.ReadString("Text", Text);
    ExchangeColor(ar, "TextColor", TextColor);
    ar.ReadPoint("Roundness", Roundness);
    ar.SerializeElement("LogFont", &LogFont, SerializeLogFont);
}

void CZVDRect::SaveKeys(CXMLArchive& ar)
{
    ExchangeColor(ar, "FillColor", FillColor);
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteUInt("LineMode", LineMode);
    ExchangeColor(ar, "LineColor", LineColor);
    ar.WriteUInt("Shape", Shape);
    ar.WriteInt("Transparent", Transparent);
    ar.WriteUInt("TransValue", TransValue);
    ar.WriteString("Text", Text);
    ExchangeColor(ar, "TextColor", TextColor);
    ar.WritePoint("Roundness", Roundness);
    // The same call as in LoadKeys: it serves both directions, like ExchangeColor, whereas the
    // other keys have separate Read and Write calls that must be kept in step.
    ar.SerializeElement("LogFont", &LogFont, SerializeLogFont);
}
