/*
 * Answers small questions about a script state, the keyboard, a path and a stream. Most of the
 * code serves the last: DetectDataFormat notes the stream's position, reads up to 128 bytes, wraps
 * them in a Head and hands that to Classify, which returns the code of the first test that
 * matches. The PICT test alone goes back to the stream, for bytes further in, so the position is
 * put back only after Classify.
 */
#include "docmodel/SharedHelpers.h"

#include <cstring>
#include <initializer_list>

#include "platform/com/comerror.h"
#include "platform/script/lua40.h"
#include "platform/ui/keystate.h"

namespace {

const char kResultGlobal[] = "ZvdRlst";

// Bits the platform sets together with the high bit for a key that is down.
const SHORT kKeyDownMask = 0x7000;

BOOL AnyKeyDown(int vkGeneric, int vkLeft, int vkRight)
{
    // The mask leaves out the low bit, which tells a toggled key, so a key that is latched but
    // released does not count.
    return (GetKeyState(vkGeneric) & kKeyDownMask) || (GetKeyState(vkLeft) & kKeyDownMask) ||
           (GetKeyState(vkRight) & kKeyDownMask);
}

// The first bytes of a stream; a byte past its end matches nothing.
class Head {
public:
    // Borrows the bytes without copying them, so the buffer must outlive the Head.
    Head(const BYTE* bytes, ULONG count) : bytes_(bytes), count_(count) {}

    bool Is(ULONG at, int value) const { return at < count_ && bytes_[at] == value; }
    bool Has(ULONG at, const char* text) const
    {
        ULONG n = static_cast<ULONG>(std::strlen(text));
        return at + n <= count_ && std::memcmp(bytes_ + at, text, n) == 0;
    }
    // For signatures with a zero byte, such as 49 49 2A 00, where strlen would stop short.
    bool Has(ULONG at, std::initializer_list<int> values) const
    {
        ULONG i = at;
        for (int v : values)
            if (!Is(i++, v)) return false;
        return true;
    }
    bool OneOf(ULONG at, std::initializer_list<int> values) const
    {
        for (int v : values)
            if (Is(at, v)) return true;
        return false;
    }
    bool Word(ULONG at, DWORD* value) const
    {
        if (at + 2 > count_) return false;
        *value = bytes_[at] | (bytes_[at + 1] << 8);
        return true;
    }
    // The top byte is widened before its shift, since as an int a byte from 0x80 up would reach
    // the sign bit.
    bool DWord(ULONG at, DWORD* value) const
    {
        if (at + 4 > count_) return false;
        *value = bytes_[at] | (bytes_[at + 1] << 8) | (bytes_[at + 2] << 16) | (static_cast<DWORD>(bytes_[at + 3]) << 24);
        return true;
    }

private:
    const BYTE* bytes_;
    ULONG count_;
};

// Reads up to cb bytes from offset; the count read.
ULONG ReadAt(IStream* pStream, ULONGLONG offset, BYTE* buffer, ULONG cb)
{
    LARGE_INTEGER move;
    move.QuadPart = static_cast<LONGLONG>(offset);
    if (FAILED(pStream->Seek(move, STREAM_SEEK_SET, nullptr))) return 0;
    ULONG total = 0;
    // A stream may hand over fewer bytes than asked, so reading goes on until cb, a failure or an
    // empty read; what came before still counts.
    while (total < cb) {
        ULONG n = 0;
        if (FAILED(pStream->Read(buffer + total, cb - total, &n)) || n == 0) break;
        total += n;
    }
    return total;
}

// Bytes 522 to 525 of a stream longer than 540 bytes (after the 512-byte file header a
// PICT picture's size, frame and version opcode).
bool IsPict(IStream* pStream, ULONGLONG size)
{
    if (size <= 540) return false;
    BYTE b[4] = {};
    if (ReadAt(pStream, 522, b, 4) != 4) return false;
    Head h(b, 4);
    return h.Has(0, {0x00, 0x11, 0x02, 0xFF}) || h.Has(0, {0x00, 0x11, 0x01}) || h.Has(0, {0x11, 0x01, 0x01, 0x00});
}

DWORD Classify(const Head& h, IStream* pStream, ULONGLONG size)
{
    DWORD v = 0, w = 0;
    if (h.Has(0, "<ZaventaObjectList>")) return ZVDF_OBJECTLIST;
    if (h.Has(0, "BA") || h.Has(0, "BM") || h.Has(0, "IC") || h.Has(0, "CI") || h.Has(0, "CP")) return ZVDF_BMP;
    // No signature is tested here, only four single bytes that must each hold a listed value. The
    // last is at 16, so a stream of 16 bytes or fewer cannot pass.
    if (h.OneOf(1, {0, 1}) && h.OneOf(2, {0, 1, 2, 3, 9, 10, 11}) && h.OneOf(7, {0, 8, 15, 16, 24, 32}) &&
        h.OneOf(16, {8, 15, 16, 24, 32}))
        return ZVDF_TGA;
    if (h.Has(0, "GIF8")) return ZVDF_GIF;
    if (h.Has(0, {0x49, 0x49, 0x2A, 0x00}) || h.Has(0, {0x4D, 0x4D, 0x00, 0x2A})) return ZVDF_TIFF;
    if (IsPict(pStream, size)) return ZVDF_PICT;
    if (h.Has(0, {0xFF, 0xD8, 0xFF})) return ZVDF_JPEG;
    if (h.Has(0, {0x89, 0x50, 0x4E, 0x47})) return ZVDF_PNG;
    if (h.Has(0, {0x8A, 0x4D, 0x4E, 0x47})) return ZVDF_MNG;
    if (h.OneOf(4, {0x11, 0x12}) && h.Is(5, 0xAF)) return ZVDF_FLIC;
    // The signature, in either byte order, is not enough: the values at 20 and 24 must both be
    // present and not zero.
    if ((h.Has(0, {0xC5, 0xD0, 0xD3, 0xC6}) || h.Has(0, {0xC6, 0xD3, 0xD0, 0xC5})) && h.DWord(20, &v) && v != 0 &&
        h.DWord(24, &w) && w != 0)
        return ZVDF_EPS;
    if (h.Is(0, 0x0A) && h.Is(2, 1)) return ZVDF_PCX;
    if (h.Is(0, 'P') && h.OneOf(1, {'2', '5'})) return ZVDF_PGM;
    if (h.Is(0, 'P') && h.OneOf(1, {'3', '6'})) return ZVDF_PPM;
    if (h.Has(0, "8BPS")) return ZVDF_PSD;
    if (h.Has(0, "RIFF") && h.Has(8, "WAVE")) return ZVDF_WAVE;
    if (h.Has(0, "RIFF") && h.Has(8, "RMID")) return ZVDF_MIDI;
    if (h.Has(0, "MThd")) return ZVDF_MIDI;
    if (h.Has(0, {0xD7, 0xCD, 0xC6, 0x9A})) return ZVDF_METAFILE;
    if (h.DWord(0, &v) && v == 1 && h.Has(40, " EMF")) return ZVDF_METAFILE;
    if (h.Word(4, &v) && (v == 0xAF11 || v == 0xAF12)) return ZVDF_FLIC;
    if (h.Has(0, "{\\rtf")) return ZVDF_RTF;
    return ZVDF_UNKNOWN;
}

}  // namespace

BOOL EvaluateExpression(lua_State* L, LPCTSTR lpszExpression, double& dResult)
{
    // 1.
    CString strChunk = CString(kResultGlobal) + " = " + lpszExpression;
    if (lua_dostring(L, strChunk) != 0) return FALSE;

    // 2.
    int nTop = lua_gettop(L);
    lua_getglobal(L, kResultGlobal);
    // A comparison gave 1 or nil in the scripts' language; here it gives true or false.
    double dValue = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? 1.0 : 0.0) : lua_tonumber(L, -1);
    // nTop was taken after the chunk ran, so this removes just the value lua_getglobal pushed; it
    // has to follow the read at -1.
    lua_settop(L, nTop);
    dResult = dValue;
    return TRUE;
}

BOOL IsCtrlKeyDown() { return AnyKeyDown(VK_CONTROL, VK_LCONTROL, VK_RCONTROL); }

BOOL IsAltKeyDown() { return AnyKeyDown(VK_MENU, VK_LMENU, VK_RMENU); }

BOOL IsShiftKeyDown() { return AnyKeyDown(VK_SHIFT, VK_LSHIFT, VK_RSHIFT); }

BOOL GetFileExtension(LPCTSTR lpszPath, CString& strExtension)
{
    CString strPath(lpszPath);
    // 1.
    int nDot = strPath.ReverseFind('.');
    // ReverseFind gives -1 for no dot and 0 for a leading one. In "dir\.cfg" the dot is at 4,
    // after the backslash at 3, so the result is "cfg".
    if (nDot <= 0) return FALSE;
    // 2.
    if (strPath.ReverseFind('/') > nDot || strPath.ReverseFind('\\') > nDot) return FALSE;
    // 3.
    strExtension = strPath.Mid(nDot + 1);
    return TRUE;
}

DWORD DetectDataFormat(IStream* pStream)
{
    if (!pStream) _com_issue_error(E_POINTER);

    STATSTG st{};
    // A failed Stat counts as size 0: nothing is read then and the answer is ZVDF_UNKNOWN.
    ULONGLONG size = SUCCEEDED(pStream->Stat(&st, STATFLAG_NONAME)) ? st.cbSize.QuadPart : 0;
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER position{};
    pStream->Seek(zero, STREAM_SEEK_CUR, &position);

    BYTE bytes[128] = {};
    // A 60-byte stream is asked for 60 bytes. Head gets the count that really came, so the zero
    // filling is not taken for data.
    ULONG count = ReadAt(pStream, 0, bytes, size < sizeof(bytes) ? static_cast<ULONG>(size) : sizeof(bytes));
    DWORD code = Classify(Head(bytes, count), pStream, size);

    LARGE_INTEGER back;
    back.QuadPart = static_cast<LONGLONG>(position.QuadPart);
    pStream->Seek(back, STREAM_SEEK_SET, nullptr);
    return code;
}
