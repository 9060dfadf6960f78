// The small records of the work file and their element callbacks: each callback
// exchanges one record with the element its archive is positioned on, in both
// directions, in one fixed key order (the order of the keys in the file). The callbacks
// serve both revisions of the archive; the archive they are handed to picks the revision.
#pragma once

#include <type_traits>
#include <utility>

#include "docmodel/XMLArchive.h"
#include "platform/gdi/font.h"
#include "platform/mfc/CString.h"
#include "platform/win/charformat.h"

// The stored parameters of an enter or exit transition.
template <class Number>
struct TEffectParam {
    char EffectName[256] = {};  // not part of the file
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
    typedef TEffectParam<std::conditional_t<kOlder, int, UINT>> EffectParam;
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

// Reads an integer key into a member of another width through a scratch value that
// starts as the member's own, so a missing key leaves the member as it was.
template <class Archive, class T>
void ReadNarrow(Archive& ar, const char* key, T& member)
{
    int scratch = static_cast<int>(member);
    ar.ReadInt(key, scratch);
    member = static_cast<T>(scratch);
}

}  // namespace xmlrecords

// tagEffectParam: "MainType", "SubType", "Speed".
template <class Archive>
XMLCallbackResult<Archive> SerializeTransition(Archive& ar, IXMLDOMElement*, void* data)
{
    auto& p = *static_cast<typename XMLCallbackRevision<Archive>::EffectParam*>(data);
    if (ar.IsLoading()) {
        UINT main = static_cast<UINT>(p.MainType), sub = static_cast<UINT>(p.SubType),
             speed = static_cast<UINT>(p.Speed);
        ar.ReadUInt("MainType", main);
        ar.ReadUInt("SubType", sub);
        ar.ReadUInt("Speed", speed);
        p.MainType = static_cast<decltype(p.MainType)>(main);
        p.SubType = static_cast<decltype(p.SubType)>(sub);
        p.Speed = static_cast<decltype(p.Speed)>(speed);
    } else {
        ar.WriteUInt("MainType", static_cast<UINT>(p.MainType));
        ar.WriteUInt("SubType", static_cast<UINT>(p.SubType));
        ar.WriteUInt("Speed", static_cast<UINT>(p.Speed));
    }
    return XMLCallbackRevision<Archive>::Exchanged();
}

// tagScriptInfo: "Description", "Script", "VisualControl".
template <class Archive>
XMLCallbackResult<Archive> SerializeScript(Archive& ar, IXMLDOMElement*, void* data)
{
    tagScriptInfo& p = *static_cast<tagScriptInfo*>(data);
    if (ar.IsLoading()) {
        ar.ReadString("Description", p.Description);
        ar.ReadString("Script", p.Script);
        ar.ReadString("VisualControl", p.VisualControl);
    } else {
        ar.WriteString("Description", p.Description);
        ar.WriteString("Script", p.Script);
        ar.WriteString("VisualControl", p.VisualControl);
    }
    return XMLCallbackRevision<Archive>::Exchanged();
}

// tagVariableInfo: "Name", "Express", "Description".
template <class Archive>
XMLCallbackResult<Archive> SerializeVariable(Archive& ar, IXMLDOMElement*, void* data)
{
    tagVariableInfo& p = *static_cast<tagVariableInfo*>(data);
    if (ar.IsLoading()) {
        ar.ReadString("Name", p.Name);
        ar.ReadString("Express", p.Express);
        ar.ReadString("Description", p.Description);
    } else {
        ar.WriteString("Name", p.Name);
        ar.WriteString("Express", p.Express);
        ar.WriteString("Description", p.Description);
    }
    return XMLCallbackRevision<Archive>::Exchanged();
}

// tagKeyEventInfo: "VisualKey", "Defined", "Enable", "Description", then "Action".
template <class Archive>
XMLCallbackResult<Archive> SerializeKeyEvent(Archive& ar, IXMLDOMElement*, void* data)
{
    tagKeyEventInfo& p = *static_cast<tagKeyEventInfo*>(data);
    if (ar.IsLoading()) {
        ar.ReadUInt("VisualKey", p.VisualKey);
        ar.ReadInt("Defined", p.Defined);
        ar.ReadInt("Enable", p.Enable);
        ar.ReadString("Description", p.Description);
    } else {
        ar.WriteUInt("VisualKey", p.VisualKey);
        ar.WriteInt("Defined", p.Defined);
        ar.WriteInt("Enable", p.Enable);
        ar.WriteString("Description", p.Description);
    }
    ar.SerializeElement("Action", &p.Action, SerializeScript<Archive>);
    return XMLCallbackRevision<Archive>::Exchanged();
}

// tagCustomEventInfo: "Enable", "DefineEvent", "DefineAction", then both actions in one
// "Action" element (which therefore holds one "Description", the variable's).
template <class Archive>
XMLCallbackResult<Archive> SerializeCustomEvent(Archive& ar, IXMLDOMElement*, void* data)
{
    tagCustomEventInfo& p = *static_cast<tagCustomEventInfo*>(data);
    if (ar.IsLoading()) {
        ar.ReadULong("Enable", p.Enable);
        ar.ReadInt("DefineEvent", p.DefineEvent);
        ar.ReadInt("DefineAction", p.DefineAction);
    } else {
        ar.WriteULong("Enable", p.Enable);
        ar.WriteInt("DefineEvent", p.DefineEvent);
        ar.WriteInt("DefineAction", p.DefineAction);
    }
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
    if (ar.IsLoading()) {
        ar.ReadInt("Top", p.top, TRUE);
        ar.ReadInt("Left", p.left, TRUE);
        ar.ReadInt("Right", p.right, TRUE);
        ar.ReadInt("Bottom", p.bottom, TRUE);
        if constexpr (XMLCallbackRevision<Archive>::kNormalisesRect) {
            if (p.left > p.right) std::swap(p.left, p.right);
            if (p.top > p.bottom) std::swap(p.top, p.bottom);
        }
    } else {
        ar.WriteInt("Top", p.top, TRUE);
        ar.WriteInt("Left", p.left, TRUE);
        ar.WriteInt("Right", p.right, TRUE);
        ar.WriteInt("Bottom", p.bottom, TRUE);
    }
    return XMLCallbackRevision<Archive>::Exchanged();
}

// POINT as the attributes "X", "Y".
template <class Archive>
XMLCallbackResult<Archive> SerializePoint(Archive& ar, IXMLDOMElement*, void* data)
{
    POINT& p = *static_cast<POINT*>(data);
    if (ar.IsLoading()) {
        ar.ReadInt("X", p.x, TRUE);
        ar.ReadInt("Y", p.y, TRUE);
    } else {
        ar.WriteInt("X", p.x, TRUE);
        ar.WriteInt("Y", p.y, TRUE);
    }
    return XMLCallbackRevision<Archive>::Exchanged();
}

// SIZE as the attributes "Cx", "Cy".
template <class Archive>
XMLCallbackResult<Archive> SerializeSize(Archive& ar, IXMLDOMElement*, void* data)
{
    SIZE& p = *static_cast<SIZE*>(data);
    if (ar.IsLoading()) {
        ar.ReadInt("Cx", p.cx, TRUE);
        ar.ReadInt("Cy", p.cy, TRUE);
    } else {
        ar.WriteInt("Cx", p.cx, TRUE);
        ar.WriteInt("Cy", p.cy, TRUE);
    }
    return XMLCallbackRevision<Archive>::Exchanged();
}

// LOGFONT as child elements, "lfFaceName" first.
template <class Archive>
XMLCallbackResult<Archive> SerializeLogFont(Archive& ar, IXMLDOMElement*, void* data)
{
    using xmlrecords::ReadNarrow;
    LOGFONT& p = *static_cast<LOGFONT*>(data);
    if (ar.IsLoading()) {
        CString face;  // a missing key gives an empty face name
        ar.ReadString("lfFaceName", face);
        xmlrecords::CopyFaceName(p.lfFaceName, face);
        ReadNarrow(ar, "lfCharSet", p.lfCharSet);
        ReadNarrow(ar, "lfWeight", p.lfWeight);
        ReadNarrow(ar, "lfHeight", p.lfHeight);
        ReadNarrow(ar, "lfWidth", p.lfWidth);
        ReadNarrow(ar, "lfClipPrecision", p.lfClipPrecision);
        ReadNarrow(ar, "lfEscapement", p.lfEscapement);
        ReadNarrow(ar, "lfItalic", p.lfItalic);
        ReadNarrow(ar, "lfOrientation", p.lfOrientation);
        ReadNarrow(ar, "lfOutPrecision", p.lfOutPrecision);
        ReadNarrow(ar, "lfPitchAndFamily", p.lfPitchAndFamily);
        ReadNarrow(ar, "lfQuality", p.lfQuality);
        ReadNarrow(ar, "lfStrikeOut", p.lfStrikeOut);
        ReadNarrow(ar, "lfUnderline", p.lfUnderline);
    } else {
        ar.WriteString("lfFaceName", xmlrecords::FaceText(p.lfFaceName));
        ar.WriteInt("lfCharSet", p.lfCharSet);
        ar.WriteInt("lfWeight", p.lfWeight);
        ar.WriteInt("lfHeight", p.lfHeight);
        ar.WriteInt("lfWidth", p.lfWidth);
        ar.WriteInt("lfClipPrecision", p.lfClipPrecision);
        ar.WriteInt("lfEscapement", p.lfEscapement);
        ar.WriteInt("lfItalic", p.lfItalic);
        ar.WriteInt("lfOrientation", p.lfOrientation);
        ar.WriteInt("lfOutPrecision", p.lfOutPrecision);
        ar.WriteInt("lfPitchAndFamily", p.lfPitchAndFamily);
        ar.WriteInt("lfQuality", p.lfQuality);
        ar.WriteInt("lfStrikeOut", p.lfStrikeOut);
        ar.WriteInt("lfUnderline", p.lfUnderline);
    }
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
    using xmlrecords::ReadNarrow;
    CHARFORMAT2& p = *static_cast<CHARFORMAT2*>(data);
    if (ar.IsLoading()) {
        CString face;
        ar.ReadString("szFaceName", face);
        xmlrecords::CopyFaceName(p.szFaceName, face);
        ar.ReadUInt("cbSize", p.cbSize);
        ar.ReadULong("dwMask", p.dwMask);
        ar.ReadULong("dwEffects", p.dwEffects);
        ar.ReadInt("yHeight", p.yHeight);
        ar.ReadInt("yOffset", p.yOffset);
        ar.SerializeElement("crTextColor", &p.crTextColor, SerializeColor<Archive>);
        ReadNarrow(ar, "bCharSet", p.bCharSet);
        ReadNarrow(ar, "bPitchAndFamily", p.bPitchAndFamily);
        ReadNarrow(ar, "wWeight", p.wWeight);
        ReadNarrow(ar, "sSpacing", p.sSpacing);
        ar.SerializeElement("crBackColor", &p.crBackColor, SerializeColor<Archive>);
        ar.ReadULong("lcid", p.lcid);
        ar.ReadULong("dwReserved", p.dwReserved);
        ReadNarrow(ar, "sStyle", p.sStyle);
        ReadNarrow(ar, "wKerning", p.wKerning);
        ReadNarrow(ar, "bUnderlineType", p.bUnderlineType);
        ReadNarrow(ar, "bAnimation", p.bAnimation);
        ReadNarrow(ar, "bRevAuthor", p.bRevAuthor);
    } else {
        ar.WriteString("szFaceName", xmlrecords::FaceText(p.szFaceName));
        ar.WriteUInt("cbSize", p.cbSize);
        ar.WriteULong("dwMask", p.dwMask);
        ar.WriteULong("dwEffects", p.dwEffects);
        ar.WriteInt("yHeight", p.yHeight);
        ar.WriteInt("yOffset", p.yOffset);
        ar.SerializeElement("crTextColor", &p.crTextColor, SerializeColor<Archive>);
        ar.WriteInt("bCharSet", p.bCharSet);
        ar.WriteInt("bPitchAndFamily", p.bPitchAndFamily);
        ar.WriteInt("wWeight", p.wWeight);
        ar.WriteInt("sSpacing", p.sSpacing);
        ar.SerializeElement("crBackColor", &p.crBackColor, SerializeColor<Archive>);
        ar.WriteULong("lcid", p.lcid);
        ar.WriteULong("dwReserved", p.dwReserved);
        ar.WriteInt("sStyle", p.sStyle);
        ar.WriteInt("wKerning", p.wKerning);
        ar.WriteInt("bUnderlineType", p.bUnderlineType);
        ar.WriteInt("bAnimation", p.bAnimation);
        ar.WriteInt("bRevAuthor", p.bRevAuthor);
    }
    return XMLCallbackRevision<Archive>::Exchanged();
}
