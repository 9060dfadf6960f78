// CGradientProgressCtrl: the converter's progress bar. Its filled part is a ramp of bands
// from a start colour to an end colour, the rest a background colour, with the
// percentage centred over it when asked; it paints off-screen so nothing flickers.
#pragma once

#include "platform/ui/CProgressCtrl.h"

class CDC;

class CGradientProgressCtrl : public CProgressCtrl {
public:
    CGradientProgressCtrl();

    // Keeps the position for painting and passes it on to the control, which repaints.
    int SetPos(int nPos);
    void SetStartColor(COLORREF color) { m_clrStart = color; }
    void SetEndColor(COLORREF color) { m_clrEnd = color; }
    void SetBkColor(COLORREF color) { m_clrBk = color; }
    void SetTextColor(COLORREF color) { m_clrText = color; }
    void SetShowText(BOOL bShow) { m_bShowText = bShow; }

    // The ramp over width by height, filled up to the first band edge at or after fill,
    // the background from there. Nothing is painted when the two colours are equal.
    void DrawGradient(CDC* pDC, int width, int height, int fill) const;

protected:
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();

    int m_nLower;
    int m_nUpper;
    int m_nStep;
    int m_nPos;
    COLORREF m_clrStart;
    COLORREF m_clrEnd;
    COLORREF m_clrBk;
    COLORREF m_clrText;
    BOOL m_bShowText;

    DECLARE_MESSAGE_MAP()
};
