/*
 * Moves values between a dialog's controls and variables, in the direction m_bSaveAndValidate
 * gives. Each DDX_ routine that goes ahead looks up its control through PrepareCtrl or
 * PrepareEditCtrl, which also records it in the exchange object. A DDV_ check finds its control
 * only through that record, so it has to follow the DDX_ call for the same control. When saving, a
 * refused number, range or length is reported in a message box and then goes to Fail, which
 * throws, so the exchanges after it do not run.
 */
#include "platform/ui/CDataExchange.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <climits>
#include <cstdlib>

#include "platform/ui/CWnd.h"
#include "platform/ui/edit.h"

namespace {

const char kParseInt[] = "请输入一个整数。";
const char kRangeInt[] = "请输入一个介于 %d 和 %d 之间的整数。";
const char kMaxChars[] = "请输入不超过 %d 个字符。";

void Message(CDataExchange* pDX, const char* text)
{
    ::MessageBox(pDX->m_pDlgWnd ? pDX->m_pDlgWnd->m_hWnd : nullptr, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

CString ControlText(HWND control)
{
    CString text;
    CWnd::FromHandle(control)->GetWindowText(text);
    return text;
}

// The number an integer field holds, as the C library reads it; FALSE for anything else.
bool ParseInt(const CString& text, long long& out)
{
    const char* s = text.GetString();
    while (*s == ' ' || *s == '\t') ++s;
    if (!*s) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    out = std::strtoll(s, &end, 10);
    if (end == s || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == 0;
}

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
    // Stored even when null, so a later Fail or DDV_MaxChars cannot act on the control of an
    // earlier exchange.
    m_idLastControl = control;
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND control = PrepareCtrl(nIDC);
    // Set after PrepareCtrl because that call clears the flag.
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail()
{
    // Without a live control the focus step is skipped, but the exception is still thrown, so code
    // after a Fail call can count on not being reached.
    if (m_idLastControl && ::IsWindow(m_idLastControl)) {
        ::SetFocus(m_idLastControl);
        if (m_bEditLastControl) ::SendMessage(m_idLastControl, EM_SETSEL, 0, -1);
    }
    throw CUserException();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    // With no such control the exchange passes over it and leaves the variable as it was.
    if (!control) return;
    if (pDX->m_bSaveAndValidate)
        value = ControlText(control);
    else
        ::SetWindowText(control, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (!control) return;
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        text.Format("%d", value);
        ::SetWindowText(control, text);
        return;
    }
    long long number;
    // The order of the tests matters: number has a value only once ParseInt has succeeded.
    // "3000000000" parses, but is above INT_MAX (2147483647) and is refused here, while the UINT
    // overload takes it.
    if (!ParseInt(ControlText(control), number) || number < INT_MIN || number > INT_MAX) {
        Message(pDX, kParseInt);
        pDX->Fail();
    }
    // Reached only for a number in range, as Fail does not return; a refused entry leaves the old
    // value in place.
    value = static_cast<int>(number);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (!control) return;
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        text.Format("%u", value);
        ::SetWindowText(control, text);
        return;
    }
    long long number;
    // A leading minus parses, so "-1" has to be refused here; otherwise the cast would turn it
    // into 4294967295.
    if (!ParseInt(ControlText(control), number) || number < 0 || number > UINT_MAX) {
        Message(pDX, kParseInt);
        pDX->Fail();
    }
    value = static_cast<UINT>(number);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND first = pDX->PrepareCtrl(nIDC);
    if (!first) return;
    HWND dialog = pDX->m_pDlgWnd->m_hWnd;
    // The group's radio buttons, from the first to the next control that starts a group,
    // in the dialog's order.
    std::vector<HWND> all;
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) all.push_back(c);
    std::reverse(all.begin(), all.end());
    std::vector<HWND> group;
    // If the first button is not among the dialog's direct children, the search gives the end, the
    // group stays empty and saving yields -1.
    auto at = std::find(all.begin(), all.end(), first);
    for (auto it = at; it != all.end(); ++it) {
        // The first button normally carries WS_GROUP itself, so the style ends the walk only from
        // the second control on.
        if (it != at && (::GetWindowLongPtr(*it, GWL_STYLE) & WS_GROUP)) break;
        // Other controls inside the group, such as a label, are passed over and take no index.
        if (::SendMessage(*it, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) group.push_back(*it);
    }
    if (pDX->m_bSaveAndValidate) {
        value = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (::SendMessage(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) value = static_cast<int>(i);
    } else {
        // Every button is set, not just the chosen one, so an old check mark goes away; a value of
        // -1 clears the whole group.
        for (size_t i = 0; i < group.size(); ++i)
            ::SendMessage(group[i], BM_SETCHECK, static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// The value is the button state itself, so a three-state box can also give 2 (indeterminate), not
// just 0 or 1.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (!control) return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // A repeated exchange stops here, before PrepareCtrl, so the control is not subclassed twice
    // and the recorded last control stays as it was.
    if (rControl.m_hWnd) return;
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control) rControl.SubclassWindow(control);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    // Both ends belong to the range: with 1 to 10, 10 passes and 11 fails.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
    CString text;
    text.Format(kRangeInt, minVal, maxVal);
    Message(pDX, text);
    pDX->Fail();
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (!pDX->m_bSaveAndValidate) {
        // When filling the dialog, the limit is given to the edit control itself, so typing stops
        // at nChars; the length test below is for saving.
        if (pDX->m_idLastControl) ::SendMessage(pDX->m_idLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
        return;
    }
    if (value.GetLength() <= nChars) return;
    CString text;
    text.Format(kMaxChars, nChars);
    Message(pDX, text);
    pDX->Fail();
}
