/*
 * Holds the stored side of a 3D text: the defaults of a new one, its XML form and its tables for
 * actions and properties. LoadXML and SaveXML both let the base class go first, then set an
 * archive's direction and pass it to ExchangeOwnKeys, so one list of keys serves reading and
 * writing. Small callbacks turn float arrays into attributes of child elements. CreatePlayModel
 * hands the object to a play model, which copies the Init values into its own state and adds the
 * Delta values to that, leaving this data unchanged.
 */
#include "objects/general/text3d/ZVD3DText.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/text3d/ZVDPlayM3DText.h"

const CLSID CLSID_ZVD3DText = ZVDClassId(0xD6270200);

namespace {

// The play model's warm-up looks for the same name in a page's Stamp attributes; if the two
// differed, it would pass over these objects.
const char kTypeName[] = "Zaventa.3DText";
const char kDefaultText[] = "3D文字";
const char kDefaultFace[] = "宋体";
// A negative height asks GDI for a character height of 100 units; a positive one would mean the
// cell height, with internal leading.
constexpr LONG kDefaultFontHeight = -100;

const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"SetText", "更改显示文字", 1, {ZVD_ARG_STRING}},
    ZVD_DUMMY_ACTION_ROW,
};

const ZVDPropertyRow kProperties[] = {
    ZVD_COMMON_PROPERTY_ROWS,
    {"Text", "文字内容", ZVD_PROP_STRING},
    ZVD_DUMMY_PROPERTY_ROW,
};

// N is deduced from the array but not compared with the list: the list may hold at most N values,
// and a shorter one leaves the tail unset.
template <size_t N>
void Set(float (&v)[N], std::initializer_list<float> values)
{
    std::copy(values.begin(), values.end(), v);
}

// Each float as a double attribute; a missing attribute reads as 0.
void ExchangeFloats(CXMLArchive& ar, float* v, std::initializer_list<const char*> keys)
{
    // The keys' order is the floats' order in memory, and v must have room for one float per key.
    for (const char* key : keys) {
        if (ar.IsLoading()) {
            double d = 0;
            ar.ReadDouble(key, d, TRUE);
            *v = static_cast<float>(d);
        } else {
            ar.WriteDouble(key, *v, TRUE);
        }
        ++v;
    }
}

void SerializeVector4(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    ExchangeFloats(ar, static_cast<float*>(data), {"X", "Y", "Z", "W"});
}

void SerializeVector3(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    ExchangeFloats(ar, static_cast<float*>(data), {"X", "Y", "Z"});
}

void SerializeColor4(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    ExchangeFloats(ar, static_cast<float*>(data), {"Red", "Green", "Blue", "Alpha"});
}

// The file keeps the background as a colour of four bytes; 0..1 maps onto 0..255.
BYTE ToByte(float f)
{
    // Written as a negation so that NaN gives 0 too, as do negatives. In between, the value is
    // rounded: 0.5 * 255 = 127.5 becomes 128.
    if (!(f > 0)) return 0;
    return f >= 1 ? 255 : static_cast<BYTE>(std::lround(f * 255));
}

}  // namespace

CZVD3DText::CZVD3DText()
    : TextMode(1), Extent(0.2f), Transparent(1), AniTexture(0), MatShininess(80), EnableLight1(0), Light1Cutoff(180)
{
    name = kDefaultText;
    Text = kDefaultText;
    LogFont = LOGFONT{};
    LogFont.lfHeight = kDefaultFontHeight;
    LogFont.lfWeight = FW_NORMAL;
    LogFont.lfCharSet = DEFAULT_CHARSET;
    LogFont.lfOutPrecision = OUT_TT_PRECIS;
    LogFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    LogFont.lfQuality = ANTIALIASED_QUALITY;
    LogFont.lfPitchAndFamily = FIXED_PITCH;
    xmlrecords::CopyFaceName(LogFont.lfFaceName, kDefaultFace);
    // The play model's frustum is as wide to each side as the depth, so at Z -1.5 an X of -1.5 is
    // its left edge and the text starts there. Z must stay between -1 and -20 to be seen.
    Set(InitPosition, {-1.5f, 0, -1.5f, 1});
    // With this and the other Delta arrays at zero, the play model finds no step to add and a new
    // text stands still.
    Set(DeltaPosition, {0, 0, 0, 0});
    Set(InitScale, {1, 1, 1});
    Set(DeltaScale, {0, 0, 0});
    Set(InitRotation, {0, 0, 0});
    Set(DeltaRotation, {0, 0, 0});
    Set(BGColor, {1, 1, 1, 1});
    Set(InitMatEmission, {0, 0, 0, 1});
    Set(DeltaMatEmission, {0, 0, 0, 0});
    Set(Light0InitColor, {60 / 255.0f, 179 / 255.0f, 113 / 255.0f, 0});
    Set(Light0DeltaColor, {0, 0, 0, 0});
    // OpenGL takes a position with W 0 as a direction, so light 0 shines along the Z axis from the
    // viewer's side with no falloff.
    Set(Light0InitPosition, {0, 0, 1, 0});
    Set(Light0DeltaPosition, {0, 0, 0, 0});
    Set(Light1InitColor, {0, 0, 0, 0});
    Set(Light1DeltaColor, {0, 0, 0, 0});
    // W 1 makes light 1 a light at a point; with the cutoff of 180 set above it shines in all
    // directions, not as a cone.
    Set(Light1InitPosition, {0, 0, 1, 1});
    Set(Light1DeltaPosition, {0, 0, 0, 0});
    Set(Light1InitDirection, {0, 0, -1, 0});
    Set(Light1DeltaDirection, {0, 0, 0, 0});
    Set(Ambient, {0.6f, 252 / 255.0f, 0.6f, 1});
    SimpleEventEnableMask = 0;
    SimpleEventDefinedMask = 0;
}

CZVD3DText::~CZVD3DText() = default;

CZVDObjData* CZVD3DText::Create() { return new CZVD3DText; }

BOOL CZVD3DText::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVD3DText::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVD3DText::GetPropertyTable(ZVDPropertyRow** rows, int* count) { return CopyTableRows(kProperties, rows, count); }

CZVDPlayMObject* CZVD3DText::CreatePlayModel()
{
    CZVDPlayM3DText* model = new (std::nothrow) CZVDPlayM3DText;
    // The model reads its settings through this pointer, so they must be reachable before it
    // enters or draws.
    if (model) model->m_pData = this;
    return model;
}

// The own keys, in file order, in the archive's direction.
void CZVD3DText::ExchangeOwnKeys(CXMLArchive& ar)
{
    const bool loading = ar.IsLoading() != FALSE;
    xmlrecords::Keys<CXMLArchive> k(ar);
    // The archive deals in doubles, so the float goes through one. When ReadDouble fails the value
    // stays as it was, unlike in ExchangeFloats, where a missing attribute gives 0.
    auto number = [&](const char* key, float& value) {
        if (loading) {
            double d = value;
            if (ar.ReadDouble(key, d)) value = static_cast<float>(d);
        } else {
            ar.WriteDouble(key, value);
        }
    };
    k.UInt("TextMode", TextMode);
    ar.SerializeElement("LogFont", &LogFont, SerializeLogFont);
    number("Extent", Extent);
    ar.SerializeElement("InitPosition", InitPosition, SerializeVector4);
    ar.SerializeElement("DeltaPosition", DeltaPosition, SerializeVector4);
    ar.SerializeElement("InitScale", InitScale, SerializeVector3);
    ar.SerializeElement("DeltaScale", DeltaScale, SerializeVector3);
    ar.SerializeElement("InitRotation", InitRotation, SerializeVector3);
    ar.SerializeElement("DeltaRotation", DeltaRotation, SerializeVector3);
    k.Int("Transparent", Transparent);
    // Red goes into the lowest byte, as in a COLORREF, and alpha into the highest: {1, 0.5, 0, 1}
    // packs to 0xFF0080FF. This is done when loading too, so bg starts out as the present colour.
    COLORREF bg = static_cast<COLORREF>(ToByte(BGColor[3])) << 24 | static_cast<COLORREF>(ToByte(BGColor[2])) << 16 |
                  static_cast<COLORREF>(ToByte(BGColor[1])) << 8 | ToByte(BGColor[0]);
    // Unpacking only after a successful load keeps saving from changing the object: 0.5 would
    // otherwise come back as 128 / 255, about 0.502.
    if (ar.SerializeElement("BGColor", &bg, SerializeColor) && loading) {
        for (int i = 0; i < 4; ++i) BGColor[i] = static_cast<float>(bg >> (8 * i) & 0xFF) / 255.0f;
    }
    k.Int("AniTexture", AniTexture);
    ar.SerializeElement("InitMatEmission", InitMatEmission, SerializeColor4);
    ar.SerializeElement("DeltaMatEmission", DeltaMatEmission, SerializeColor4);
    number("MatShininess", MatShininess);
    ar.SerializeElement("Light0InitColor", Light0InitColor, SerializeColor4);
    // Light0DeltaColor and Light0InitPosition have no key here, so loading leaves them as they
    // were.
    ar.SerializeElement("Light0DeltaPosition", Light0DeltaPosition, SerializeVector4);
    k.Int("EnableLight1", EnableLight1);
    ar.SerializeElement("Light1InitColor", Light1InitColor, SerializeColor4);
    ar.SerializeElement("Light1DeltaColor", Light1DeltaColor, SerializeColor4);
    ar.SerializeElement("Light1InitDirection", Light1InitDirection, SerializeVector4);
    ar.SerializeElement("Light1DeltaDirection", Light1DeltaDirection, SerializeVector4);
    ar.SerializeElement("Ambient", Ambient, SerializeColor4);
}

BOOL CZVD3DText::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    // A failure here returns before any own key is read, so those fields keep their values.
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ExchangeOwnKeys(ar);
    return TRUE;
}

BOOL CZVD3DText::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    // The direction has to be set before ExchangeOwnKeys, which asks the archive for it once at
    // its start.
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, kTypeName, CLSID_ZVD3DText);
    ExchangeOwnKeys(ar);
    return TRUE;
}

int ZVDRegister3DTextTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVD3DText::Create); }
