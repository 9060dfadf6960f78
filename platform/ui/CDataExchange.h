// Dialog data exchange: the DDX_ routines move values between a dialog's controls and its
// members, the DDV_ routines check them; a failed check shows its message, puts the focus
// on the control and ends the exchange (CWnd::UpdateData answers FALSE).
#pragma once

#include "platform/mfc/CString.h"
#include "platform/ui/handles.h"

class CWnd;

// Thrown by CDataExchange::Fail to end an exchange; its message was shown already.
class CUserException {};

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;  // TRUE: controls to members
    CWnd* m_pDlgWnd;
    HWND m_idLastControl = nullptr;  // the control of the last exchange, for the focus
    BOOL m_bEditLastControl = FALSE;

    // The control's window (remembered for Fail); null when the dialog has no such control.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Focuses the last control (selecting an edit's text) and ends the exchange.
    [[noreturn]] void Fail();
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Integers are read as the C library reads them; text that is not a number shows
// "请输入一个整数。" and fails.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
// The index of the checked button of the group that starts at nIDC (-1 when none).
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// Subclasses the control into rControl the first time (the object then handles its
// messages).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// When saving: a value outside min..max shows "请输入一个介于 min 和 max 之间的整数。" and fails.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
