// Copies between the picture kit's 32-bit bitmaps, straight into their pixel memory: plain,
// stretched (bilinear) and alpha-blended, with a colour key, a clip region and a choice of
// what becomes of the destination's alpha byte. Coordinates are top-down; regions are in
// destination coordinates.
#pragma once

#include "platform/gdi/region.h"
#include "platform/picture/plbmp.h"
#include "platform/win/types.h"

// Alpha argument of the blending blits: bit 31 set means the low byte is one factor for
// every pixel; clear means each source pixel's own alpha.
constexpr DWORD BLIT_CONSTANT_ALPHA = 0x80000000u;
// Key standing for the source's top-left pixel.
constexpr DWORD BLIT_KEY_TOP_LEFT = 0xFFFFFFFFu;

// The part srcRect of src (the whole without it) to (x, y). Alpha modes: 0 keeps the
// destination's alpha, 1 takes the source's, 2 their mean (only keyed copies use them; an
// unkeyed copy moves whole pixels). Returns 0.
int BlitBitmap(PLBmp* dst, int x, int y, PLBmp* src, const RECT* srcRect, BOOL keyOn, DWORD key, HRGN region,
               int alphaMode);
// srcRect of src stretched onto dstRect; -1 (nothing drawn) when the target is 1 pixel or
// less wide or high, or the source 1 pixel or less wide.
int StretchBlitBitmap(PLBmp* dst, const RECT* dstRect, PLBmp* src, const RECT* srcRect, BOOL keyOn, DWORD key,
                      HRGN region, int alphaMode);
// srcRect of src blended onto dst at (x, y); the region limits it through its bounding box
// only. -1 when nothing lies inside.
int AlphaBlitBitmap(PLBmp* dst, int x, int y, PLBmp* src, const RECT* srcRect, DWORD alpha, BOOL keyOn, DWORD key,
                    HRGN region, int alphaMode);
// srcRect of src stretched and blended onto dstRect; -1 as StretchBlitBitmap.
int AlphaStretchBlitBitmap(PLBmp* dst, const RECT* dstRect, PLBmp* src, const RECT* srcRect, DWORD alpha, BOOL keyOn,
                           DWORD key, HRGN region, int alphaMode);
