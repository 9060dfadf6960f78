// transformNodeToObject: XSLT over libxslt, into another document object. The
// converter indents its output this way (an identity stylesheet with indent="yes").
#include <libxml/tree.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include "platform/xml/domimpl.h"
#include "platform/xml/xmllib.h"

namespace xmldom {
namespace {

void Silent(void*, const char*, ...) {}

// A document of its own holding a copy of node (the whole document for a document).
xmlDocPtr CopyAsDocument(DomObject* obj)
{
    xmlDocPtr source = obj->Tree()->Doc();
    if (obj->IsDocument()) return xmlCopyDoc(source, 1);
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!doc) return nullptr;
    xmlNodePtr copy = xmlDocCopyNode(obj->Node(), doc, 1);
    if (!copy) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    xmlAddChild(reinterpret_cast<xmlNodePtr>(doc), copy);
    return doc;
}

}  // namespace

HRESULT DomObject::raw_transformNodeToObject(IXMLDOMNode* stylesheet, VARIANT outputObject)
{
    EnsureXmlLibrary();
    DomObject* style = From(stylesheet);
    if (!style) return E_INVALIDARG;
    if ((outputObject.vt != VT_UNKNOWN && outputObject.vt != VT_DISPATCH) || !outputObject.punkVal)
        return E_INVALIDARG;
    DomObject* target = From(outputObject.punkVal);
    if (!target || !target->IsDocument()) return E_INVALIDARG;
    if (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE) return E_INVALIDARG;

    // libxslt takes the stylesheet document over and marks up the source; both are copies.
    xmlDocPtr styleDoc = CopyAsDocument(style);
    if (!styleDoc) return E_OUTOFMEMORY;
    xsltStylesheetPtr xsl = xsltParseStylesheetDoc(styleDoc);
    if (!xsl) {
        xmlFreeDoc(styleDoc);
        return E_FAIL;
    }
    xmlDocPtr source = CopyAsDocument(this);
    if (!source) {
        xsltFreeStylesheet(xsl);
        return E_OUTOFMEMORY;
    }
    xsltTransformContextPtr ctxt = xsltNewTransformContext(xsl, source);
    xmlDocPtr result = nullptr;
    bool failed = true;
    if (ctxt) {
        xsltSetCtxtSecurityPrefs(xsltGetDefaultSecurityPrefs(), ctxt);
        xsltSetTransformErrorFunc(ctxt, nullptr, Silent);
        result = xsltApplyStylesheetUser(xsl, source, nullptr, nullptr, nullptr, ctxt);
        failed = !result || ctxt->state != XSLT_STATE_OK;
        xsltFreeTransformContext(ctxt);
    }
    std::string encoding = xsl->encoding ? reinterpret_cast<const char*>(xsl->encoding) : "";
    xsltFreeStylesheet(xsl);
    xmlFreeDoc(source);
    if (failed) {
        if (result) xmlFreeDoc(result);
        return E_FAIL;
    }
    target->ReplaceTree(result, encoding);
    return S_OK;
}

}  // namespace xmldom
