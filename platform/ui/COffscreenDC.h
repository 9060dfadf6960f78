// COffscreenDC: collects the drawing of one paint in a memory bitmap over the target's clip
// box and copies it to the target in one step when destroyed, so nothing flickers.
#pragma once

#include "platform/ui/CDC.h"

class COffscreenDC : public CDC {
public:
    explicit COffscreenDC(CDC* pDC);
    ~COffscreenDC() override;
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

private:
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    CDC* m_pDC;      // not owned
    CRect m_rect;    // the target's clip box
    BOOL m_bMemDC;   // drawing goes to the bitmap (not for a printing target)
};
