/*
 * Holds a scroll bar's settings, stores them as XML and makes the play model that runs on them.
 * The type name ties the parts together: registration enters Create under it, and SaveXML stamps
 * it into the element. LoadXML and SaveXML let the base class handle its part first and then
 * exchange the same three keys, so a new setting must go into both.
 */
#include "objects/general/scrollbar/ZVDScrollBar.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/scrollbar/ZVDPlayMScrollBar.h"

const CLSID CLSID_ZVDScrollBar = ZVDClassId(0xD6270213);

namespace {

const char kTypeName[] = "Zaventa.ScrollBar";
const char kDefaultName[] = "滚动条";

// Positions in the common action rows of the six the bar offers.
constexpr int kOfferedActions[] = {0, 1, 2, 9, 10, 11};
constexpr int kOfferedCount = sizeof(kOfferedActions) / sizeof(kOfferedActions[0]);

struct ScrollBarOfferedRows {
    ZVDActionRow rows[kOfferedCount];
};

// The six rows the bar offers, in that order, made on first use.
const ScrollBarOfferedRows& ScrollBarOffered()
{
    // Copied on the first call instead of at program start, so the result does not depend on the
    // order in which global tables are set up.
    static const ScrollBarOfferedRows offered = [] {
        ScrollBarOfferedRows made;
        for (int i = 0; i < kOfferedCount; ++i) made.rows[i] = g_ZVDCommonActions[kOfferedActions[i]];
        return made;
    }();
    return offered;
}

}  // namespace

CZVDScrollBar::CZVDScrollBar() : Style(0), Delta(1), Type(0) { name = kDefaultName; }

CZVDScrollBar::~CZVDScrollBar() = default;

CZVDObjData* CZVDScrollBar::Create() { return new CZVDScrollBar; }

DWORD CZVDScrollBar::GetSupportedEvents() { return 0; }

BOOL CZVDScrollBar::GetActionTable(ZVDActionRow** rows, int* count)
{
    return CopyActionRows(ScrollBarOffered().rows, kOfferedCount, rows, count);
}

const ZVDActionRow* CZVDScrollBar::GetFixedActionTable(int* count)
{
    // These are the shared static rows, so the caller must not free them.
    if (count) *count = kOfferedCount;
    return ScrollBarOffered().rows;
}

BOOL CZVDScrollBar::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDScrollBar::CreatePlayModel()
{
    CZVDPlayMScrollBar* model = new (std::nothrow) CZVDPlayMScrollBar;
    // GetScrollBarData casts this pointer back unchecked, so the model must be given a
    // CZVDScrollBar.
    if (model) model->m_pData = this;
    return model;
}

BOOL CZVDScrollBar::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    // A failed base load returns before the bar's own keys are read, so Style, Delta and Type keep
    // their values.
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.ReadInt("Style", Style);
    ar.ReadInt("Delta", Delta);
    ar.ReadInt("Type", Type);
    return TRUE;
}

BOOL CZVDScrollBar::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, kTypeName, CLSID_ZVDScrollBar);
    ar.WriteInt("Style", Style);
    ar.WriteInt("Delta", Delta);
    ar.WriteInt("Type", Type);
    return TRUE;
}

int ZVDRegisterScrollBarTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVDScrollBar::Create); }
