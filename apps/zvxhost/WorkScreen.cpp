#include "apps/zvxhost/WorkScreen.h"

#include <cstdlib>

#include "platform/xml/xmldom.h"

namespace {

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

}  // namespace

WorkScreen ReadWorkScreen(const std::string& path)
{
    WorkScreen screen;
    IXMLDOMDocumentPtr doc;
    if (FAILED(doc.CreateInstance(CLSID_DOMDocument)) || !doc) return screen;
    if (doc->load(_variant_t(path.c_str())) != VARIANT_TRUE) return screen;
    IXMLDOMElementPtr root = doc->GetdocumentElement();
    if (!root || std::string(static_cast<const char*>(root->GetnodeName())) != "ZaventaProject") return screen;
    IXMLDOMElementPtr info = root->selectSingleNode(_bstr_t("ProjectInfo"));
    if (!info) return screen;
    screen.width = Side(info, "ScreenWidth", screen.width);
    screen.height = Side(info, "ScreenHeight", screen.height);
    return screen;
}
