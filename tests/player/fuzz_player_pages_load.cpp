// libFuzzer target of the work loader: the input is a work file. Its project header is
// read, and each of its first pages is loaded through the archive and the object factory
// by a control without a window, then ended. Materials are never fetched: every material
// path resolves to nothing and page backgrounds are taken out before the load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "objects/chemistry/ChemTypes.h"
#include "objects/general/GeneralTypes.h"
#include "objects/math/shapes/MathShapeTypes.h"
#include "objects/physics/electric/PhyElectricTypes.h"
#include "objects/physics/mechanics/PhyMechanicsTypes.h"
#include "objects/physics/older/PhyOlderTypes.h"
#include "platform/storage/memstream.h"
#include "platform/ui/application.h"
#include "player/ZVDAniPath.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// Stands in for a control on screen. With no window to supply a size, the constructor sets a 320
// by 240 rectangle itself, derives the view from it for a work of the same size, and only then
// makes the back buffer, the same order as the page tests' PrepareView. ReadHeader opens the
// protected project header to the fuzz target.
class FuzzCtrl : public CZVOCXPlayerCtrl {
public:
    FuzzCtrl()
    {
        m_rcWindow = RECT{0, 0, 320, 240};
        m_rcView = ComputeViewRect(m_rcWindow, 320, 240);
        CreateBackBuffer();
    }
    void ReadHeader(IXMLDOMElement* header) { m_projectInfo.LoadXML(header); }
};

// Built on the first call and kept for the life of the process, so one control serves every input
// and the costly set-up runs once.
FuzzCtrl* Control()
{
    static FuzzCtrl* control = [] {
        // Has to be set before the application object exists, since Qt picks its platform plugin
        // on construction. The last argument 0 keeps a value already in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new zvui::Application;
        ZVDRegisterPathTypes();
        ZVDRegisterGeneralTypes();
        ZVDRegisterMathShapeTypes();
        ZVDRegisterPhyOlderTypes();
        ZVDRegisterPhyMechanicsTypes();
        ZVDRegisterPhyElectricTypes();
        ZVDRegisterChemTypes();
        // Answers 1 with an emptied path, so the request counts as handled but names no file.
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString& path) -> BOOL {
            path.Empty();
            return 1;
        };
        return new FuzzCtrl;
    }();
    return control;
}

// Removes the BGImage nodes, then loads the page into a scene document that is destroyed on
// return.
void LoadPage(FuzzCtrl* control, IXMLDOMElement* page)
{
    try {
        IXMLDOMNodeListPtr pictures = page->selectNodes(_bstr_t("SceneInfo/BGImage"));
        for (long i = 0; pictures && i < pictures->Getlength(); ++i) {
            IXMLDOMNodePtr picture = pictures->Getitem(i);
            IXMLDOMNodePtr parent = picture->GetparentNode();
            if (parent) parent->removeChild(picture);
        }
    } catch (const _com_error&) {
        // Without a complete removal the page is not loaded at all, so no background can be asked
        // for.
        return;
    }
    CZVDPlaySceneDoc doc(control);
    doc.LoadXML(page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs over 1 MiB (1048576 bytes) are skipped to keep each run short.
    if (size > (1u << 20)) return 0;
    FuzzCtrl* control = Control();
    IXMLDOMDocumentPtr doc;
    if (FAILED(doc.CreateInstance(CLSID_DOMDocument)) || !doc) return 0;
    doc->put_async(VARIANT_FALSE);
    IStream* stream = SHCreateMemStream(data, static_cast<UINT>(size));
    if (!stream) return 0;
    _variant_t source;
    source.vt = VT_UNKNOWN;
    // The raw assignment adds no reference: the variant takes over the one from creation and
    // releases it when it goes out of scope, on every return below.
    source.punkVal = stream;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // The result is not looked at, because a document that failed to load has no ZaventaProject
    // and ends the run below.
    doc->raw_load(source, &loaded);
    try {
        IXMLDOMElementPtr root = doc->selectSingleNode(_bstr_t("ZaventaProject"));
        if (!root) return 0;
        IXMLDOMElementPtr header = root->selectSingleNode(_bstr_t("ProjectInfo"));
        if (header) control->ReadHeader(header);
        IXMLDOMNodeListPtr pages = root->selectNodes(_bstr_t("ZaventaScene"));
        // At most four pages, indexes 0 to 3, so a work with very many pages stays bounded.
        for (long i = 0; pages && i < pages->Getlength() && i < 4; ++i) {
            IXMLDOMElementPtr page = pages->Getitem(i);
            if (page) LoadPage(control, page);
        }
    } catch (const _com_error&) {
    }
    return 0;
}
