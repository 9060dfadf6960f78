// Message maps: how a window object's class names the handlers of its messages,
// commands, command updates and notifications, searched from the class to its bases.
//
//   BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//       ON_WM_TIMER()
//       ON_MESSAGE(0x616, &CMyWnd::OnPresentFrame)
//       ON_COMMAND(32768, &CMyWnd::OnNextPage)
//       ON_UPDATE_COMMAND_UI(32768, &CMyWnd::OnUpdateNextPage)
//   END_MESSAGE_MAP()
//
// Member functions are named with &Class::Member; the compiler checks each one's
// signature against the message it handles.
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/ui/messages.h"

class CCmdTarget;
class CCmdUI;

// One handler: returns TRUE when it handled the message and sets *result.
typedef BOOL (*AFX_PMSGHANDLER)(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam, void* extra,
                                LRESULT* result);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message; WM_COMMAND / WM_NOTIFY (+ WM_REFLECT_BASE) for commands
    UINT nCode;     // notification code, CN_COMMAND or CN_UPDATE_COMMAND_UI
    UINT nID;       // first command or control id
    UINT nLastID;   // last id of a range
    AFX_PMSGHANDLER pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define CN_COMMAND 0u
#define CN_UPDATE_COMMAND_UI 0xFFFFFFFFu
// Messages a parent reflects back to the child control that sent them.
#define WM_REFLECT_BASE 0xBC00u

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)

public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Runs the handler of a command (nCode CN_COMMAND or a control's WM_COMMAND
    // notification code) or of a command update (CN_UPDATE_COMMAND_UI, pExtra the
    // CCmdUI). With pHandlerInfo it only tells whether a handler exists.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry of the map chain for this message, code and id, or nullptr.
    static const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);
    // Looks a command, update or notification (message WM_COMMAND or WM_NOTIFY, plus
    // WM_REFLECT_BASE when reflected) up and runs it.
    BOOL DispatchCmd(UINT message, UINT code, UINT id, void* extra, LRESULT* result, void* handlerInfo);
};

#define DECLARE_MESSAGE_MAP()                         \
protected:                                            \
    static const AFX_MSGMAP* GetThisMessageMap();     \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        typedef theClass ThisClass;                                                   \
        typedef baseClass TheBaseClass;                                               \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                        \
    {0, 0, 0, 0, nullptr}                                                                        \
    }                                                                                            \
    ;                                                                                            \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                          \
    }

// An entry whose body runs with self (the object as ThisClass), wParam, lParam, zvExtra
// and zvResult in scope.
#define ZV_MSG_ENTRY(message, code, id, lastId, body)                                                   \
    {static_cast<UINT>(message), static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(lastId), \
     [](CCmdTarget* zvTarget, UINT, WPARAM wParam, LPARAM lParam, void* zvExtra, LRESULT* zvResult) -> BOOL { \
         ThisClass* self = static_cast<ThisClass*>(zvTarget);                                           \
         (void)self;                                                                                    \
         (void)zvExtra;                                                                                 \
         (void)zvResult;                                                                                \
         body;                                                                                          \
         return TRUE;                                                                                   \
     }},

#define ZV_MSG_POINT(lp) POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}

// Any message: LRESULT Handler(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) \
    ZV_MSG_ENTRY(message, 0, 0, 0,     \
                 *zvResult = (self->*static_cast<LRESULT (ThisClass::*)(WPARAM, LPARAM)>(memberFxn))(wParam, lParam))

// Commands (menus, buttons): void Handler().
#define ON_COMMAND(id, memberFxn) \
    ZV_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, (self->*static_cast<void (ThisClass::*)()>(memberFxn))())
// void Handler(UINT id).
#define ON_COMMAND_RANGE(id, idLast, memberFxn)    \
    ZV_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, \
                 (self->*static_cast<void (ThisClass::*)(UINT)>(memberFxn))(static_cast<UINT>(wParam)))
// void Handler(CCmdUI*).
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                 \
    ZV_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, \
                 (self->*static_cast<void (ThisClass::*)(CCmdUI*)>(memberFxn))(static_cast<CCmdUI*>(zvExtra)))
// Control notifications through WM_COMMAND: void Handler().
#define ON_CONTROL(code, id, memberFxn) \
    ZV_MSG_ENTRY(WM_COMMAND, code, id, id, (self->*static_cast<void (ThisClass::*)()>(memberFxn))())
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
// Notifications through WM_NOTIFY: void Handler(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, memberFxn)                                                                \
    ZV_MSG_ENTRY(WM_NOTIFY, code, id, id,                                                             \
                 (self->*static_cast<void (ThisClass::*)(NMHDR*, LRESULT*)>(memberFxn))(static_cast<NMHDR*>(zvExtra), \
                                                                                          zvResult))
// What a control's parent reflects back to it: void Handler() / void Handler(NMHDR*, LRESULT*).
#define ON_CONTROL_REFLECT(code, memberFxn) \
    ZV_MSG_ENTRY(WM_COMMAND + WM_REFLECT_BASE, code, 0, 0, (self->*static_cast<void (ThisClass::*)()>(memberFxn))())
// BOOL Handler(): FALSE lets the parent handle the notification as well.
#define ON_CONTROL_REFLECT_EX(code, memberFxn)                                                               \
    {static_cast<UINT>(WM_COMMAND + WM_REFLECT_BASE), static_cast<UINT>(code), 0, 0,                          \
     [](CCmdTarget* zvTarget, UINT, WPARAM, LPARAM, void*, LRESULT*) -> BOOL {                               \
         return (static_cast<ThisClass*>(zvTarget)->*static_cast<BOOL (ThisClass::*)()>(memberFxn))();      \
     }},
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                                        \
    ZV_MSG_ENTRY(WM_NOTIFY + WM_REFLECT_BASE, code, 0, 0,                                                         \
                 (self->*static_cast<void (ThisClass::*)(NMHDR*, LRESULT*)>(memberFxn))(static_cast<NMHDR*>(zvExtra), \
                                                                                          zvResult))

// Window messages with their unpacked parameters (the handler names are fixed).
#define ON_WM_CREATE() ZV_MSG_ENTRY(WM_CREATE, 0, 0, 0, *zvResult = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)))
#define ON_WM_DESTROY() ZV_MSG_ENTRY(WM_DESTROY, 0, 0, 0, self->OnDestroy())
#define ON_WM_NCDESTROY() ZV_MSG_ENTRY(WM_NCDESTROY, 0, 0, 0, self->OnNcDestroy())
#define ON_WM_CLOSE() ZV_MSG_ENTRY(WM_CLOSE, 0, 0, 0, self->OnClose())
#define ON_WM_TIMER() ZV_MSG_ENTRY(WM_TIMER, 0, 0, 0, self->OnTimer(static_cast<UINT_PTR>(wParam)))
#define ON_WM_PAINT() ZV_MSG_ENTRY(WM_PAINT, 0, 0, 0, self->OnPaint())
#define ON_WM_SIZE() \
    ZV_MSG_ENTRY(WM_SIZE, 0, 0, 0, self->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))
#define ON_WM_MOVE() ZV_MSG_ENTRY(WM_MOVE, 0, 0, 0, self->OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
#define ON_WM_SHOWWINDOW() \
    ZV_MSG_ENTRY(WM_SHOWWINDOW, 0, 0, 0, self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)))
#define ON_WM_ENABLE() ZV_MSG_ENTRY(WM_ENABLE, 0, 0, 0, self->OnEnable(static_cast<BOOL>(wParam)))
#define ON_WM_SETFOCUS() \
    ZV_MSG_ENTRY(WM_SETFOCUS, 0, 0, 0, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
#define ON_WM_KILLFOCUS() \
    ZV_MSG_ENTRY(WM_KILLFOCUS, 0, 0, 0, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
#define ON_WM_CAPTURECHANGED() \
    ZV_MSG_ENTRY(WM_CAPTURECHANGED, 0, 0, 0, self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))))
#define ON_WM_SETCURSOR()                                                                                            \
    ZV_MSG_ENTRY(WM_SETCURSOR, 0, 0, 0,                                                                              \
                 *zvResult = self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), \
                                               HIWORD(lParam)))
#define ON_WM_CONTEXTMENU()                                                                             \
    ZV_MSG_ENTRY(WM_CONTEXTMENU, 0, 0, 0,                                                               \
                 self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), ZV_MSG_POINT(lParam)))
#define ON_WM_MOUSEMOVE() \
    ZV_MSG_ENTRY(WM_MOUSEMOVE, 0, 0, 0, self->OnMouseMove(static_cast<UINT>(wParam), ZV_MSG_POINT(lParam)))
#define ON_WM_LBUTTONDOWN() \
    ZV_MSG_ENTRY(WM_LBUTTONDOWN, 0, 0, 0, self->OnLButtonDown(static_cast<UINT>(wParam), ZV_MSG_POINT(lParam)))
#define ON_WM_LBUTTONUP() \
    ZV_MSG_ENTRY(WM_LBUTTONUP, 0, 0, 0, self->OnLButtonUp(static_cast<UINT>(wParam), ZV_MSG_POINT(lParam)))
#define ON_WM_LBUTTONDBLCLK() \
    ZV_MSG_ENTRY(WM_LBUTTONDBLCLK, 0, 0, 0, self->OnLButtonDblClk(static_cast<UINT>(wParam), ZV_MSG_POINT(lParam)))
#define ON_WM_RBUTTONDOWN() \
    ZV_MSG_ENTRY(WM_RBUTTONDOWN, 0, 0, 0, self->OnRButtonDown(static_cast<UINT>(wParam), ZV_MSG_POINT(lParam)))
#define ON_WM_RBUTTONUP() \
    ZV_MSG_ENTRY(WM_RBUTTONUP, 0, 0, 0, self->OnRButtonUp(static_cast<UINT>(wParam), ZV_MSG_POINT(lParam)))
#define ON_WM_MOUSEWHEEL()                                                                                          \
    ZV_MSG_ENTRY(WM_MOUSEWHEEL, 0, 0, 0,                                                                            \
                 *zvResult = self->OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), ZV_MSG_POINT(lParam)))
#define ZV_MSG_KEY(message, handler) \
    ZV_MSG_ENTRY(message, 0, 0, 0, self->handler(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))
#define ON_WM_KEYDOWN() ZV_MSG_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() ZV_MSG_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() ZV_MSG_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() ZV_MSG_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() ZV_MSG_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCOMMAND() ZV_MSG_ENTRY(WM_SYSCOMMAND, 0, 0, 0, self->OnSysCommand(static_cast<UINT>(wParam), lParam))
#define ON_WM_INITMENUPOPUP()                                                                                         \
    ZV_MSG_ENTRY(WM_INITMENUPOPUP, 0, 0, 0,                                                                           \
                 self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), \
                                       static_cast<BOOL>(HIWORD(lParam))))
#define ON_WM_QUERYDRAGICON() \
    ZV_MSG_ENTRY(WM_QUERYDRAGICON, 0, 0, 0, *zvResult = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()))
#define ON_WM_GETDLGCODE() ZV_MSG_ENTRY(WM_GETDLGCODE, 0, 0, 0, *zvResult = static_cast<LRESULT>(self->OnGetDlgCode()))
// BOOL OnEraseBkgnd(CDC*): the user of the macro includes CDC.h.
#define ON_WM_ERASEBKGND() \
    ZV_MSG_ENTRY(WM_ERASEBKGND, 0, 0, 0, *zvResult = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))))
#define ON_WM_DRAWITEM()                                      \
    ZV_MSG_ENTRY(WM_DRAWITEM, 0, 0, 0,                        \
                 self->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); \
                 *zvResult = TRUE)
#define ON_WM_CANCELMODE() ZV_MSG_ENTRY(WM_CANCELMODE, 0, 0, 0, self->OnCancelMode())
