#include "converter/objects/ObjectClasses.h"

#include <cstdlib>
#include <cstring>

#include "converter/MaterialBase.h"
#include "converter/MaterialReference.h"
#include "converter/objects/BoardObjects.h"
#include "converter/objects/MediaObjects.h"
#include "converter/objects/ShapeObjects.h"

namespace conv {

namespace {

static_assert(sizeof(LOGFONT) == 60, "old LOGFONT block");
static_assert(sizeof(CHARFORMAT2) == 84, "old CHARFORMAT2 block");
static_assert(sizeof(CZVDScrollBar::BarInfoRecord) == 28, "old SCROLLINFO block");
static_assert(sizeof(tagEffectParam) == 268, "old transition block");

const char kFace[] = "宋体";
// A rich-text object's DefaultMtNum past this is taken as damage: its document is appended.
const int kMaxMaterialIndex = 1024;
// Names drawn for a rich-text item before the store is given up.
const int kItemNameTries = 64;

template <class T>
void ReadRaw(CArchive& ar, T& block, UINT size = sizeof(T))
{
    ar.EnsureRead(&block, size);
}

LOGFONT MakeLogFont(LONG height, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality, BYTE pitch,
                    LONG weight, const char* face)
{
    LOGFONT lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitch;
    xmlrecords::CopyFaceName(lf.lfFaceName, face);
    return lf;
}

CHARFORMAT2 MakeCharFormat(DWORD mask, COLORREF backColor)
{
    CHARFORMAT2 cf;
    std::memset(&cf, 0, sizeof cf);
    cf.cbSize = sizeof cf;
    cf.dwMask = mask;
    cf.dwEffects = 0x04000000;
    cf.yHeight = 240;
    cf.bCharSet = 134;
    cf.crBackColor = backColor;
    xmlrecords::CopyFaceName(cf.szFaceName, kFace);
    return cf;
}

// The object's main material, as stored, becomes MaterialSource entry 0.
void SetMainMaterial(CZVDObjData& obj, const CString& stored, int kind)
{
    CString ref;
    MakeMaterialReference(stored, kind, ref);
    obj.SetMaterialSource(ref, 0);
}

// Writes the common header, then "Stamp" and "CLSID"; false without an element.
bool BeginSave(CZVDObjData& obj, IXMLDOMNode* pNode, const char* stamp, const char* clsid, CXMLArchive& ar)
{
    IXMLDOMNode* node = pNode ? pNode : obj.KeptElement.GetInterfacePtr();
    if (!obj.SaveCommonKeys(node, ar)) return false;
    ar.WriteString("Stamp", stamp, TRUE);
    ar.WriteString("CLSID", clsid, TRUE);
    return true;
}

void SetEventWords(CZVDObjData& obj, DWORD supported, int flag)
{
    obj.SupportedEventMask = supported;
    obj.EventFlag = flag;
    obj.EventMask2 = 0;
    obj.SimpleEventMap = 0;
}

// A float vector, triple or colour as double attributes.
struct FloatKeys {
    float* values;
    const char* const* keys;
    int count;
};

BOOL WriteFloats(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    const FloatKeys& f = *static_cast<FloatKeys*>(data);
    for (int i = 0; i < f.count; ++i) ar.WriteDouble(f.keys[i], f.values[i], TRUE);
    return TRUE;
}

const char* const kVectorKeys[] = {"X", "Y", "Z", "W"};
const char* const kColourKeys[] = {"Red", "Green", "Blue", "Alpha"};

void WriteVector(CXMLArchive& ar, const char* key, float* v, int count)
{
    FloatKeys f{v, kVectorKeys, count};
    ar.SerializeElement(key, &f, WriteFloats);
}

void WriteColour4(CXMLArchive& ar, const char* key, float* v)
{
    FloatKeys f{v, kColourKeys, 4};
    ar.SerializeElement(key, &f, WriteFloats);
}

// A colour channel 0..1 as a byte 0..255.
BYTE ChannelByte(float f)
{
    if (!(f > 0)) return 0;
    return f >= 1 ? 255 : static_cast<BYTE>(f * 255 + 0.5f);
}

}  // namespace

std::vector<CRuntimeClass*> ObjectClasses()
{
    return {RUNTIME_CLASS(CZVDLabel),    RUNTIME_CLASS(CZVD3DText),      RUNTIME_CLASS(CZVDButton),
            RUNTIME_CLASS(CZVDButtonCheck), RUNTIME_CLASS(CZVDButtonRadio), RUNTIME_CLASS(CZVDEdit),
            RUNTIME_CLASS(CZVDRTFEdit),  RUNTIME_CLASS(CZVDScrollBar),   RUNTIME_CLASS(CZVDTimer),
            RUNTIME_CLASS(CZVDImage),    RUNTIME_CLASS(CZVDMetaFile),    RUNTIME_CLASS(CZVDCarton),
            RUNTIME_CLASS(CZVDFlic),     RUNTIME_CLASS(CZVDGif),
            // sounds, movies, Flash, OLE, figures, hot spots, the drawing board, function graphs
            RUNTIME_CLASS(CZVDSound),       RUNTIME_CLASS(CZVDMp3),         RUNTIME_CLASS(CZVDAudioCD),
            RUNTIME_CLASS(CZVDMovie),       RUNTIME_CLASS(CZVDFlash),       RUNTIME_CLASS(CZVDOleObj),
            RUNTIME_CLASS(CZVDLine),        RUNTIME_CLASS(CZVDRect),
            RUNTIME_CLASS(CZVDPolygon),     RUNTIME_CLASS(CZVDPolyHotspot), RUNTIME_CLASS(CZVDRectHotspot),
            RUNTIME_CLASS(CZVDDrawPanel),   RUNTIME_CLASS(CZVDFuncGraphic)};
}

// Label

IMPLEMENT_SERIAL(CZVDLabel, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDLabel::CZVDLabel()
    : Text("标签"), LogFont(MakeLogFont(-29, 134, 3, 2, 4, 2, 400, kFace))
{
    Name = "标签";
    SetEventWords(*this, 0x6007C3F, 1);
    EnterEffectParam.Speed = 1;
    ExitEffectParam.Speed = 1;
}

void CZVDLabel::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> Text;
    Text.Trim();
    ReadRaw(ar, LogFont);
    ar >> TextColor >> TextBkColor;
    if (Version >= 3) ar >> TextureSourceKind;
    ar >> TextureName;
    SetMainMaterial(*this, TextureName, static_cast<int>(TextureSourceKind));
    ar >> Align >> BackMode >> Format >> DrawMode >> HighLightColor >> EnterEffect >> ExitEffect;
    ReadRaw(ar, EnterEffectParam.MainType, 12);
    ReadRaw(ar, ExitEffectParam.MainType, 12);
}

BOOL CZVDLabel::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginSave(*this, pNode, "Zaventa.Label", "{D627020B-A8C7-11D6-85D4-00AA006CBFCC}", ar)) return FALSE;
    ar.SerializeElement("LogFont", &LogFont, SerializeLogFont<CXMLArchive>);
    ar.WriteString("Text", Text);
    ar.SerializeElement("TextColor", &TextColor, SerializeColor<CXMLArchive>);
    ar.SerializeElement("TextBkColor", &TextBkColor, SerializeColor<CXMLArchive>);
    ar.WriteUInt("Align", Align);
    ar.WriteInt("BackMode", BackMode);
    ar.WriteUInt("Format", Format);
    ar.WriteUInt("DrawMode", DrawMode);
    ar.SerializeElement("HighLightColor", &HighLightColor, SerializeColor<CXMLArchive>);
    ar.WriteInt("EnterEffect", EnterEffect);
    ar.SerializeElement("EnterEffectParam", &EnterEffectParam, SerializeTransition<CXMLArchive>);
    ar.WriteInt("ExitEffect", ExitEffect);
    ar.SerializeElement("ExitEffectParam", &ExitEffectParam, SerializeTransition<CXMLArchive>);
    return TRUE;
}

// 3D text

IMPLEMENT_SERIAL(CZVD3DText, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVD3DText::CZVD3DText() : LogFont(MakeLogFont(-100, 1, 4, 0, 4, 1, 400, kFace)), Text("3D文字")
{
    Name = "3D文字";
    SetEventWords(*this, 0x6007C3F, 1);
}

void CZVD3DText::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> TextMode;
    ReadRaw(ar, LogFont);
    ar >> Text >> Extent;
    ReadRaw(ar, InitPosition);
    ReadRaw(ar, DeltaPosition);
    ReadRaw(ar, InitScale);
    ReadRaw(ar, DeltaScale);
    ReadRaw(ar, InitRotation);
    ReadRaw(ar, DeltaRotation);
    ar >> Transparent;
    ReadRaw(ar, BGColor);
    if (Version >= 3) ar >> TextureSourceKind;
    ar >> TextureName;
    SetMainMaterial(*this, TextureName, static_cast<int>(TextureSourceKind));
    ar >> AniTexture;
    ReadRaw(ar, InitMatEmission);
    ReadRaw(ar, DeltaMatEmission);
    ar >> MatShininess;
    ReadRaw(ar, Light0InitColor);
    ReadRaw(ar, ExtraVector1);
    ReadRaw(ar, ExtraVector2);
    ReadRaw(ar, Light0DeltaPosition);
    ar >> EnableLight1;
    ReadRaw(ar, Light1InitColor);
    ReadRaw(ar, Light1DeltaColor);
    ar >> ExtraFloat;
    ReadRaw(ar, ExtraVector3);
    ReadRaw(ar, ExtraVector4);
    ReadRaw(ar, Light1InitDirection);
    ReadRaw(ar, Light1DeltaDirection);
    ReadRaw(ar, Ambient);
}

BOOL CZVD3DText::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginSave(*this, pNode, "Zaventa.3DText", "{D6270200-A8C7-11D6-85D4-00AA006CBFCC}", ar)) return FALSE;
    ar.WriteUInt("TextMode", TextMode);
    ar.SerializeElement("LogFont", &LogFont, SerializeLogFont<CXMLArchive>);
    ar.WriteDouble("Extent", Extent);
    WriteVector(ar, "InitPosition", InitPosition, 4);
    WriteVector(ar, "DeltaPosition", DeltaPosition, 4);
    WriteVector(ar, "InitScale", InitScale, 3);
    WriteVector(ar, "DeltaScale", DeltaScale, 3);
    WriteVector(ar, "InitRotation", InitRotation, 3);
    WriteVector(ar, "DeltaRotation", DeltaRotation, 3);
    ar.WriteInt("Transparent", Transparent);
    // The colour's four channels, each 0..1, as the bytes of a colour element.
    COLORREF bg = static_cast<COLORREF>(ChannelByte(BGColor[3])) << 24 |
                  static_cast<COLORREF>(ChannelByte(BGColor[2])) << 16 |
                  static_cast<COLORREF>(ChannelByte(BGColor[1])) << 8 | ChannelByte(BGColor[0]);
    ar.SerializeElement("BGColor", &bg, SerializeColor<CXMLArchive>);
    ar.WriteInt("AniTexture", AniTexture);
    WriteColour4(ar, "InitMatEmission", InitMatEmission);
    WriteColour4(ar, "DeltaMatEmission", DeltaMatEmission);
    ar.WriteDouble("MatShininess", MatShininess);
    WriteColour4(ar, "Light0InitColor", Light0InitColor);
    WriteVector(ar, "Light0DeltaPosition", Light0DeltaPosition, 4);
    ar.WriteInt("EnableLight1", EnableLight1);
    WriteColour4(ar, "Light1InitColor", Light1InitColor);
    WriteColour4(ar, "Light1DeltaColor", Light1DeltaColor);
    WriteVector(ar, "Light1InitDirection", Light1InitDirection, 4);
    WriteVector(ar, "Light1DeltaDirection", Light1DeltaDirection, 4);
    WriteColour4(ar, "Ambient", Ambient);
    return TRUE;
}

// Push button

IMPLEMENT_SERIAL(CZVDButton, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDButton::CZVDButton() : Text("按钮"), LogFont(MakeLogFont(-11, 0, 0, 0, 0, 1, 0, "Courier New"))
{
    Name = "按钮";
    SetEventWords(*this, 0x6007C3F, 1);
}

void CZVDButton::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ReadRaw(ar, LogFont);
    ar >> Text;
    if (Version >= 3) ar >> TextureSourceKind;
    ar >> TextureName;
    SetMainMaterial(*this, TextureName, static_cast<int>(TextureSourceKind));
    ar >> TextColor;
}

BOOL CZVDButton::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginSave(*this, pNode, "Zaventa.Button", "{D6270202-A8C7-11D6-85D4-00AA006CBFCC}", ar)) return FALSE;
    ar.SerializeElement("LogFont", &LogFont, SerializeLogFont<CXMLArchive>);
    ar.WriteString("Text", Text);
    ar.SerializeElement("TextColor", &TextColor, SerializeColor<CXMLArchive>);
    return TRUE;
}

// Check and radio buttons

CZVDButtonChoice::CZVDButtonChoice(const char* text, const char* stamp, const char* clsid, bool versioned)
    : Text(text), CharFormat(MakeCharFormat(0xF800003F, 0)), m_stamp(stamp), m_clsid(clsid), m_versioned(versioned)
{
    Name = text;
    SetEventWords(*this, 0x6007C3F, 1);
}

void CZVDButtonChoice::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    const bool extra = !m_versioned || Version >= 3;
    ReadRaw(ar, CharFormat);
    ar >> Text;
    if (extra) ar >> TextureSourceKind;
    ar >> TextureName >> TextColor;
    if (extra) ar >> Group >> Checked >> Value >> Style >> ExtraText1 >> ExtraText2;
}

BOOL CZVDButtonChoice::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginSave(*this, pNode, m_stamp, m_clsid, ar)) return FALSE;
    ar.SerializeElement("CharFormat", &CharFormat, SerializeCharFormat<CXMLArchive>);
    ar.WriteString("Text", Text);
    ar.SerializeElement("TextColor", &TextColor, SerializeColor<CXMLArchive>);
    ar.WriteUInt("Group", Group);
    ar.WriteUInt("Value", Value);
    ar.WriteInt("Checked", Checked);
    ar.WriteUInt("Style", Style);
    return TRUE;
}

IMPLEMENT_SERIAL(CZVDButtonCheck, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDButtonCheck::CZVDButtonCheck()
    : CZVDButtonChoice("复选按钮", "Zaventa.CheckButton", "{D6270203-A8C7-11D6-85D4-00AA006CBFCC}", false)
{
}

IMPLEMENT_SERIAL(CZVDButtonRadio, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDButtonRadio::CZVDButtonRadio()
    : CZVDButtonChoice("单选按钮", "Zaventa.RadioButton", "{D6270204-A8C7-11D6-85D4-00AA006CBFCC}", true)
{
}

// Edit box

IMPLEMENT_SERIAL(CZVDEdit, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDEdit::CZVDEdit() : Text("编辑框"), CharFormat(MakeCharFormat(0xFC00003F, 0xFFFFFF))
{
    Name = "编辑框";
    SetEventWords(*this, 0x6007C3F, 1);
}

void CZVDEdit::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ReadRaw(ar, CharFormat);
    ar >> Text >> Style >> Transparent >> RuntimeEditable;
}

BOOL CZVDEdit::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginSave(*this, pNode, "Zaventa.Edit", "{D6270219-A8C7-11D6-85D4-00AA006CBFCC}", ar)) return FALSE;
    ar.SerializeElement("CharFormat", &CharFormat, SerializeCharFormat<CXMLArchive>);
    ar.WriteString("Text", Text);
    ar.WriteInt("RuntimeEditable", RuntimeEditable);
    ar.WriteInt("Transparent", Transparent);
    ar.WriteUInt("Style", Style);
    return TRUE;
}

// Rich-text box

IMPLEMENT_SERIAL(CZVDRTFEdit, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDRTFEdit::CZVDRTFEdit()
{
    Name = "文本";
    SetEventWords(*this, 0x6007C3F, 1);
}

void CZVDRTFEdit::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> BackColor >> Style >> Transparent >> RuntimeEditable >> AutoHeight >> ExtraFlag >> Scroll >> ScrollAtEnter >>
        LoopScroll >> ScrollTime >> TextSize;
    // The document must be in the stream in full: a longer size is damage, not a block to fill.
    ar.CheckCount(TextSize, 1);
    std::vector<BYTE> data(TextSize);
    if (TextSize) ar.EnsureRead(data.data(), TextSize);
    TextData.swap(data);
}

BOOL CZVDRTFEdit::SaveEmbeddedMaterial(CMaterialBase* pBase)
{
    if (!pBase) return FALSE;
    // Names already in the library (from an earlier conversion into it) are passed over,
    // so the object never points at another document.
    CString itemName;
    for (int i = 0; i < kItemNameTries; ++i) {
        itemName.Format("作品内部文本%u", static_cast<unsigned>(std::rand()));
        int status = pBase->AddMaterialFromMemory(TextData.empty() ? nullptr : TextData.data(),
                                                  static_cast<DWORD>(TextData.size()), itemName, 7, 2, CString());
        // The library refuses a name it holds as it refuses any store it cannot make.
        if (status != kStoreNameExists && status != kStoreNotWritable) break;
    }
    int index = DefaultMtNum >= 0 && DefaultMtNum < kMaxMaterialIndex ? DefaultMtNum
                                                                      : static_cast<int>(MaterialSource.GetSize());
    SetMaterialSource(CString("OLEBase://*;") + itemName, index);
    return TRUE;
}

BOOL CZVDRTFEdit::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginSave(*this, pNode, "Zaventa.RTFEdit", "{D6270211-A8C7-11D6-85D4-00AA006CBFCC}", ar)) return FALSE;
    ar.WriteUInt("BackColor", BackColor);
    ar.WriteUInt("Style", Style);
    ar.WriteInt("Transparent", Transparent);
    ar.WriteInt("RuntimeEditable", RuntimeEditable);
    ar.WriteInt("AutoHeight", AutoHeight);
    ar.WriteInt("Scroll", Scroll);
    ar.WriteInt("ScrollAtEnter", ScrollAtEnter);
    ar.WriteInt("LoopScroll", LoopScroll);
    ar.WriteUInt("ScrollTime", ScrollTime);
    return TRUE;
}

// Scroll bar

IMPLEMENT_SERIAL(CZVDScrollBar, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDScrollBar::CZVDScrollBar()
{
    Name = "滚动条";
    SetEventWords(*this, 0, 0);
}

void CZVDScrollBar::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ReadRaw(ar, BarInfo);  // always the 28 bytes, whatever cbSize the block holds
    ar >> Style >> Delta >> Type;
}

BOOL CZVDScrollBar::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginSave(*this, pNode, "Zaventa.ScrollBar", "{D6270213-A8C7-11D6-85D4-00AA006CBFCC}", ar)) return FALSE;
    ar.WriteInt("Style", Style);
    ar.WriteInt("Delta", Delta);
    ar.WriteInt("Type", Type);
    return TRUE;
}

// Timer

IMPLEMENT_SERIAL(CZVDTimer, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDTimer::CZVDTimer()
{
    Name = "时钟";
    SetEventWords(*this, 0xA00, 0);
}

void CZVDTimer::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> TriggerTime >> Type;
}

BOOL CZVDTimer::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginSave(*this, pNode, "Zaventa.Timer", "{D6270215-A8C7-11D6-85D4-00AA006CBFCC}", ar)) return FALSE;
    ar.WriteUInt("TriggerTime", TriggerTime);
    ar.WriteUInt("Type", Type);
    return TRUE;
}

// Pictures

namespace {
// Reads the source kind (from version 3 on) and the file; the file as stored becomes
// entry 0, then a file path is resolved.
void ReadMainFile(CArchive& ar, CZVDObjData& obj, int& kind, CString& file)
{
    if (obj.Version > 2) ar >> kind;
    ar >> file;
    SetMainMaterial(obj, file, kind);
    if (kind == 0) ResolveWorkRelativePath(file);
}
}  // namespace

IMPLEMENT_SERIAL(CZVDImage, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDImage::CZVDImage()
{
    Name = "图象";
    SetEventWords(*this, 0x6007C3F, 1);
    EnterEffectParam.Speed = 1;
    ExitEffectParam.MainType = 1;
    ExitEffectParam.Speed = 1;
}

void CZVDImage::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ReadMainFile(ar, *this, MaterialType, ImageFile);
    ar >> ImageReserved1 >> Transparent >> ImageReserved2 >> CutPoint.x >> CutPoint.y >> ImageReserved3 >> EnterEffect;
    ReadRaw(ar, EnterEffectParam);
    ReadRaw(ar, EnterEffectText);
    ar >> ExitEffect;
    ReadRaw(ar, ExitEffectParam);
    ReadRaw(ar, ExitEffectText);
}

BOOL CZVDImage::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginSave(*this, pNode, "Zaventa.Image", "{D627020A-A8C7-11D6-85D4-00AA006CBFCC}", ar)) return FALSE;
    ar.WriteInt("Transparent", Transparent);
    ar.SerializeElement("CutPoint", &CutPoint, SerializePoint<CXMLArchive>);
    ar.WriteInt("EnterEffect", EnterEffect);
    ar.SerializeElement("EnterEffectParam", &EnterEffectParam, SerializeTransition<CXMLArchive>);
    ar.WriteInt("ExitEffect", ExitEffect);
    ar.SerializeElement("ExitEffectParam", &ExitEffectParam, SerializeTransition<CXMLArchive>);
    return TRUE;
}

IMPLEMENT_SERIAL(CZVDMetaFile, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDMetaFile::CZVDMetaFile()
{
    Name = "WMF图象";
    SetEventWords(*this, 0x6007C3F, 1);
}

void CZVDMetaFile::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ReadMainFile(ar, *this, MaterialType, FileName);
}

BOOL CZVDMetaFile::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    return BeginSave(*this, pNode, "Zaventa.MetaFile", "{D627020C-A8C7-11D6-85D4-00AA006CBFCC}", ar);
}

// Animations

IMPLEMENT_SERIAL(CZVDCarton, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDCarton::CZVDCarton()
{
    Name = "帧动画";
    SetEventWords(*this, 0x6007C3F, 1);
}

void CZVDCarton::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> TotalFrame >> Speed >> LoopCount >> SizeType >> FrameSourceKind >> Transparent >> AutoRun >>
        CartonReservedText;
    DWORD_PTR count = ar.ReadCount();
    ar.CheckCount(count, 1);
    Frames.RemoveAll();
    for (DWORD_PTR i = 0; i < count; ++i) {
        CString frame;
        ar >> frame;
        Frames.Add(frame);
    }
    // A frame count past the stored frames keeps the frames there are.
    if (TotalFrame > count) TotalFrame = static_cast<UINT>(count);
    if (FrameSourceKind == 0) {
        for (UINT i = 0; i < TotalFrame; ++i) ResolveWorkRelativePath(Frames[i]);
    }
    ar >> DefaultFrame >> CartonReserved1 >> Clipped;
    if (Version <= 258 && TotalFrame > 0) {
        OldMaterialRefs.clear();
        for (UINT i = 0; i < TotalFrame; ++i) OldMaterialRefs.push_back({Frames[i], FrameSourceKind});
        for (const tagOldMaterialRef& ref : OldMaterialRefs) {
            CString newRef;
            MakeMaterialReference(ref.Path, ref.SourceKind, newRef);
            MaterialSource.Add(newRef);
        }
        DefaultMtNum = static_cast<int>(DefaultFrame + 1);
    }
}

BOOL CZVDCarton::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginSave(*this, pNode, "Zaventa.Carton", "{D6270205-A8C7-11D6-85D4-00AA006CBFCC}", ar)) return FALSE;
    ar.WriteInt("AutoRun", AutoRun);
    ar.WriteInt("Transparent", Transparent);
    ar.WriteInt("Clipped", Clipped);
    // Milliseconds per frame, under the key the player reads; no rate plays at 10 a second.
    ar.WriteUInt("Speed", Speed ? 1000u / Speed : 100u);
    ar.WriteUInt("DefaultFrame", DefaultFrame);
    ar.WriteUInt("LoopCount", LoopCount);
    ar.WriteUInt("SizeType", SizeType);
    ar.WriteUInt("TotalFrame", TotalFrame);
    return TRUE;
}

CZVDAnimationFile::CZVDAnimationFile(const char* name, const char* stamp, const char* clsid)
    : m_stamp(stamp), m_clsid(clsid)
{
    Name = name;
    SetEventWords(*this, 0x6007C3F, 1);
}

void CZVDAnimationFile::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> Loop;
    ReadMainFile(ar, *this, MaterialType, FileName);
    ar >> SizeStyle;
}

BOOL CZVDAnimationFile::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginSave(*this, pNode, m_stamp, m_clsid, ar)) return FALSE;
    ar.WriteUInt("Loop", Loop);
    ar.WriteUInt("SizeStyle", SizeStyle);
    return TRUE;
}

IMPLEMENT_SERIAL(CZVDFlic, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDFlic::CZVDFlic() : CZVDAnimationFile("Flic动画", "Zaventa.Flic", "{D6270208-A8C7-11D6-85D4-00AA006CBFCC}") {}

IMPLEMENT_SERIAL(CZVDGif, CZVDObjData, VERSIONABLE_SCHEMA | 259)

// The player's class id of the GIF animation.
CZVDGif::CZVDGif() : CZVDAnimationFile("Gif动画", "Zaventa.Gif", "{D6270209-A8C7-11D6-85D4-00AA006CBFCC}") {}

}  // namespace conv
