/*
 * Puts the player's SRC property on an editable page: a static factory creates the page on
 * request, the dialog tables lay it out, and DoPageExchange moves the text between the edit box,
 * m_SRC and the control.
 */
#include "player/ZVOCXPlayerPropPage.h"

#include "player/OleFactory.h"
#include "player/ZVOCXPlayer.h"
#include "player/ZVOCXPlayerIdl.h"
#include "player/resource.h"

namespace {

const AFX_DLGITEM kItems[] = {
    {"Static", static_cast<UINT>(-1), "Zaventa作品文件URL：", 7, 20, 234, 10},
    {"Edit", IDC_EDIT_SRC, "", 8, 33, 234, 12},
};

// The last number is the item count and must match kItems.
const AFX_DLGTEMPLATE kDialog = {250, 64, "宋体", 9, kItems, 2};

class CZVOCXPlayerPropPageFactory : public COleObjectFactory {
public:
    CZVOCXPlayerPropPageFactory()
        : COleObjectFactory(CLSID_ZVOCXPlayerPropPage, &Create, "ZVOCXPLAYER.ZVOCXPlayerPropPage.1")
    {
    }

    BOOL UpdateRegistry(BOOL bRegister) override
    {
        if (bRegister)
            return AfxOleRegisterPropertyPageClass(m_clsid, AfxLoadModuleString(IDS_ZVOCXPLAYER_PPG), m_strProgID);
        return AfxOleUnregisterClass(m_clsid, m_strProgID);
    }

private:
    static IUnknown* Create() { return static_cast<IPropertyPage*>(new CZVOCXPlayerPropPage); }
};

CZVOCXPlayerPropPageFactory g_pageFactory;

}  // namespace

IMPLEMENT_DYNCREATE(CZVOCXPlayerPropPage, COlePropertyPage)

CZVOCXPlayerPropPage::CZVOCXPlayerPropPage() : COlePropertyPage(IDD_PROPPAGE_ZVOCXPLAYER, IDS_ZVOCXPLAYER_PPG_CAPTION) {}

const AFX_DLGTEMPLATE& CZVOCXPlayerPropPage::DialogTemplate() { return kDialog; }

CString CZVOCXPlayerPropPage::GetCaption() const { return AfxLoadModuleString(m_idCaption); }

void CZVOCXPlayerPropPage::DoPageExchange(CPropPageExchange* pDX)
{
    // A field's DDP call has to come before its DDX call, and DDP_PostProcessing after them all,
    // because it finishes the transfers to the control when the page is saved.
    DDP_Text(pDX, IDC_EDIT_SRC, m_SRC, "SRC");
    DDX_PageText(pDX, IDC_EDIT_SRC, m_SRC);
    DDP_PostProcessing(pDX);
}
