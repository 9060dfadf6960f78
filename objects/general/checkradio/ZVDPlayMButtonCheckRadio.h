// Play models of check and radio buttons: the caption through a windowless text host with
// a box or circle icon in front. A click toggles a check button; a click on a radio checks
// it and unchecks the radio its set's current-radio cell held.
#pragma once

#include "platform/ui/icon.h"
#include "player/ZVDPlayMObject.h"

class CTxtWinHost;
class CZVDChoiceButton;
class CZVDButtonRadio;
class CZVDPlayMButtonRadio;

// What both kinds draw and answer: caption, icon pair, "SetText", "SetChecked", "Text"
// and "IsChecked".
class CZVDPlayMChoiceButton : public CZVDPlayMObject {
public:
    // Destroys the icons and releases the text host.
    ~CZVDPlayMChoiceButton() override;

    // Base Init, caption box and host, icons; effect state waiting.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL ExecuteMethod(CString name, void** args) override;
    BOOL GetProperty(CString name, double** out) override;
    // The caption is drawn transparent, over what lies beneath.
    DWORD GetDrawFlags() override;
    // Caption, then the icon of the shown state; 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // The checked state by a script; the result is not used by callers.
    virtual int SetCheck(int state) = 0;
    // Text-services notifications: a changed text becomes the caption, a requested size
    // grows the caption box.
    void OnTextHostNotify(DWORD code, void* data);

    CZVDChoiceButton* GetChoiceData() const;
    CTxtWinHost* GetHost() const { return m_pHost; }

    HICON m_hCheckedIcon;
    HICON m_hUncheckedIcon;
    RECT m_rcCaption;  // relative to the button's top-left corner
    CTxtWinHost* m_pHost;

protected:
    CZVDPlayMChoiceButton(UINT checkedIcon, UINT uncheckedIcon);
    // The state the icon shows.
    virtual int ShownState() const;
    // Steps of Init between the base's and the caption's.
    virtual void InitState() {}
    // Extra host set-up before the transparent background.
    virtual void PrepareHost() {}
    // Extra left margin of the host's layout rectangle.
    virtual int LayoutIndent() const { return 0; }

private:
    UINT m_nCheckedIconId;
    UINT m_nUncheckedIconId;
};

class CZVDPlayMButtonCheck : public CZVDPlayMChoiceButton {
public:
    CZVDPlayMButtonCheck();

    // A press toggles the state, then the base's handling.
    BOOL OnEvent(int kind, POINT* point) override;
    int SetCheck(int state) override;

    int m_nShownState;  // kept equal to Checked

protected:
    int ShownState() const override { return m_nShownState; }
    void InitState() override;
};

// The cell the radios of one set share: the checked radio, or none.
typedef CZVDPlayMButtonRadio* ZVDRadioCell;

class CZVDPlayMButtonRadio : public CZVDPlayMChoiceButton {
public:
    CZVDPlayMButtonRadio();
    // Deletes the cell when this radio made it.
    ~CZVDPlayMButtonRadio() override;

    // A press on an unchecked radio checks it, then the base's handling.
    BOOL OnEvent(int kind, POINT* point) override;
    // Adds "Value": the set's checked radio's value, -1 without one.
    BOOL GetProperty(CString name, double** out) override;
    int SetCheck(int state) override;

    // The cell of the first radio of the same group number on the page (groups searched
    // through their members); without one a new cell of this radio's own when allocate.
    ZVDRadioCell* FindGroupCell(BOOL allocate);
    // Gives up an own cell and shares the given one.
    void SetCell(ZVDRadioCell* cell);

    CZVDButtonRadio* GetRadioData() const;

    ZVDRadioCell* m_pCell;
    BOOL m_bOwnsCell;

protected:
    void InitState() override;
    void PrepareHost() override;
    int LayoutIndent() const override { return 20; }

private:
    // The radio the cell holds when it is another one.
    CZVDPlayMButtonRadio* OtherCurrent() const;
};
