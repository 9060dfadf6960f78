/*
 * Holds a picture object's data, moves it to and from XML, and makes the play model that shows it.
 * Loading and saving both run through ExchangeXML, whose single key list serves both directions,
 * so a key added there is read and written alike.
 */
#include "objects/general/image/ZVDImage.h"

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/image/ZVDPlayMImage.h"

const CLSID CLSID_ZVDImage = ZVDClassId(0xD627020A);

namespace {

// Goes both into the stamp of each saved element and into the type registry, so a change here
// reaches saved works as well as registration.
const char kTypeName[] = "Zaventa.Image";
const char kObjectName[] = "图象";

// Slide out to the left: what a picture leaves with unless the work says otherwise.
constexpr UINT kDefaultExitKind = 1;

// A key the file holds as an unsigned long.
struct ULongKey {
    // A reference, so that the wrapper, though passed by value as a temporary, still loads into
    // the object's own field. The distinct type selects the unsigned long overload whatever DWORD
    // is an alias of.
    DWORD& value;
};

// Exchanges one key in the archive's direction.
struct KeyExchange {
    CXMLArchive& ar;
    void operator()(const char* key, UINT& v)
    {
        if (ar.IsLoading()) ar.ReadUInt(key, v);
        else ar.WriteUInt(key, v);
    }
    void operator()(const char* key, int& v)
    {
        if (ar.IsLoading()) ar.ReadInt(key, v);
        else ar.WriteInt(key, v);
    }
    void operator()(const char* key, ULongKey v)
    {
        if (ar.IsLoading()) ar.ReadULong(key, v.value);
        else ar.WriteULong(key, v.value);
    }
    void operator()(const char* key, POINT& v)
    {
        if (ar.IsLoading()) ar.ReadPoint(key, v);
        else ar.WritePoint(key, v);
    }
    void operator()(const char* key, tagEffectParam& v) { ar.SerializeElement(key, &v, SerializeTransition); }
};

// The common header, then the type's keys in file order; FALSE without an element (the
// kept one stands in for a missing one).
BOOL ExchangeXML(CZVDImage& d, IXMLDOMElement* node, bool loading)
{
    if (!node) node = d.XmlNode;
    if (!node) return FALSE;
    CXMLArchive ar;
    if (loading) {
        // The qualified call bypasses virtual dispatch: a plain d.LoadXML would come back here and
        // recurse without end. The same holds for SaveXML below.
        d.CZVDObjData::LoadXML(node);
        ar.SetLoadingNode(node);
    } else {
        d.CZVDObjData::SaveXML(node);
        ar.SetStoringNode(node);
        CZVDObjData::WriteTypeStamp(ar, kTypeName, CLSID_ZVDImage);
    }
    KeyExchange x{ar};
    x("SizeStyle", d.SizeStyle);
    x("Transparent", d.Transparent);
    x("KeyColor", ULongKey{d.KeyColor});
    x("CutPoint", d.CutPoint);
    x("EnterEffect", d.EnterEffect);
    x("EnterEffectParam", d.EnterEffectParam);
    x("ExitEffect", d.ExitEffect);
    x("ExitEffectParam", d.ExitEffectParam);
    return TRUE;
}

}  // namespace

CZVDImage::CZVDImage()
    : KeyColor(0xFFFFFFFF), Transparent(0), CutPoint{0, 0}, SizeStyle(1), EnterEffect(0), ExitEffect(0)
{
    name = kObjectName;
    // Speeds count tenths of a second: 1 gives 100 ms, which the play model divides by its 30 ms
    // frame into 3 steps. It matters only once the effect is switched on.
    EnterEffectParam.Speed = 1;
    ExitEffectParam.MainType = kDefaultExitKind;
    ExitEffectParam.Speed = 1;
}

CZVDImage::~CZVDImage() = default;

CZVDObjData* CZVDImage::Create() { return new CZVDImage; }

BOOL CZVDImage::GetActionTable(ZVDActionRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonActions, rows, count);
}

const ZVDActionRow* CZVDImage::GetFixedActionTable(int* count) { return FixedTableRows(g_ZVDCommonActions, count); }

BOOL CZVDImage::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDImage::CreatePlayModel()
{
    CZVDPlayMImage* model = new CZVDPlayMImage;
    // Must be set before the model's Init, which returns 0 without image data. The model also
    // writes through it: a loaded picture whose size differs from Location sets SizeStyle to 1
    // here.
    model->m_pData = this;
    return model;
}

BOOL CZVDImage::LoadXML(IXMLDOMElement* node) { return ExchangeXML(*this, node, true); }

BOOL CZVDImage::SaveXML(IXMLDOMElement* node) { return ExchangeXML(*this, node, false); }

int ZVDRegisterImageTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVDImage::Create); }
