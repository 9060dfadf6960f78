// The player control's property page: one edit box for SRC.
#pragma once

#include "player/OlePropertyPage.h"

class CZVOCXPlayerPropPage : public COlePropertyPage {
    DECLARE_DYNCREATE(CZVOCXPlayerPropPage)

public:
    CZVOCXPlayerPropPage();

    // The dialog of the page (dialog 200).
    static const AFX_DLGTEMPLATE& DialogTemplate();

    CString m_SRC;

protected:
    void DoPageExchange(CPropPageExchange* pDX) override;
    const AFX_DLGTEMPLATE& GetDialogTemplate() const override { return DialogTemplate(); }
    CString GetCaption() const override;
};
