// CLabeledProgressCtrl: a progress bar that paints itself, a filled and an empty part in
// two colours with a centred text (the percentage unless it has a text of its own) whose
// characters change colour where they cross from one part into the other.
#pragma once

#include "platform/ui/CProgressCtrl.h"

class CLabeledProgressCtrl : public CProgressCtrl {
public:
    CLabeledProgressCtrl();

    // The previous position, or -1 (nothing stored) without a window. Repaints at once
    // only when the filled part's width in pixels changes.
    int SetPos(int nPos);
    int GetPos() const { return m_nPos; }
    int SetStep(int nStep);
    // The bar's own range; the control itself is never told.
    void SetRange(int nLower, int nUpper);
    void SetShowText(BOOL bShow);

protected:
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetText(WPARAM wParam, LPARAM lParam);

    int m_nPos;
    int m_nStepSize;
    int m_nMax;
    int m_nMin;
    CString m_strText;
    int m_bShowText;
    int m_nBarWidth;  // pixels of the filled part last drawn; -1 before the first
    COLORREF m_colBar;
    COLORREF m_colBk;
    COLORREF m_colTextOverBk;
    COLORREF m_colTextOverBar;

    DECLARE_MESSAGE_MAP()
};
