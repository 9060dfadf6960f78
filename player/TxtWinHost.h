// What the control's input handling needs of a windowless text host: the record a play
// model that lets the user type hands out, and the host's operations that focus, cursor
// and keyboard input go through.
#pragma once

#include "platform/ui/handles.h"
#include "platform/win/hresult.h"
#include "platform/win/types.h"

// ForwardMessage's answer for a key the text host did not use.
#define S_MSG_KEY_IGNORED static_cast<LRESULT>(0x40201)

class CTxtWinHost {
public:
    virtual ~CTxtWinHost() = default;

    // Hands a window message to the host; the message's result.
    virtual LRESULT ForwardMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual HRESULT TxInPlaceActivate(const RECT* rect) = 0;
    virtual HRESULT TxInPlaceDeactivate() = 0;
    // Passes a message to the host's text services.
    virtual HRESULT TxSendMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
    // Sets the text cursor when the point lies in the text area; 1 when it did.
    virtual BOOL DoSetCursor(const RECT* rect, const POINT* point) = 0;
    // The text area in window coordinates.
    virtual void GetControlRect(RECT* rect) = 0;
};

// The record of a play model's text host: the text rectangle (relative to the object's
// location), whether it has the keyboard, and the host. The model owns it.
struct tagTextHostInfo {
    RECT rcText;
    int bFocus;
    CTxtWinHost* pHost;
};
