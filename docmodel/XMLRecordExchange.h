// The key orders of the small records, for any revision of the archive: the player's
// element callbacks and the converter's older ones exchange their records through these.
#pragma once

#include <cstring>
#include <utility>

#include "platform/gdi/font.h"
#include "platform/mfc/CString.h"
#include "platform/text/codepage.h"
#include "platform/win/charformat.h"

namespace xmlrecords {

// Copies a face name into a 32-byte field: at most 31 bytes, never half a double-byte
// character, zero-filled.
inline void CopyFaceName(char (&field)[LF_FACESIZE], const CString& face)
{
    // The name is measured in whole characters before anything is copied, so n stops on a
    // character boundary. With 30 single-byte characters followed by a double-byte one, n is 30
    // and 30 + 2 exceeds 31, so the last character is dropped whole and 30 bytes are copied.
    const std::string& s = face.str();
    size_t n = 0;
    while (n < s.size()) {
        size_t len = text::CharLength(s.data(), n, s.size());
        if (n + len > LF_FACESIZE - 1) break;
        n += len;
    }
    // Clearing comes before the copy: n is at most 31, so at least one zero ends the name, and no
    // tail of a longer earlier name stays in the field.
    std::memset(field, 0, LF_FACESIZE);
    std::memcpy(field, s.data(), n);
}

// The reverse of CopyFaceName. The scan is bounded by the field size, so a field filled to its
// last byte with no zero gives a 32-byte text instead of a read past its end.
inline CString FaceText(const char (&field)[LF_FACESIZE])
{
    size_t n = 0;
    while (n < LF_FACESIZE && field[n]) ++n;
    return CString(field, static_cast<int>(n));
}

// Reads an integer key into a member of another width through a scratch value that
// starts as the member's own, so a missing key leaves the member as it was.
template <class Archive, class T>
void ReadNarrow(Archive& ar, const char* key, T& member)
{
    int scratch = static_cast<int>(member);
    ar.ReadInt(key, scratch);
    // The cast keeps only what fits the member: 300 read for an unsigned one-byte member becomes
    // 44. A negative number survives in a signed member wide enough for it.
    member = static_cast<T>(scratch);
}

template <class Archive, class Effect>
void Transition(Archive& ar, Effect& p)
{
    if (ar.IsLoading()) {
        // The reader fills a UINT by reference, which members of another type could not bind to.
        // Starting from the present values means that a key which sets nothing leaves its member
        // unchanged.
        UINT main = static_cast<UINT>(p.MainType), sub = static_cast<UINT>(p.SubType),
             speed = static_cast<UINT>(p.Speed);
        ar.ReadUInt("MainType", main);
        ar.ReadUInt("SubType", sub);
        ar.ReadUInt("Speed", speed);
        // decltype takes the type from the record itself, so the same code serves enumerations and
        // integers of any width.
        p.MainType = static_cast<decltype(p.MainType)>(main);
        p.SubType = static_cast<decltype(p.SubType)>(sub);
        p.Speed = static_cast<decltype(p.Speed)>(speed);
    } else {
        ar.WriteUInt("MainType", static_cast<UINT>(p.MainType));
        ar.WriteUInt("SubType", static_cast<UINT>(p.SubType));
        ar.WriteUInt("Speed", static_cast<UINT>(p.Speed));
    }
}

template <class Archive, class Script>
void ScriptKeys(Archive& ar, Script& p)
{
    if (ar.IsLoading()) {
        ar.ReadString("Description", p.Description);
        ar.ReadString("Script", p.Script);
        ar.ReadString("VisualControl", p.VisualControl);
    } else {
        // For an archive that appends a child per new key, the order of these calls is the order
        // of the elements in the document.
        ar.WriteString("Description", p.Description);
        ar.WriteString("Script", p.Script);
        ar.WriteString("VisualControl", p.VisualControl);
    }
}

// "Description" is also a key of ScriptKeys, so two such records put into one element share that
// text, which is what CustomEventKeys has to reckon with.
template <class Archive, class Variable>
void VariableKeys(Archive& ar, Variable& p)
{
    if (ar.IsLoading()) {
        ar.ReadString("Name", p.Name);
        ar.ReadString("Express", p.Express);
        ar.ReadString("Description", p.Description);
    } else {
        ar.WriteString("Name", p.Name);
        ar.WriteString("Express", p.Express);
        ar.WriteString("Description", p.Description);
    }
}

template <class Archive, class KeyEvent, class Callback>
void KeyEventKeys(Archive& ar, KeyEvent& p, Callback serializeScript)
{
    if (ar.IsLoading()) {
        // These members go to the reader directly, without a scratch value, so each must have a
        // type the reader can bind to; a narrower one would need ReadNarrow.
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
    // SerializeElement works in both directions, so it stands outside the branch and the nested
    // script follows the event's own keys. The callback is a parameter because each archive
    // revision brings its own.
    ar.SerializeElement("Action", &p.Action, serializeScript);
}

template <class Archive, class CustomEvent, class ScriptCallback, class VariableCallback>
void CustomEventKeys(Archive& ar, CustomEvent& p, ScriptCallback serializeScript, VariableCallback serializeVariable)
{
    if (ar.IsLoading()) {
        // Enable is exchanged as an unsigned long here, whereas the key event's Enable is an int,
        // so the two calls are not interchangeable.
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
    ar.SerializeElement("Action", &p.ScriptAction, serializeScript);
    // When loading, this opens the same "Action" element again, so a "Description" read by both
    // callbacks gives both records the same text. Swapping the two calls would change whose
    // description survives a save.
    ar.SerializeElement("Action", &p.VariableAction, serializeVariable);
}

template <class Archive>
void RectKeys(Archive& ar, RECT& p, bool normalise)
{
    if (ar.IsLoading()) {
        // TRUE selects attribute mode: the four sides sit on the rectangle's own element instead
        // of in child elements.
        ar.ReadInt("Top", p.top, TRUE);
        ar.ReadInt("Left", p.left, TRUE);
        ar.ReadInt("Right", p.right, TRUE);
        ar.ReadInt("Bottom", p.bottom, TRUE);
        // The swaps wait until all four sides are read, and each axis is handled by itself: left
        // 50 and right 10 become 10 and 50, while top 0 and bottom 20 stay. Saving writes the
        // sides as they are, whatever the flag says.
        if (normalise && p.left > p.right) std::swap(p.left, p.right);
        if (normalise && p.top > p.bottom) std::swap(p.top, p.bottom);
    } else {
        ar.WriteInt("Top", p.top, TRUE);
        ar.WriteInt("Left", p.left, TRUE);
        ar.WriteInt("Right", p.right, TRUE);
        ar.WriteInt("Bottom", p.bottom, TRUE);
    }
}

template <class Archive>
void PointKeys(Archive& ar, POINT& p)
{
    if (ar.IsLoading()) {
        ar.ReadInt("X", p.x, TRUE);
        ar.ReadInt("Y", p.y, TRUE);
    } else {
        ar.WriteInt("X", p.x, TRUE);
        ar.WriteInt("Y", p.y, TRUE);
    }
}

// Extents are exchanged as they stand, with no counterpart to the rectangle's normalise step, so a
// negative Cx or Cy passes through.
template <class Archive>
void SizeKeys(Archive& ar, SIZE& p)
{
    if (ar.IsLoading()) {
        ar.ReadInt("Cx", p.cx, TRUE);
        ar.ReadInt("Cy", p.cy, TRUE);
    } else {
        ar.WriteInt("Cx", p.cx, TRUE);
        ar.WriteInt("Cy", p.cy, TRUE);
    }
}

template <class Archive>
void LogFontKeys(Archive& ar, LOGFONT& p)
{
    if (ar.IsLoading()) {
        CString face;  // a missing key gives an empty face name
        ar.ReadString("lfFaceName", face);
        xmlrecords::CopyFaceName(p.lfFaceName, face);
        // Unlike the face name, these fields keep their earlier value when the key is missing, so
        // the caller should fill the structure with defaults before loading.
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
        ar.WriteString("lfFaceName", FaceText(p.lfFaceName));
        // Bytes and longs widen to int without loss, so the writer needs no counterpart to
        // ReadNarrow; a negative lfHeight keeps its sign.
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
}

template <class Archive>
void ColorKeys(Archive& ar, COLORREF& p)
{
    if (ar.IsLoading()) {
        // A missing channel counts as 0.
        ULONG red = 0, green = 0, blue = 0, alpha = 0;
        ar.ReadULong("Red", red, TRUE);
        ar.ReadULong("Green", green, TRUE);
        ar.ReadULong("Blue", blue, TRUE);
        ar.ReadULong("Alpha", alpha, TRUE);
        // Each channel is masked to its low byte before shifting, so an oversized value cannot
        // spill into its neighbour: Red 256 counts as 0. Red 255 and Green 128 alone give
        // 0x000080FF. The colour is replaced completely, even when no channel is present.
        p = (alpha & 0xFF) << 24 | (blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF);
    } else {
        ar.WriteULong("Red", p & 0xFF, TRUE);
        // The shift binds tighter than the mask, so each line takes one byte: 0x000080FF is
        // written as Red 255, Green 128, Blue 0 and Alpha 0. Keeping the top byte as Alpha makes a
        // save and load restore all 32 bits.
        ar.WriteULong("Green", p >> 8 & 0xFF, TRUE);
        ar.WriteULong("Blue", p >> 16 & 0xFF, TRUE);
        ar.WriteULong("Alpha", p >> 24 & 0xFF, TRUE);
    }
}

// The last byte of the structure is not exchanged.
template <class Archive, class Callback>
void CharFormatKeys(Archive& ar, CHARFORMAT2& p, Callback serializeColor)
{
    if (ar.IsLoading()) {
        CString face;
        ar.ReadString("szFaceName", face);
        // The face name is replaced even when its key is missing, and then becomes empty; the
        // other plain fields keep what the caller put there.
        xmlrecords::CopyFaceName(p.szFaceName, face);
        ar.ReadUInt("cbSize", p.cbSize);
        ar.ReadULong("dwMask", p.dwMask);
        ar.ReadULong("dwEffects", p.dwEffects);
        ar.ReadInt("yHeight", p.yHeight);
        ar.ReadInt("yOffset", p.yOffset);
        // The colour is exchanged in the middle of the keys, at the same place in both branches,
        // so the element order follows the sequence of calls.
        ar.SerializeElement("crTextColor", &p.crTextColor, serializeColor);
        ReadNarrow(ar, "bCharSet", p.bCharSet);
        ReadNarrow(ar, "bPitchAndFamily", p.bPitchAndFamily);
        ReadNarrow(ar, "wWeight", p.wWeight);
        ReadNarrow(ar, "sSpacing", p.sSpacing);
        ar.SerializeElement("crBackColor", &p.crBackColor, serializeColor);
        ar.ReadULong("lcid", p.lcid);
        ar.ReadULong("dwReserved", p.dwReserved);
        ReadNarrow(ar, "sStyle", p.sStyle);
        ReadNarrow(ar, "wKerning", p.wKerning);
        ReadNarrow(ar, "bUnderlineType", p.bUnderlineType);
        ReadNarrow(ar, "bAnimation", p.bAnimation);
        // Nothing is loaded after this field, so the structure's last byte stays as the caller
        // left it.
        ReadNarrow(ar, "bRevAuthor", p.bRevAuthor);
    } else {
        ar.WriteString("szFaceName", FaceText(p.szFaceName));
        ar.WriteUInt("cbSize", p.cbSize);
        ar.WriteULong("dwMask", p.dwMask);
        ar.WriteULong("dwEffects", p.dwEffects);
        ar.WriteInt("yHeight", p.yHeight);
        ar.WriteInt("yOffset", p.yOffset);
        ar.SerializeElement("crTextColor", &p.crTextColor, serializeColor);
        // The byte and word fields widen to int here and are narrowed again by ReadNarrow on
        // loading, so a negative sSpacing comes back unchanged.
        ar.WriteInt("bCharSet", p.bCharSet);
        ar.WriteInt("bPitchAndFamily", p.bPitchAndFamily);
        ar.WriteInt("wWeight", p.wWeight);
        ar.WriteInt("sSpacing", p.sSpacing);
        ar.SerializeElement("crBackColor", &p.crBackColor, serializeColor);
        ar.WriteULong("lcid", p.lcid);
        ar.WriteULong("dwReserved", p.dwReserved);
        ar.WriteInt("sStyle", p.sStyle);
        ar.WriteInt("wKerning", p.wKerning);
        ar.WriteInt("bUnderlineType", p.bUnderlineType);
        ar.WriteInt("bAnimation", p.bAnimation);
        ar.WriteInt("bRevAuthor", p.bRevAuthor);
    }
}

}  // namespace xmlrecords
