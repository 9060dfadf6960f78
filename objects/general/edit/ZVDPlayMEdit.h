// CZVDPlayMEdit: the play model of an edit box. Its text lives in a windowless text host
// in plain-text mode; the control's input handling gives that host the keyboard when an
// editable box is clicked, and the data text follows what the user types.
#pragma once

#include "objects/general/texthost/TxtWinHost.h"
#include "player/ZVDPlayMObject.h"

class CZVDEdit;

class CZVDPlayMEdit : public CZVDPlayMObject {
public:
    CZVDPlayMEdit();
    ~CZVDPlayMEdit() override;

    // The text-host record when the box is editable at run time, else none.
    tagTextHostInfo* GetTextHost(POINT* point) override;
    // The host over the Location, in plain-text mode with the data text and format; 0
    // when the base fails or no host can be made.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    int Reset() override;
    // Gives up the keyboard and deactivates the host.
    int Stop() override;
    // "SetText" and "SetColor" after the common actions, names compared without case.
    BOOL ExecuteMethod(CString name, void** args) override;
    // "GetIntValue", "GetRealValue" and "GetStringValue" after the common properties.
    BOOL GetProperty(CString name, double** out) override;
    DWORD GetDrawFlags() override;
    // The back colour unless transparent, then the text through the host; 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // Removes white space at both ends of the data text, in place.
    CString& TrimText();

    // The host's notifications: the text changed, or the text wants more room.
    void OnTextNotify(DWORD dwCode, void* pData);

    CZVDEdit* GetEditData() const;

    tagTextHostInfo m_textHost;

private:
    // Sends a message to the host as if the control's window had it.
    LRESULT Forward(UINT message, WPARAM wParam, LPARAM lParam);
    // CharFormat to the whole text, over a transparent background.
    void ApplyCharFormat();
    HWND ControlWindow() const;
};
