/*
 * Holds what the chemistry apparatus have in common: the index of type names, the exchange of
 * settings with XML, and the base play model. A data class lists its keys once in ExchangeKeys,
 * and LoadXML and SaveXML run that list in either direction. On the player side Init, Reset and a
 * move recompute the geometry from the rectangle's top-left corner, and Draw turns the picture
 * about the rectangle's centre and calls the virtual Paint. The geometry helpers share a validity
 * flag with Draw, so a shape that cannot be computed is not painted.
 */
#include "objects/chemistry/ZVDChemFrame.h"

#include <cmath>
#include <vector>

#include "docmodel/XMLArchiveCore.h"
#include "docmodel/XMLSerializers.h"
#include "objects/chemistry/ZVDChemPainter.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// Geometry is held within this bound, so that sums of a few coordinates stay within an int.
constexpr long long kCoordLimit = 1LL << 28;

// Degrees per radian, as every angle of the family is converted.
constexpr double kDegreesPerRadian = 57.29577957855229;

// Looked up by position, so the rows must stand in the order of the ZVDChemKind values. A row
// inserted or moved without the same change in the enum gives the kinds after it the wrong name,
// class id and default name.
const tagChemIndexRow kIndex[ZVD_CHEM_KIND_COUNT] = {
    {"Zaventa.AcidicBuret", 0xD6270231, "酸性滴定管"},
    {"Zaventa.AlkalineBuret", 0xD6270232, "碱性滴定管"},
    {"Zaventa.ApartFunnel", 0xD6270230, "分液漏斗"},
    {"Zaventa.Asbestos", 0xD6270259, "石棉网"},
    {"Zaventa.Atom", 0xD6270266, "原子结构示意图"},
    {"Zaventa.Balance", 0xD6270235, "天平"},
    {"Zaventa.Benzene", 0xD6270264, "苯环"},
    {"Zaventa.Bleb", 0xD6270263, "气泡"},
    {"Zaventa.Blob", 0xD627025C, "水滴"},
    {"Zaventa.Breaker", 0xD6270225, "烧杯对象"},
    {"Zaventa.Bridge", 0xD6270267, "双线桥"},
    {"Zaventa.Burette", 0xD6270255, "胶头滴管"},
    {"Zaventa.BuretteStand", 0xD627026A, "滴定管架"},
    {"Zaventa.BurnTbs", 0xD6270256, "燃烧匙"},
    {"Zaventa.Clamp", 0xD6270261, "试管夹"},
    {"Zaventa.CondenseCanal", 0xD6270239, "冷凝管"},
    {"Zaventa.ConeBottle", 0xD6270228, "锥形瓶"},
    {"Zaventa.ContentBottle", 0xD627022A, "容量瓶"},
    {"Zaventa.DistillFlask", 0xD6270223, "蒸馏烧瓶"},
    {"Zaventa.DrugTbs", 0xD627025B, "药匙"},
    {"Zaventa.DryCanal", 0xD6270238, "干燥管"},
    {"Zaventa.EvaporatingDish", 0xD627025A, "蒸发皿"},
    {"Zaventa.Flame", 0xD627025D, "火焰"},
    {"Zaventa.Flask", 0xD6270222, "烧瓶"},
    {"Zaventa.Flume", 0xD6270226, "水槽对象"},
    {"Zaventa.Forceps", 0xD627025F, "镊子"},
    {"Zaventa.Funnel", 0xD627022E, "漏斗"},
    {"Zaventa.GasBottle", 0xD6270236, "集气瓶"},
    {"Zaventa.GlassCanal", 0xD6270237, "玻璃管"},
    {"Zaventa.GlassPipe", 0xD6270250, "玻璃导管"},
    {"Zaventa.GlassPlug", 0xD6270254, "玻璃塞子"},
    {"Zaventa.GlassStick", 0xD6270258, "玻璃棒"},
    {"Zaventa.Graduate", 0xD627022C, "量筒量杯"},
    {"Zaventa.HobEstrade", 0xD627023A, "铁架台"},
    {"Zaventa.Key", 0xD6270265, "键"},
    {"Zaventa.LongFunnel", 0xD627022D, "长颈漏斗"},
    {"Zaventa.Plug", 0xD6270253, "塞子"},
    {"Zaventa.Poise", 0xD6270260, "砝码"},
    {"Zaventa.QiPu", 0xD6270234, "启普发生器"},
    {"Zaventa.RandGlassPipe", 0xD6270251, "玻璃导管"},
    {"Zaventa.ReagentBottle", 0xD6270227, "试剂瓶"},
    {"Zaventa.RoundFunnel", 0xD627022F, "球形分液漏斗"},
    {"Zaventa.RubberTube2", 0xD6270262, "橡皮管"},
    {"Zaventa.Solid", 0xD6270268, "固状物"},
    {"Zaventa.SpiritLamp", 0xD6270323, "酒精灯"},
    {"Zaventa.StreamCanal", 0xD6270252, "引流管"},
    {"Zaventa.TestTube", 0xD6270224, "试管对象"},
    {"Zaventa.TestTubeRack", 0xD627026B, "试管夹"},
    {"Zaventa.Thermometer", 0xD6270233, "温度计"},
    {"Zaventa.Tripod", 0xD627025E, "三角架"},
    {"Zaventa.UShapeBottle", 0xD6270229, "U形瓶"},
};

const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    ZVD_DUMMY_ACTION_ROW,
};

}  // namespace

// A kind outside the range gets row 0, the acidic burette, so the reference is always to a real
// row; the caller cannot tell this from a true match.
const tagChemIndexRow& ZVDChemIndex(ZVDChemKind kind)
{
    return kIndex[kind >= 0 && kind < ZVD_CHEM_KIND_COUNT ? kind : 0];
}

// ---------------------------------------------------------------------------------------
// Keys.

CZVDChemKeys& CZVDChemKeys::Color(const char* key, DWORD& value)
{
    // There is no branch on storing_ here because the archive itself knows its direction from the
    // node it was given. The flag handed to CZVDChemKeys must therefore agree with the archive, or
    // colours and numbers would go opposite ways.
    ar_.SerializeElement(key, &value, SerializeColor);
    return *this;
}

CZVDChemKeys& CZVDChemKeys::Int(const char* key, int& value)
{
    if (storing_)
        ar_.WriteInt(key, value);
    else
        ar_.ReadInt(key, value);
    return *this;
}

CZVDChemKeys& CZVDChemKeys::Double(const char* key, double& value)
{
    if (storing_)
        ar_.WriteDouble(key, value);
    else
        ar_.ReadDouble(key, value);
    return *this;
}

CZVDChemKeys& CZVDChemKeys::UInt(const char* key, UINT& value)
{
    if (storing_)
        ar_.WriteUInt(key, value);
    else
        ar_.ReadUInt(key, value);
    return *this;
}

// ---------------------------------------------------------------------------------------
// Data.

CZVDChemObj::CZVDChemObj(ZVDChemKind kind) : kind_(kind) { name = ZVDChemIndex(kind).defaultName; }

CZVDChemObj::~CZVDChemObj() = default;

BOOL CZVDChemObj::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDChemObj::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDChemObj::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

// A null node means the object's own XmlNode. The base class is called before the check, so it
// also runs when there is no element at all; the result is then FALSE and no key is read.
BOOL CZVDChemObj::LoadXML(IXMLDOMElement* node)
{
    IXMLDOMElementPtr element = node ? IXMLDOMElementPtr(node) : XmlNode;
    CZVDObjData::LoadXML(element);
    if (!element) return FALSE;
    CXMLArchive ar;
    // The loading node is set before the keys are exchanged, and the false below is the matching
    // direction. ExchangeKeys is virtual, so this reaches the list of the concrete apparatus.
    ar.SetLoadingNode(element);
    CZVDChemKeys keys(ar, false);
    ExchangeKeys(keys);
    return TRUE;
}

BOOL CZVDChemObj::SaveXML(IXMLDOMElement* node)
{
    IXMLDOMElementPtr element = node ? IXMLDOMElementPtr(node) : XmlNode;
    CZVDObjData::SaveXML(element);
    if (!element) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(element);
    // The stamp takes its type name from the index by kind, so a saved object is named by its kind
    // and not by the name it may have been created under.
    WriteTypeStamp(ar, ZVDChemIndex(kind_).typeName, ClassId());
    CZVDChemKeys keys(ar, true);
    ExchangeKeys(keys);
    return TRUE;
}

CZVDChemVessel::CZVDChemVessel(ZVDChemKind kind) : CZVDChemObj(kind) {}

CZVDChemVessel::~CZVDChemVessel() = default;

// ---------------------------------------------------------------------------------------
// Play model.

CZVDPlayMChemObj::CZVDPlayMChemObj() = default;

CZVDPlayMChemObj::~CZVDPlayMChemObj() = default;

CZVDChemObj* CZVDPlayMChemObj::GetChemData() const { return dynamic_cast<CZVDChemObj*>(m_pData); }

// The geometry is computed after the base class has succeeded, since it starts from the current
// rectangle. If the base fails, angle, geometry and effect state are left as they were.
BOOL CZVDPlayMChemObj::Init(CZVOCXPlayerCtrl* control)
{
    if (!CZVDPlayMObject::Init(control)) return 0;
    const CZVDChemObj* data = GetChemData();
    m_dAngle = data ? data->TurnAngle() : m_pData->Rotate;
    UpdateGeometry();
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

BOOL CZVDPlayMChemObj::ExecuteMethod(CString name, void** args) { return CZVDPlayMObject::ExecuteMethod(name, args); }

// The base class goes first; right and bottom are then derived again from whatever left and top it
// leaves. Its result is passed on unchanged.
int CZVDPlayMChemObj::Reset()
{
    const int r = CZVDPlayMObject::Reset();
    UpdateGeometry();
    return r;
}

DWORD CZVDPlayMChemObj::GetDrawFlags() { return GetBelowDrawFlags(this); }

void CZVDPlayMChemObj::UpdateGeometry()
{
    if (!GetChemData()) return;
    // Set before the computation, because Root and AcosDegrees clear it on the way. Setting it
    // afterwards would wipe out their verdict, and not setting it would keep a shape hidden after
    // its values became usable again.
    valid_ = true;
    // Left and top are the input, right and bottom the output, so a size set from elsewhere is
    // overwritten here. That happens even when the geometry turns out invalid.
    const POINT rb = ComputeGeometry(m_rcCurrent.left, m_rcCurrent.top);
    m_rcCurrent.right = rb.x;
    m_rcCurrent.bottom = rb.y;
}

int CZVDPlayMChemObj::Draw(DWORD /*objectTime*/, DWORD frameFlags)
{
    if (!m_bVisible) return 0;
    // Other changes to the data do not trigger a new layout here; without the flag the points of
    // the last computation are painted.
    if (frameFlags & ZVD_DRAW_MOVED) UpdateGeometry();
    const CZVDChemObj* data = GetChemData();
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    // A visible object still reports itself as visible when there is nothing to paint with or the
    // geometry is invalid; 0 is kept for hidden ones.
    if (!data || !dc || !valid_) return ZVD_DRAW_VISIBLE;

    Gdiplus::Graphics g(dc);
    g.SetPageUnit(Gdiplus::UnitPixel);
    CZVDChemPainter painter(g, *this);
    const RECT& r = m_rcCurrent;
    // The sum is taken in double, so it cannot overflow and keeps the half pixel: edges 10 and 31
    // give a centre of 20.5.
    const auto cx = static_cast<Gdiplus::REAL>((static_cast<double>(r.left) + r.right) * 0.5);
    const auto cy = static_cast<Gdiplus::REAL>((static_cast<double>(r.top) + r.bottom) * 0.5);
    Gdiplus::Matrix turn;
    // The appended steps act in the order written: move the centre to the origin, turn, move back.
    // In another order the picture would swing around the device's origin.
    turn.Translate(-cx, -cy, Gdiplus::MatrixOrderAppend);
    turn.Rotate(static_cast<Gdiplus::REAL>(data->TurnAngle()), Gdiplus::MatrixOrderAppend);
    turn.Translate(cx, cy, Gdiplus::MatrixOrderAppend);
    g.SetTransform(&turn);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    Paint(painter);
    return ZVD_DRAW_VISIBLE;
}

// The bound is 268435456, so seven coordinates at the limit still add up within a 32-bit int,
// while eight would not.
LONG CZVDPlayMChemObj::Tr(double v) { return playm::Clamp(playm::Trunc(v), kCoordLimit); }

// Whole-number division drops the fraction towards zero, so 7 / 2 is 3 and -7 / 2 is -3. A divisor
// of 0 gives 0 instead of a crash.
LONG CZVDPlayMChemObj::Div(long long a, long long b) { return b ? playm::Clamp(a / b, kCoordLimit) : 0; }

double CZVDPlayMChemObj::Root(double v)
{
    // Written as a negated comparison so that NaN fails it as well as negative numbers. The 0
    // returned lets the layout run to its end, and the cleared flag keeps Draw from painting the
    // result.
    if (!(v >= 0.0)) {
        valid_ = false;
        return 0.0;
    }
    return std::sqrt(v);
}

// Replaces the points in place with their turned positions, clockwise for positive degrees as y
// grows downwards: (10, 0) about the origin by 90 degrees becomes (0, 10). A null array or a count
// of 0 or less changes nothing.
void CZVDPlayMChemObj::TurnPoints(POINT* points, int count, double cx, double cy, double degrees)
{
    if (!points || count <= 0) return;
    Gdiplus::Matrix turn;
    turn.Translate(static_cast<Gdiplus::REAL>(-cx), static_cast<Gdiplus::REAL>(-cy), Gdiplus::MatrixOrderAppend);
    turn.Rotate(static_cast<Gdiplus::REAL>(degrees), Gdiplus::MatrixOrderAppend);
    turn.Translate(static_cast<Gdiplus::REAL>(cx), static_cast<Gdiplus::REAL>(cy), Gdiplus::MatrixOrderAppend);
    // GDI+ has its own point type, so the points are copied over, turned together and copied back.
    // They are whole numbers at both ends, so repeated turns of the same array would add up
    // rounding errors.
    std::vector<Gdiplus::Point> at(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) at[static_cast<size_t>(i)] = Gdiplus::Point(points[i].x, points[i].y);
    turn.TransformPoints(at.data(), count);
    for (int i = 0; i < count; ++i) points[i] = POINT{Tr(at[static_cast<size_t>(i)].X), Tr(at[static_cast<size_t>(i)].Y)};
}

// Gives 60 for 0.5 and 180 for -1. A value outside -1 to 1, even by a rounding error, or NaN marks
// the whole geometry invalid, just as in Root; it is not pulled back to the nearest limit.
double CZVDPlayMChemObj::AcosDegrees(double v)
{
    if (!(v >= -1.0 && v <= 1.0)) {
        valid_ = false;
        return 0.0;
    }
    return std::acos(v) * kDegreesPerRadian;
}
