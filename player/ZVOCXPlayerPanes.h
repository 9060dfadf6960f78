// The left column of the capture and replay layouts: the video pane (the recorded video or
// the capture control), the page tree, the splitter bars that resize them, and the pointer
// window drawn over the work during a replay.
#pragma once

#include <memory>

#include "docmodel/XMLSerializers.h"
#include "platform/com/ccomptr.h"
#include "platform/mfc/CList.h"
#include "platform/mfc/CString.h"
#include "platform/net/downloadgate.h"
#include "platform/ui/CTreeCtrl.h"
#include "platform/ui/CWnd.h"
#include "player/ZVOCXPlayerRecord.h"

class CZVOCXPlayerCtrl;

// Messages of the panes to the control: a splitter was dragged (offset, splitter id); the
// layout kind (kind); a video pane was double-clicked; a video pane moved (x, y).
#define WM_SPLITTERMOVED 0x810
#define WM_SETLAYOUTKIND 0x2B12
#define WM_FOLDSCENETREE 0x2B13
#define WM_VIDEOPANEMOVED 0x2B14

// Window ids of the column.
#define IDC_HSPLITTER_VIDEO 7593
#define IDC_VSPLITTER 7594
#define IDC_SCENETREE 7595
#define IDC_HSPLITTER_TREE 7596
#define IDC_WNDPOINTER 0xFFFF

// Resources of the column: the splitters' cursors, the pointer's icon and its outline.
#define IDC_CURSOR_HSPLIT 192
#define IDC_CURSOR_VSPLIT 193
#define IDI_POINTER 212
#define IDR_POINTER_REGION 213

// Layout kinds, and their names in a recording.
#define LAYOUT_CENTER 3
#define LAYOUT_OVERLAY 4
#define LAYOUT_LEFT_RIGHT 5
#define LAYOUT_LEFT 6
// The layout kind of a recording's layout name; other names keep the kind given.
int LayoutKindFromName(const CString& name, int current);

#define SCENETREE_BKCOLOR RGB(222, 222, 100)

// A thin bar dragged along one axis; after the drag it moves by the distance and tells
// its parent (WM_SPLITTERMOVED).
class CSplitterBar : public CWnd {
public:
    BOOL Create(const RECT& rect, CWnd* pParent, UINT nID);

protected:
    explicit CSplitterBar(BOOL bVertical) : m_bVertical(bVertical) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(POINT point);

    BOOL m_bVertical;  // moves left and right
};

class CVSplitterBar : public CSplitterBar {
public:
    CVSplitterBar() : CSplitterBar(TRUE) {}
};

class CHSplitterBar : public CSplitterBar {
public:
    CHSplitterBar() : CSplitterBar(FALSE) {}
};

// Follows the mouse from a press (screen coordinates) with an inverted outline of the
// window's rectangle on its parent, until the left button's release, a right button
// press, Escape or the loss of the capture; the distance moved, along the axes asked for.
// FALSE when another window holds the capture.
BOOL TrackWindowDrag(HWND hWnd, POINT ptPress, BOOL bHorizontal, BOOL bVertical, POINT& offset);

// The work's page list as a tree; a double click asks the control for that page.
class CSceneTreeCtrl : public CTreeCtrl {
public:
    // Rebuilds the items from the page list (names with levels).
    void FillTree(const CList<tagTreeNodeInfo, tagTreeNodeInfo&>& list);
    // Selects the first item, in depth-first order, of that text (case-sensitive).
    BOOL SelectPage(const CString& name);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    HTREEITEM FindItem(HTREEITEM hItem, const CString& name) const;
};

// Events of a video player, as the media-player pane hears them.
class CVideoEvents {
public:
    virtual ~CVideoEvents() = default;
    virtual void PlayStateChange(long newState) = 0;
    virtual void PositionChange(double oldPosition, double newPosition) = 0;
    virtual void MouseDown(short button, short shift, long x, long y) = 0;
};

// Media-player play states the control relies on.
#define VIDEOSTATE_STOPPED 1
#define VIDEOSTATE_PAUSED 2
#define VIDEOSTATE_PLAYING 3

// A player of video files behind the media-player pane.
class CVideoBackend {
public:
    virtual ~CVideoBackend() = default;
    // Where the frames are shown.
    virtual void SetWindow(HWND hWnd) = 0;
    // The video of path, fetched through gate, the gate of the work it goes with.
    virtual void SetURL(const CString& path, std::shared_ptr<zvnet::DownloadGate> gate) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    // Seconds from the start.
    virtual double GetPosition() = 0;
    virtual void SetPosition(double seconds) = 0;
    // The sink of the player's events; null ends the notifications.
    virtual void Advise(CVideoEvents* sink) = 0;
    // Draws the frame of the present position into client, its shape kept; a player that
    // shows its frames by itself draws nothing here.
    virtual void Draw(HDC /*dc*/, const RECT& /*client*/) {}
    // The control whose recording it plays: its video is fetched as the control's
    // materials are (the work's site and download gate).
    virtual void SetControl(CZVOCXPlayerCtrl* /*control*/) {}
};

// Makes the pane's player (by default the stream player of StreamVideo.h); none leaves
// the pane empty.
typedef std::unique_ptr<CVideoBackend> (*VideoBackendFactory)();
void SetVideoBackendFactory(VideoBackendFactory factory);

// The media player's event sink: play-state and position changes go to the pane as
// WM_VIDEOPLAYSTATE and WM_VIDEOPOSITION, a left button press becomes a caption drag.
class CWMPEventDispatch : public CVideoEvents {
public:
    explicit CWMPEventDispatch(HWND hPane) : m_hPane(hPane) {}
    void PlayStateChange(long newState) override;
    void PositionChange(double oldPosition, double newPosition) override;
    void MouseDown(short button, short shift, long x, long y) override;

private:
    HWND m_hPane;
    long m_nLastState = 0;
};

// What both video panes share: a press drags the pane, a double click folds the tree,
// a move is reported to the parent.
class CVideoPaneWnd : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The width of the frame around the client area that a move reports past.
    virtual int ClientEdge() const { return 0; }
};

// The replay's video pane.
class CMediaPlayer9 : public CVideoPaneWnd, public CReplayVideo {
public:
    CMediaPlayer9() = default;
    ~CMediaPlayer9() override;

    BOOL Create(const RECT& rect, CWnd* pParent);
    // Sets the video and stops, so that it does not start by itself.
    void Open(const CString& path, std::shared_ptr<zvnet::DownloadGate> gate);
    void Play() override;
    void Stop();
    void Pause() override;
    double GetPosition() override;
    // A negative value keeps the position.
    void SetPosition(double seconds) override;
    // Ends the notifications.
    void Close();
    BOOL HasPlayer() const { return m_pBackend != nullptr; }
    // The video last opened.
    const CString& GetURL() const { return m_strURL; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int ClientEdge() const override;
    void OnPaint();
    // While the video plays the pane is drawn again at each refresh tick.
    void Refresh(BOOL bPlaying);

    std::unique_ptr<CVideoBackend> m_pBackend;
    std::unique_ptr<CWMPEventDispatch> m_pEventSink;
    CString m_strURL;
};

// The capture mode's video pane: it hosts the capture control.
class CVideoCap : public CVideoPaneWnd {
public:
    BOOL Create(const RECT& rect, CWnd* pParent);
    CComPtr<IVideoCapture> m_pCapture;
};

// The replay's pointer: a 32 by 32 icon window over the work.
class CWndPointer : public CWnd {
public:
    ~CWndPointer() override;
    BOOL Create(const RECT& rect, CWnd* pParent);

protected:
    HICON m_hIcon = nullptr;
};
