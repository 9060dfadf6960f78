// The small records of the work file and their element callbacks: each callback
// exchanges one record with the element its archive is positioned on, in both
// directions, in one fixed key order (the order of the keys in the file). The callbacks
// serve both revisions of the archive; the archive they are handed to picks the revision.
#pragma once

#include <type_traits>
#include <utility>

#include "docmodel/OnDemand.h"
#include "docmodel/XMLArchive.h"
#include "platform/gdi/font.h"
#include "platform/mfc/CString.h"
#include "platform/win/charformat.h"

// The stored parameters of an enter or exit transition. The older revision reads the name
// as part of a fixed 268-byte block; the newer keeps it as a string, only when it is not
// empty (most are).
template <class Number, class Name = COnDemandString>
struct TEffectParam {
    Name EffectName{};  // not part of the file
    Number MainType = 0;
    Number SubType = 0;
    Number Speed = 0;
};
typedef TEffectParam<UINT> tagEffectParam;

// One event script.
struct tagScriptInfo {
    CString Script;
    CString Description;
    CString VisualControl;
};

// One variable assignment: a variable name and the expression assigned to it.
struct tagVariableInfo {
    CString Name;
    CString Description;
    CString Express;
};

struct tagKeyEventInfo {
    UINT VisualKey = 0;  // virtual key code
    int Enable = 0;
    int Defined = 0;
    CString Description;
    tagScriptInfo Action;
};

// A condition trigger: VariableAction's expression is the condition, ScriptAction runs.
struct tagCustomEventInfo {
    ULONG Enable = 0;  // low 16 bits: armed; 0x10000: stays armed after firing
    int DefineAction = 0;
    int DefineEvent = 0;
    tagVariableInfo VariableAction;
    tagScriptInfo ScriptAction;
};

// One entry of a work's page list.
struct tagTreeNodeInfo {
    CString SceneName;
    int Level = 0;  // depth in the list, 0 at the top
};

// Where the callbacks of the archive's revision differ: the older revision's report TRUE
// once the record is exchanged, keep a rectangle as loaded, and its transition record
// holds int numbers.
template <class Archive>
struct XMLCallbackRevision {
    static constexpr bool kOlder = Archive::kRevision == XMLRevision::Older;
    typedef typename Archive::CallbackResult Result;
    typedef std::conditional_t<kOlder, TEffectParam<int, char[256]>, TEffectParam<UINT>> EffectParam;
    static constexpr bool kNormalisesRect = !kOlder;

    static Result Exchanged() { return static_cast<Result>(TRUE); }
};

template <class Archive>
using XMLCallbackResult = typename XMLCallbackRevision<Archive>::Result;

namespace xmlrecords {

// Copies a face name into a 32-byte field: at most 31 bytes, never half a double-byte
// character, zero-filled.
void CopyFaceName(char (&field)[LF_FACESIZE], const CString& face);
CString FaceText(const char (&field)[LF_FACESIZE]);

// Exchanges keys in the archive's direction: reads each one when it is loading, else
// writes it, so a record's keys are listed once. A number goes through a value of the
// operation's own type: a member of another width takes its low bits, and a missing key
// leaves the member as it was.
template <class Archive>
class Keys {
public:
    explicit Keys(Archive& ar) : ar_(ar), loading_(ar.IsLoading() != FALSE) {}

    bool Loading() const { return loading_; }

    void String(const char* key, CString& value)
    {
        if (loading_)
            ar_.ReadString(key, value);
        else
            ar_.WriteString(key, value);
    }

    // A face name field; a missing key gives an empty name.
    void Face(const char* key, char (&field)[LF_FACESIZE])
    {
        CString face;
        if (!loading_) face = FaceText(field);
        String(key, face);
        if (loading_) CopyFaceName(field, face);
    }

    template <class T>
    void Int(const char* key, T& member, BOOL attribute = FALSE)
    {
        Number(&XMLArchiveBase::ReadInt, &XMLArchiveBase::WriteInt, key, member, attribute);
    }
    template <class T>
    void UInt(const char* key, T& member, BOOL attribute = FALSE)
    {
        Number(&XMLArchiveBase::ReadUInt, &XMLArchiveBase::WriteUInt, key, member, attribute);
    }
    template <class T>
    void ULong(const char* key, T& member, BOOL attribute = FALSE)
    {
        Number(&XMLArchiveBase::ReadULong, &XMLArchiveBase::WriteULong, key, member, attribute);
    }

private:
    template <class V, class T>
    void Number(IXMLDOMElementPtr (XMLArchiveBase::*read)(const CString&, V&, BOOL),
                IXMLDOMElementPtr (XMLArchiveBase::*write)(const CString&, V, BOOL), const char* key, T& member,
                BOOL attribute)
    {
        V value = static_cast<V>(member);
        if (!loading_) {
            (ar_.*write)(key, value, attribute);
            return;
        }
        (ar_.*read)(key, value, attribute);
        member = static_cast<T>(value);
    }

    Archive& ar_;
    const bool loading_;
};

}  // namespace xmlrecords

// tagEffectParam: "MainType", "SubType", "Speed".
template <class Archive>
XMLCallbackResult<Archive> SerializeTransition(Archive& ar, IXMLDOMElement*, void* data)
{
    auto& p = *static_cast<typename XMLCallbackRevision<Archive>::EffectParam*>(data);
    xmlrecords::Keys<Archive> k(ar);
    k.UInt("MainType", p.MainType);
    k.UInt("SubType", p.SubType);
    k.UInt("Speed", p.Speed);
    return XMLCallbackRevision<Archive>::Exchanged();
}

// tagScriptInfo: "Description", "Script", "VisualControl".
template <class Archive>
XMLCallbackResult<Archive> SerializeScript(Archive& ar, IXMLDOMElement*, void* data)
{
    tagScriptInfo& p = *static_cast<tagScriptInfo*>(data);
    xmlrecords::Keys<Archive> k(ar);
    k.String("Description", p.Description);
    k.String("Script", p.Script);
    k.String("VisualControl", p.VisualControl);
    return XMLCallbackRevision<Archive>::Exchanged();
}

// tagVariableInfo: "Name", "Express", "Description".
template <class Archive>
XMLCallbackResult<Archive> SerializeVariable(Archive& ar, IXMLDOMElement*, void* data)
{
    tagVariableInfo& p = *static_cast<tagVariableInfo*>(data);
    xmlrecords::Keys<Archive> k(ar);
    k.String("Name", p.Name);
    k.String("Express", p.Express);
    k.String("Description", p.Description);
    return XMLCallbackRevision<Archive>::Exchanged();
}

// tagKeyEventInfo: "VisualKey", "Defined", "Enable", "Description", then "Action".
template <class Archive>
XMLCallbackResult<Archive> SerializeKeyEvent(Archive& ar, IXMLDOMElement*, void* data)
{
    tagKeyEventInfo& p = *static_cast<tagKeyEventInfo*>(data);
    xmlrecords::Keys<Archive> k(ar);
    k.UInt("VisualKey", p.VisualKey);
    k.Int("Defined", p.Defined);
    k.Int("Enable", p.Enable);
    k.String("Description", p.Description);
    ar.SerializeElement("Action", &p.Action, SerializeScript<Archive>);
    return XMLCallbackRevision<Archive>::Exchanged();
}

// tagCustomEventInfo: "Enable", "DefineEvent", "DefineAction", then both actions in one
// "Action" element (which therefore holds one "Description", the variable's).
template <class Archive>
XMLCallbackResult<Archive> SerializeCustomEvent(Archive& ar, IXMLDOMElement*, void* data)
{
    tagCustomEventInfo& p = *static_cast<tagCustomEventInfo*>(data);
    xmlrecords::Keys<Archive> k(ar);
    k.ULong("Enable", p.Enable);
    k.Int("DefineEvent", p.DefineEvent);
    k.Int("DefineAction", p.DefineAction);
    // Not in append mode: the second exchange finds the element the first one made, so
    // one "Action" holds both records and one "Description" (the variable's, written last).
    ar.SerializeElement("Action", &p.ScriptAction, SerializeScript<Archive>);
    ar.SerializeElement("Action", &p.VariableAction, SerializeVariable<Archive>);
    return XMLCallbackRevision<Archive>::Exchanged();
}

// RECT as the attributes "Top", "Left", "Right", "Bottom"; normalised on loading by the
// current revision.
template <class Archive>
XMLCallbackResult<Archive> SerializeRect(Archive& ar, IXMLDOMElement*, void* data)
{
    RECT& p = *static_cast<RECT*>(data);
    xmlrecords::Keys<Archive> k(ar);
    k.Int("Top", p.top, TRUE);
    k.Int("Left", p.left, TRUE);
    k.Int("Right", p.right, TRUE);
    k.Int("Bottom", p.bottom, TRUE);
    if constexpr (XMLCallbackRevision<Archive>::kNormalisesRect) {
        if (k.Loading() && p.left > p.right) std::swap(p.left, p.right);
        if (k.Loading() && p.top > p.bottom) std::swap(p.top, p.bottom);
    }
    return XMLCallbackRevision<Archive>::Exchanged();
}

// POINT as the attributes "X", "Y".
template <class Archive>
XMLCallbackResult<Archive> SerializePoint(Archive& ar, IXMLDOMElement*, void* data)
{
    POINT& p = *static_cast<POINT*>(data);
    xmlrecords::Keys<Archive> k(ar);
    k.Int("X", p.x, TRUE);
    k.Int("Y", p.y, TRUE);
    return XMLCallbackRevision<Archive>::Exchanged();
}

// SIZE as the attributes "Cx", "Cy".
template <class Archive>
XMLCallbackResult<Archive> SerializeSize(Archive& ar, IXMLDOMElement*, void* data)
{
    SIZE& p = *static_cast<SIZE*>(data);
    xmlrecords::Keys<Archive> k(ar);
    k.Int("Cx", p.cx, TRUE);
    k.Int("Cy", p.cy, TRUE);
    return XMLCallbackRevision<Archive>::Exchanged();
}

// LOGFONT as child elements, "lfFaceName" first.
template <class Archive>
XMLCallbackResult<Archive> SerializeLogFont(Archive& ar, IXMLDOMElement*, void* data)
{
    LOGFONT& p = *static_cast<LOGFONT*>(data);
    xmlrecords::Keys<Archive> k(ar);
    k.Face("lfFaceName", p.lfFaceName);
    k.Int("lfCharSet", p.lfCharSet);
    k.Int("lfWeight", p.lfWeight);
    k.Int("lfHeight", p.lfHeight);
    k.Int("lfWidth", p.lfWidth);
    k.Int("lfClipPrecision", p.lfClipPrecision);
    k.Int("lfEscapement", p.lfEscapement);
    k.Int("lfItalic", p.lfItalic);
    k.Int("lfOrientation", p.lfOrientation);
    k.Int("lfOutPrecision", p.lfOutPrecision);
    k.Int("lfPitchAndFamily", p.lfPitchAndFamily);
    k.Int("lfQuality", p.lfQuality);
    k.Int("lfStrikeOut", p.lfStrikeOut);
    k.Int("lfUnderline", p.lfUnderline);
    return XMLCallbackRevision<Archive>::Exchanged();
}

// A COLORREF with alpha in the top byte as the attributes "Red", "Green", "Blue", "Alpha".
template <class Archive>
XMLCallbackResult<Archive> SerializeColor(Archive& ar, IXMLDOMElement*, void* data)
{
    COLORREF& p = *static_cast<COLORREF*>(data);
    if (ar.IsLoading()) {
        // A missing channel counts as 0.
        ULONG red = 0, green = 0, blue = 0, alpha = 0;
        ar.ReadULong("Red", red, TRUE);
        ar.ReadULong("Green", green, TRUE);
        ar.ReadULong("Blue", blue, TRUE);
        ar.ReadULong("Alpha", alpha, TRUE);
        p = (alpha & 0xFF) << 24 | (blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF);
    } else {
        ar.WriteULong("Red", p & 0xFF, TRUE);
        ar.WriteULong("Green", p >> 8 & 0xFF, TRUE);
        ar.WriteULong("Blue", p >> 16 & 0xFF, TRUE);
        ar.WriteULong("Alpha", p >> 24 & 0xFF, TRUE);
    }
    return XMLCallbackRevision<Archive>::Exchanged();
}

// CHARFORMAT2 (ANSI) as child elements, "szFaceName" first; the colours as elements. The
// last byte of the structure is not exchanged.
template <class Archive>
XMLCallbackResult<Archive> SerializeCharFormat(Archive& ar, IXMLDOMElement*, void* data)
{
    CHARFORMAT2& p = *static_cast<CHARFORMAT2*>(data);
    xmlrecords::Keys<Archive> k(ar);
    k.Face("szFaceName", p.szFaceName);
    k.UInt("cbSize", p.cbSize);
    k.ULong("dwMask", p.dwMask);
    k.ULong("dwEffects", p.dwEffects);
    k.Int("yHeight", p.yHeight);
    k.Int("yOffset", p.yOffset);
    ar.SerializeElement("crTextColor", &p.crTextColor, SerializeColor<Archive>);
    k.Int("bCharSet", p.bCharSet);
    k.Int("bPitchAndFamily", p.bPitchAndFamily);
    k.Int("wWeight", p.wWeight);
    k.Int("sSpacing", p.sSpacing);
    ar.SerializeElement("crBackColor", &p.crBackColor, SerializeColor<Archive>);
    k.ULong("lcid", p.lcid);
    k.ULong("dwReserved", p.dwReserved);
    k.Int("sStyle", p.sStyle);
    k.Int("wKerning", p.wKerning);
    k.Int("bUnderlineType", p.bUnderlineType);
    k.Int("bAnimation", p.bAnimation);
    k.Int("bRevAuthor", p.bRevAuthor);
    return XMLCallbackRevision<Archive>::Exchanged();
}
