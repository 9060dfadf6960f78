// The converter's object classes of texts, buttons, controls, pictures and animations:
// each reads its fields from an old page stream after the common header and writes its
// keys into the object's "ZaventaObj" element after the header.
#pragma once

#include <vector>

#include "converter/ZVDObjData.h"
#include "platform/gdi/font.h"
#include "platform/win/charformat.h"

namespace conv {

// The run-time classes of the object classes, so that the page reader finds them by name.
std::vector<CRuntimeClass*> ObjectClasses();

// DECLARE_SERIAL lets CArchive create the object from the class name in the stream. It does so
// through the constructor without arguments, so that constructor has to stay and has to leave
// every field usable before Serialize runs.
class CZVDLabel : public CZVDObjData {
    DECLARE_SERIAL(CZVDLabel)
public:
    CZVDLabel();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    CString Text;
    // Has no initial value here, unlike the numbers below, so the starting font is up to the
    // constructor.
    LOGFONT LogFont;
    COLORREF TextColor = 0;
    // A COLORREF keeps red in the lowest byte, then green, then blue: 0x0000FF is pure red, and
    // 0xFFFFFF is white in either byte order.
    COLORREF TextBkColor = 0xFFFFFF;
    DWORD TextureSourceKind = 0;
    CString TextureName;
    UINT DrawMode = 0;
    int BackMode = 1;
    UINT Align = 0;
    UINT Format = 32;
    COLORREF HighLightColor = 0xFFFFFF;
    int EnterEffect = 0;
    int ExitEffect = 0;
    tagEffectParam EnterEffectParam;  // the old label stores only the three numbers
    tagEffectParam ExitEffectParam;
};

class CZVD3DText : public CZVDObjData {
    DECLARE_SERIAL(CZVD3DText)
public:
    CZVD3DText();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    UINT TextMode = 1;
    LOGFONT LogFont;
    CString Text;
    float Extent = 0.2f;
    float InitPosition[4] = {-1.5f, 0, -1.5f, 1};
    // Empty braces set all elements of the array to zero, so the object never starts with random
    // floats.
    float DeltaPosition[4] = {};
    float InitScale[3] = {1, 1, 1};
    float DeltaScale[3] = {};
    float InitRotation[3] = {};
    float DeltaRotation[3] = {};
    int Transparent = 1;
    float BGColor[4] = {1, 1, 1, 1};
    DWORD TextureSourceKind = 0;
    CString TextureName;
    int AniTexture = 0;
    float InitMatEmission[4] = {0, 0, 0, 1};
    float DeltaMatEmission[4] = {};
    float MatShininess = 80.0f;
    // Colour parts run from 0 to 1 here, not from 0 to 255 as in a COLORREF. These are 60, 179 and
    // 113 divided by 255, for example 60 / 255 = 0.235294.
    float Light0InitColor[4] = {0.235294f, 0.701961f, 0.443137f, 0};
    float ExtraVector1[4] = {};
    float ExtraVector2[4] = {0, 0, 1, 0};
    float Light0DeltaPosition[4] = {};
    int EnableLight1 = 0;
    float Light1InitColor[4] = {};
    float Light1DeltaColor[4] = {};
    float ExtraFloat = 180.0f;
    float ExtraVector3[4] = {0, 0, 1, 1};
    float ExtraVector4[4] = {};
    float Light1InitDirection[4] = {0, 0, -1, 0};
    float Light1DeltaDirection[4] = {};
    float Ambient[4] = {0.6f, 0.988235f, 0.6f, 1};
};

class CZVDButton : public CZVDObjData {
    DECLARE_SERIAL(CZVDButton)
public:
    CZVDButton();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    CString Text;
    LOGFONT LogFont;
    COLORREF TextColor = 0;
    DWORD TextureSourceKind = 0;
    CString TextureName;
};

// The check and radio buttons: one layout, one key set.
class CZVDButtonChoice : public CZVDObjData {
public:
    // Serves both button kinds, so a change here reaches check and radio buttons alike; what
    // differs between them comes in through the constructor.
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    CString Text;
    CHARFORMAT2 CharFormat;
    COLORREF TextColor = 0;
    DWORD TextureSourceKind = 0;
    CString TextureName;
    UINT Group = 0;
    UINT Value = 0;
    UINT Style = 0;
    int Checked = 0;
    CString ExtraText1;
    CString ExtraText2;

protected:
    // Protected, and the class has no DECLARE_SERIAL, so a stream can't name it and only a derived
    // class can be built. Each derived class passes its own strings and says whether its layout
    // depends on the version.
    CZVDButtonChoice(const char* text, const char* stamp, const char* clsid, bool versioned);

private:
    // Only the pointer is held, so the text must outlive the object. String literals do; the
    // buffer of a temporary CString would not.
    const char* m_stamp;
    const char* m_clsid;
    bool m_versioned;  // the extra fields are read from version 3 on only
};

// Adds no fields or overrides, only a run-time class of its own, because the stream tells the two
// kinds of button apart by class name. Shared fields belong in the base.
class CZVDButtonCheck : public CZVDButtonChoice {
    DECLARE_SERIAL(CZVDButtonCheck)
public:
    CZVDButtonCheck();
};

class CZVDButtonRadio : public CZVDButtonChoice {
    DECLARE_SERIAL(CZVDButtonRadio)
public:
    CZVDButtonRadio();
};

class CZVDEdit : public CZVDObjData {
    DECLARE_SERIAL(CZVDEdit)
public:
    CZVDEdit();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    CString Text;
    CHARFORMAT2 CharFormat;
    UINT Style = 0;
    int Transparent = 1;
    int RuntimeEditable = 0;
};

class CZVDRTFEdit : public CZVDObjData {
    DECLARE_SERIAL(CZVDRTFEdit)
public:
    CZVDRTFEdit();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;
    // Stores the document as a text item of the library and points the object at it.
    BOOL SaveEmbeddedMaterial(CMaterialBase* pBase) override;

    COLORREF BackColor = 0xFFFFFF;
    UINT Style = 0;
    int Transparent = 1;
    int RuntimeEditable = 0;
    DWORD TextSize = 0;
    // Held as bytes and not as a CString, so a zero byte doesn't end the document and no character
    // conversion changes it.
    std::vector<BYTE> TextData;
    int AutoHeight = 0;
    int ExtraFlag = 1;
    int Scroll = 0;
    int ScrollAtEnter = 1;
    int LoopScroll = 0;
    DWORD ScrollTime = 0;
};

class CZVDScrollBar : public CZVDObjData {
    DECLARE_SERIAL(CZVDScrollBar)
public:
    CZVDScrollBar();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    // Has the layout of the Windows SCROLLINFO structure: seven fields of four bytes give the 28
    // in cbSize, and the mask 23 is SIF_ALL, 1 + 2 + 4 + 16 for range, page, position and track
    // position. An added or widened field would make cbSize wrong.
    struct BarInfoRecord {
        UINT cbSize = 28;
        UINT fMask = 23;
        int nMin = 0;
        int nMax = 100;
        // In a Windows scroll bar the page shortens the reachable range: with nMax 100 and a page
        // of 10 the last position is 100 - 10 + 1 = 91.
        UINT nPage = 10;
        int nPos = 0;
        int nTrackPos = 0;
    } BarInfo;
    int Style = 0;
    int Delta = 1;
    int Type = 0;
};

class CZVDTimer : public CZVDObjData {
    DECLARE_SERIAL(CZVDTimer)
public:
    CZVDTimer();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    UINT TriggerTime = 0;
    UINT Type = 0;
};

class CZVDImage : public CZVDObjData {
    DECLARE_SERIAL(CZVDImage)
public:
    CZVDImage();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    CString ImageFile;
    int MaterialType = 0;
    int ImageReserved1 = 0;
    int Transparent = 0;
    int ImageReserved2 = 1;
    POINT CutPoint = {0, 0};
    int ImageReserved3 = 0;
    int EnterEffect = 0;
    int ExitEffect = 0;
    tagEffectParam EnterEffectParam;
    // A fixed block of 100 bytes, zeroed at the start and so an empty string. Text that ends in a
    // zero has 99 bytes left.
    char EnterEffectText[100] = {};
    tagEffectParam ExitEffectParam;
    char ExitEffectText[100] = {};
};

class CZVDMetaFile : public CZVDObjData {
    DECLARE_SERIAL(CZVDMetaFile)
public:
    CZVDMetaFile();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    int MaterialType = 0;
    CString FileName;
};

class CZVDCarton : public CZVDObjData {
    DECLARE_SERIAL(CZVDCarton)
public:
    CZVDCarton();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    UINT TotalFrame = 0;
    // At 10 each frame lasts 1000 / 10 = 100 ms. A BYTE holds 0 to 255, so a division by it needs
    // a check for zero first.
    BYTE Speed = 10;  // frames per second
    UINT LoopCount = 0;
    int FrameSourceKind = 0;
    // Nothing in the declaration ties the length of this list to TotalFrame, so code that walks it
    // should go by the size of the array.
    CStringArray Frames;
    CString CartonReservedText;
    UINT SizeType = 0;
    int Transparent = 0;
    int AutoRun = 1;
    UINT DefaultFrame = 0;
    int CartonReserved1 = 0;
    int Clipped = 0;
};

// The FLIC and GIF animations: one file each, the same fields.
class CZVDAnimationFile : public CZVDObjData {
public:
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    UINT Loop = 0;
    int MaterialType = 0;
    CString FileName;
    UINT SizeStyle = 0;

protected:
    // Takes what sets the two formats apart, so that reading and saving can be written once. The
    // stamp and class id are kept as pointers and must stay valid as long as the object.
    CZVDAnimationFile(const char* name, const char* stamp, const char* clsid);

private:
    const char* m_stamp;
    const char* m_clsid;
};

class CZVDFlic : public CZVDAnimationFile {
    DECLARE_SERIAL(CZVDFlic)
public:
    CZVDFlic();
};

// A separate class only so that the stream's class name finds it; its fields and both overrides
// come from the base.
class CZVDGif : public CZVDAnimationFile {
    DECLARE_SERIAL(CZVDGif)
public:
    CZVDGif();
};

}  // namespace conv
