// Block transfers between device contexts: BitBlt, StretchBlt and PatBlt with the ternary
// raster operations. Only the destination's clip region limits them; source pixels
// outside the source surface leave the destination as it was.
#pragma once

#include "platform/gdi/gdiobj.h"

#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

// SRCCOPY copies all four bytes of each pixel (alpha included); every other operation
// computes the colour bytes and writes alpha 255, as GDI drawing does. The pattern is the
// destination's selected brush. Between colour and monochrome bitmaps the source is
// converted first (see CreateBitmap).
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
// Nearest-pixel scaling, except that HALFTONE averages the source pixels each destination
// pixel covers when copying (SRCCOPY) to a smaller size; a negative extent mirrors.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop);
// Two raster operations chosen per pixel by a monochrome mask: where the mask is white the
// foreground one (low three bytes of rop), where black the background one (top byte).
// Without a mask this is BitBlt with the foreground operation.
BOOL MaskBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, HBITMAP mask, int maskX,
             int maskY, DWORD rop);
#define MAKEROP4(fore, back) (static_cast<DWORD>((((back) << 8) & 0xFF000000u) | (fore)))
// Operations without a source (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS).
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

namespace gdi {

// The ternary raster operation of a ROP3 code's index byte on pattern, source, destination.
uint32_t Rop3(uint8_t index, uint32_t pattern, uint32_t source, uint32_t destination);
inline uint8_t Rop3Index(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }
inline bool RopUsesSource(uint8_t index) { return (((index >> 2) ^ index) & 0x33) != 0; }
inline bool RopUsesPattern(uint8_t index) { return (((index >> 4) ^ index) & 0x0F) != 0; }

// Copies between colour and monochrome contexts, and masked blits that only choose between
// source and destination, skip the per-pixel raster operation; off, they take it (the two
// give the same pixels).
void SetBlitFastPaths(bool on);

}  // namespace gdi
