// The transition engine: one step of how a picture comes into or leaves a rectangle of the
// back buffer, in 18 kinds with their sub-types. It keeps no state and knows no play model:
// everything is in the record the caller fills (bitmaps, rectangles, step, key, region).
#pragma once

#include "platform/gdi/region.h"
#include "platform/picture/plbmp.h"
#include "platform/win/types.h"

// One transition in progress; the caller owns it.
struct tagTransitionInfo {
    PLBmp* pDst = nullptr;   // drawn into (the back buffer)
    PLBmp* pSrc = nullptr;   // the new picture; its alpha flag chooses the blending blits
    PLBmp* pOld = nullptr;   // what rect shows without the new picture, pixel (0, 0) at rect's top-left
    RECT rcDst = {0, 0, 0, 0};  // where in pDst the effect takes place
    RECT rcSrc = {0, 0, 0, 0};  // the part of pSrc to show
    int nKind = 0;              // 0 .. 17
    int nSubType = 0;           // 0 .. the kind's count - 1
    int nStep = 0;              // 0 .. nSteps
    int nSteps = 1;             // more than 0; fewer count as 1
    BOOL bKeyOn = FALSE;
    DWORD dwKey = 0;            // 0xFFFFFFFF: the top-left pixel of pSrc
    HRGN hRgn = nullptr;        // built by InitTransition; the caller deletes it
};

enum { TRANSITION_KINDS = 18 };

// Sub-types of each kind.
extern const int g_nTransitionSubTypes[TRANSITION_KINDS];

// Builds pInfo->hRgn for the record's step (the previous one is the caller's to delete
// before); 0, or -1 with nothing built for an unknown kind or sub-type.
int InitTransition(tagTransitionInfo* pInfo);
// Draws the record's step into pDst, clipped to pInfo->hRgn; 0, or -1 with nothing drawn
// under the same test.
int StepTransition(tagTransitionInfo* pInfo);
// The redraw flags a play model adds while its transition runs: 4 needs the background,
// 0x100 its old region must be repainted, 2 drawn by itself.
DWORD GetTransitionDrawFlags(tagTransitionInfo* pInfo);
