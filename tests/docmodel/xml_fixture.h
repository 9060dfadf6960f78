// Small DOM documents for the archive tests, and a fixed time zone.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/xml/xmldom.h"

namespace xmltest {

// A document parsed from the text (GBK), or a failed test.
inline IXMLDOMDocumentPtr Parse(const char* xml)
{
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    EXPECT_EQ(doc->loadXML(_bstr_t(xml)), VARIANT_TRUE) << xml;
    return doc;
}

inline IXMLDOMElementPtr Root(const IXMLDOMDocumentPtr& doc) { return doc->GetdocumentElement(); }

// The node as XML text (GBK).
inline std::string Xml(IXMLDOMNode* node) { return std::string(static_cast<const char*>(node->Getxml())); }

inline std::string Attr(IXMLDOMElement* element, const char* name)
{
    _variant_t v = element->getAttribute(_bstr_t(name));
    if (v.vt == VT_NULL) return "<none>";
    return std::string(static_cast<const char*>(_bstr_t(v)));
}

class ScopedTZ {
public:
    explicit ScopedTZ(const char* tz)
    {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTZ()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTZ(const ScopedTZ&) = delete;
    ScopedTZ& operator=(const ScopedTZ&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace xmltest
