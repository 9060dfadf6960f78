// The work file as the upload worker reads it: only the material paths below its
// "MaterialSource" elements.
#include "platform/ftp/errors.h"
#include "platform/text/codepage.h"
#include "platform/win/path.h"
#include "publisher/PubrelaySession.h"

IXMLDOMDocument* CPubrelaySession::LoadWorkDocument(const CString& path)
{
    m_workDoc = nullptr;
    IXMLDOMDocument* doc = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                  IID_IXMLDOMDocument, reinterpret_cast<void**>(&doc));
    if (FAILED(hr) || !doc) return nullptr;
    m_workDoc.Attach(doc);
    doc->put_async(VARIANT_FALSE);
    VARIANT_BOOL ok = VARIANT_FALSE;
    // The file on the disk, whose UTF-8 name goes to the DOM as it is.
    _variant_t source(text::Utf8ToUtf16(zvpath::Resolve(path.str())).c_str());
    doc->raw_load(source, &ok);  // a work that does not load names no materials
    return doc;
}

int CPubrelaySession::UploadMaterials()
{
    int code = ftp::kNoErr;
    if (!m_workDoc) return code;
    IXMLDOMNodeList* raw = nullptr;
    if (FAILED(m_workDoc->raw_getElementsByTagName(_bstr_t("MaterialSource//*"), &raw)) || !raw) return code;
    IXMLDOMNodeListPtr list(raw, false);
    long count = 0;
    list->get_length(&count);
    list->raw_reset();
    for (long i = 0; i < count; ++i) {
        IXMLDOMNode* node = nullptr;
        if (list->get_item(i, &node) != S_OK || !node) continue;
        IXMLDOMNodePtr item(node, false);
        DOMNodeType type = NODE_INVALID;
        if (FAILED(item->get_nodeType(&type)) || type != NODE_ELEMENT) continue;
        _bstr_t text;
        if (FAILED(item->get_text(text.GetAddress())) || text.length() == 0) continue;
        // Stopped between two materials: nothing more goes.
        if (m_stopRequested.load()) return ftp::kErrAborted;
        code = UploadMaterial(CString(static_cast<const char*>(text)));
        if (code == ftp::kErrAborted || ServerUnreachable(code)) break;
    }
    return code;
}
