// CZVDPlayMScrollBar: the play model of a vertical scroll bar. It draws a frame, two arrows
// and a thumb with plain GDI at the data's Location, keeps a position within a range, and
// tells the scrollable object it is linked to (its target) every change of position; the
// target hands the bar its range, page and position back through SetScrollState.
#pragma once

#include "player/ZVDPlayMObject.h"

class CZVDScrollBar;
class CDC;

// Parts of the bar, as HitTestPart answers them; the target's OnScroll code is
// ZVD_SCROLL_CODE + part.
enum {
    ZVD_SCROLL_NOWHERE = -1,
    ZVD_SCROLL_UP_ARROW = 1,
    ZVD_SCROLL_DOWN_ARROW = 2,
    ZVD_SCROLL_PAGE_UP = 3,
    ZVD_SCROLL_PAGE_DOWN = 4,
    ZVD_SCROLL_THUMB = 5,       // also the code of each step of a drag
    ZVD_SCROLL_THUMB_DROP = 6,  // the thumb let go
};
constexpr int ZVD_SCROLL_CODE = 0x10000;

// Bits of the mask that heads a scroll state handed to SetScrollState.
enum : int {
    ZVD_SCROLL_MASK_RANGE = 1,
    ZVD_SCROLL_MASK_PAGE = 2,
    ZVD_SCROLL_MASK_POS = 4,
};

// The window timer a press starts on the control's window.
constexpr UINT_PTR ZVD_SCROLLBAR_TIMER_ID = 3;
constexpr UINT ZVD_SCROLLBAR_TIMER_INTERVAL = 30;

class CZVDPlayMScrollBar : public CZVDPlayMObject {
public:
    CZVDPlayMScrollBar();
    ~CZVDPlayMScrollBar() override;

    // Links the bar to its target: the object its ScrollName names, or else the object
    // that names the bar; effect state 1.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // Presses, releases and drags on the bar's parts; other kinds go to the base.
    BOOL OnEvent(int kind, POINT* point) override;
    // The common actions; "SetText" answers 1 and does nothing.
    BOOL ExecuteMethod(CString name, void** args) override;
    // The common properties; "Text" answers 1 without a value.
    BOOL GetProperty(CString name, double** out) override;
    // Always drawn over what lies beneath: neither track nor thumb is filled.
    DWORD GetDrawFlags() override;
    // An unlinked bar takes its scroll state from its data; the position stays.
    void ObjEnter() override;
    void ObjExit() override;
    // Frame, arrows and thumb at the data's Location; 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // The scrollable object the bar drives.
    void SetTarget(CZVDPlayMObject* target);
    // The target's scroll state: mask bits choose what is copied; line, unless -1, becomes
    // the step; with redraw the bar is laid out and redrawn. 0.
    int SetScrollState(const tagScrollBlock* state, int line, BOOL redraw);
    // The object of that name on the page becomes the target (none when not found), and
    // a found one is told of the bar; TRUE when found.
    BOOL AttachByName(const CString& name);
    // Arrows and thumb from the Location's size and the scroll state.
    void Layout();
    // The part under a point relative to the Location's top-left.
    int HitTestPart(POINT point);
    void DrawUpArrow(CDC* dc);
    void DrawDownArrow(CDC* dc);
    void DrawThumb(CDC* dc);

    CZVDScrollBar* GetScrollBarData() const;

    // Members in the order of the model's description.
    DWORD m_dwSpare;
    RECT m_rcUpArrow;    // relative to the bar's top-left corner
    RECT m_rcDownArrow;  // relative
    RECT m_rcThumb;      // relative
    int m_bDragging;
    int m_nDragStartPos;
    int m_nDragStartTop;
    POINT m_ptDragPoint;  // relative
    int m_nAcceleration;  // extra arrow step of the current press
    CZVDPlayMObject* m_pTarget;

private:
    // Pos from the thumb's place, held to [Min, Max].
    void PosFromThumb();
    // The thumb moved by the pointer's way from the drag point.
    void MoveThumb(POINT to);
    void NotifyTarget(int part);
    // The data's Location, left <= right and top <= bottom.
    RECT NormalLocation() const;
};
