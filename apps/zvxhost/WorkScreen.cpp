#include "apps/zvxhost/WorkScreen.h"

#include <cstdlib>

#include "platform/xml/xmldom.h"

namespace {

const char kHeader[] = "ProjectInfo";

// The attribute as a whole number from 1 to kMaxScreenSide, or fallback.
int Side(IXMLDOMElement* info, const char* name, int fallback)
{
    _variant_t value = info->getAttribute(_bstr_t(name));
    if (value.vt != VT_BSTR || !value.bstrVal) return fallback;
    const std::string text = static_cast<const char*>(_bstr_t(value.bstrVal, true));
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || n < 1 || n > kMaxScreenSide) return fallback;
    return static_cast<int>(n);
}

// Keeps only the work's header while the work is read: pages are let go as they arrive.
class HeaderOnly final : public IXMLElementSink {
public:
    BOOL ElementClosed(IXMLDOMElement* element, long depth) override
    {
        try {
            if (depth == 2) return !(element->GetnodeName() == kHeader);
            IXMLDOMNodePtr parent = element->GetparentNode();
            return depth == 3 && parent && !(parent->GetnodeName() == kHeader);
        } catch (const _com_error&) {
            return FALSE;
        }
    }
};

}  // namespace

WorkScreen ReadWorkScreen(const std::string& path)
{
    WorkScreen screen;
    IXMLDOMDocumentPtr doc;
    if (FAILED(doc.CreateInstance(CLSID_DOMDocument)) || !doc) return screen;
    HeaderOnly header;
    doc->putref_elementSink(&header, 3);
    const bool loaded = doc->load(_variant_t(path.c_str())) == VARIANT_TRUE;
    doc->putref_elementSink(nullptr, 0);
    if (!loaded) return screen;
    IXMLDOMElementPtr root = doc->GetdocumentElement();
    if (!root || std::string(static_cast<const char*>(root->GetnodeName())) != "ZaventaProject") return screen;
    IXMLDOMElementPtr info = root->selectSingleNode(_bstr_t(kHeader));
    if (!info) return screen;
    screen.width = Side(info, "ScreenWidth", screen.width);
    screen.height = Side(info, "ScreenHeight", screen.height);
    return screen;
}
