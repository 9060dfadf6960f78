#include "converter/XMLWorkDocument.h"

#include "converter/DiskPath.h"
#include "platform/com/comerror.h"
#include "platform/storage/oleconv.h"
#include "platform/storage/olestreamfile.h"
#include "platform/text/codepage.h"
#include "platform/ui/messagebox.h"

namespace conv {

namespace {
const char kXmlCreateFailed[] = "[错误] 转换不成功：创建XML文档出错\r\n";
const char kXmlSaveFailed[] = "保存作品失败: %x！";
const char kIdentityStylesheet[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"xml\" indent=\"yes\" encoding=\"GB2312\"/>"
    "<xsl:template match=\"/\"><xsl:apply-templates select=\"@* | node()\"/></xsl:template>"
    "<xsl:template match=\"@*| node()\"><xsl:copy><xsl:apply-templates select=\"@* | node()\"/></xsl:copy>"
    "</xsl:template></xsl:stylesheet>";

IXMLDOMDocumentPtr NewDocument()
{
    IXMLDOMDocumentPtr doc;
    if (FAILED(doc.CreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER))) return nullptr;
    return doc;
}
}  // namespace

CXMLWorkDocument::~CXMLWorkDocument() { Clear(); }

void CXMLWorkDocument::Clear()
{
    m_ProjectInfo.Clear();
    m_pRoot = nullptr;
    m_pDocument = nullptr;
}

BOOL CXMLWorkDocument::Create(int* pErrorCount, CString* pReportText)
{
    m_pDocument = nullptr;
    m_pDocument = NewDocument();
    if (m_pDocument) {
        m_pDocument->appendChild(m_pDocument->createProcessingInstruction("xml", "version='1.0' encoding='GB2312'"));
        m_pDocument->put_async(VARIANT_FALSE);
        m_pRoot = m_pDocument->createElement("ZaventaProject");
        if (m_pRoot) {
            m_pDocument->appendChild(m_pRoot);
            m_ProjectInfo.Element = m_pDocument->createElement("ProjectInfo");
            if (m_ProjectInfo.Element) {
                m_pRoot->appendChild(m_ProjectInfo.Element);
                return TRUE;
            }
        }
    }
    ++*pErrorCount;
    *pReportText += kXmlCreateFailed;
    return FALSE;
}

BOOL CXMLWorkDocument::Save(const CString& path)
{
    m_ProjectInfo.SaveXML();
    _variant_t destination(_bstr_t(OlePath(path).c_str()));
    HRESULT hr = E_FAIL;
    try {
        IXMLDOMDocumentPtr style = NewDocument();
        IXMLDOMDocumentPtr out = NewDocument();
        if (style && out && style->loadXML(kIdentityStylesheet) == VARIANT_TRUE) {
            m_pDocument->transformNodeToObject(style, _variant_t(static_cast<IUnknown*>(out.GetInterfacePtr())));
            if (out->selectSingleNode("ZaventaProject")) hr = out->save(destination);
            else hr = m_pDocument->save(destination);
        } else {
            hr = m_pDocument->save(destination);
        }
    } catch (const _com_error&) {
        hr = m_pDocument->save(destination);
    }
    if (FAILED(hr)) {
        CString text;
        text.Format(kXmlSaveFailed, static_cast<unsigned>(hr));
        MessageBox(nullptr, text, nullptr, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

DWORD CXMLWorkDocument::ReadWorkVersion()
{
    if (!m_pRootStorage) return 0xFFFFFFFF;
    IStream* pStream = nullptr;
    if (FAILED(m_pRootStorage->OpenStream(CT2COLE("_Version"), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &pStream)) ||
        !pStream)
        return 0xFFFFFFFF;
    COleStreamFile file(pStream);
    DWORD version = 0xFFFFFFFF;
    try {
        CArchive ar(&file, CArchive::load);
        if (file.GetLength() != 0) ar >> version;
    } catch (const CException&) {
        version = 0xFFFFFFFF;
    }
    return version;
}

}  // namespace conv
