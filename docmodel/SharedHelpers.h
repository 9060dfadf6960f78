// Free functions the player's parts share: an expression evaluated by the script engine,
// the modifier keys, a file name's extension and the kind of data a stream holds.
#pragma once

#include "platform/com/objidl.h"
#include "platform/mfc/CString.h"

struct lua_State;

// Runs "ZvdRlst = " + the expression on the state and reads ZvdRlst back as a number (a
// value that is not a number reads 0). FALSE, with dResult untouched, when running fails.
BOOL EvaluateExpression(lua_State* L, LPCTSTR lpszExpression, double& dResult);

BOOL IsCtrlKeyDown();
BOOL IsAltKeyDown();
BOOL IsShiftKeyDown();

// The text after the last "." of the file name, case kept (empty for a name ending in
// "."). FALSE when there is no dot, the only dot leads the path, or it lies in a folder.
BOOL GetFileExtension(LPCTSTR lpszPath, CString& strExtension);

// Data format codes: the high word is the family, the low word the format.
constexpr DWORD ZVDF_UNKNOWN = 0;
constexpr DWORD ZVDF_WAVE = 0x10001;
constexpr DWORD ZVDF_MIDI = 0x10002;
constexpr DWORD ZVDF_BMP = 0x30001;
constexpr DWORD ZVDF_TGA = 0x30002;
constexpr DWORD ZVDF_PICT = 0x30003;
constexpr DWORD ZVDF_EPS = 0x30004;
constexpr DWORD ZVDF_TIFF = 0x30005;
constexpr DWORD ZVDF_JPEG = 0x30006;
constexpr DWORD ZVDF_PNG = 0x30007;
constexpr DWORD ZVDF_PCX = 0x3000A;
constexpr DWORD ZVDF_GIF = 0x3000B;
constexpr DWORD ZVDF_PGM = 0x3000C;
constexpr DWORD ZVDF_PPM = 0x3000D;
constexpr DWORD ZVDF_PSD = 0x3000E;
constexpr DWORD ZVDF_RTF = 0x60002;
constexpr DWORD ZVDF_FLIC = 0x70000;
constexpr DWORD ZVDF_MNG = 0x80000;
constexpr DWORD ZVDF_METAFILE = 0xB0000;
constexpr DWORD ZVDF_OBJECTLIST = 0x640000;

// The format of the stream's data from its first bytes (and bytes 522 to 525 for PICT);
// its position is kept. A null stream raises _com_error(E_POINTER).
DWORD DetectDataFormat(IStream* pStream);
