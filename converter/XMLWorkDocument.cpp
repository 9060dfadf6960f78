#include "converter/XMLWorkDocument.h"

#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <unistd.h>

#include "converter/DiskPath.h"
#include "platform/storage/oleconv.h"
#include "platform/storage/olestreamfile.h"
#include "platform/text/codepage.h"
#include "platform/ui/messagebox.h"

namespace conv {

namespace {
const char kXmlCreateFailed[] = "[错误] 转换不成功：创建XML文档出错\r\n";
const char kXmlSaveFailed[] = "保存作品失败: %x！";

// The document as the library writes it under its GB2312 declaration holds GBK; readers of
// that label know GB2312 only, so every other character becomes a character reference.
// The converter's element and attribute names are ASCII, so the references all stand in
// texts and attribute values.
std::string CharacterReference(char32_t c) { return "&#" + std::to_string(static_cast<unsigned long>(c)) + ";"; }

// ASCII stands for itself; only the runs of other characters go through the conversion.
std::string Gb2312Text(const char* gbk, size_t len)
{
    std::string out;
    out.reserve(len + len / 16);
    size_t i = 0;
    while (i < len) {
        size_t start = i;
        while (i < len && static_cast<unsigned char>(gbk[i]) < 0x80) ++i;
        out.append(gbk + start, i - start);
        // Whole characters: a lead byte with its trail byte, which may be in ASCII's
        // range (four bytes when a digit follows the lead byte).
        start = i;
        while (i < len && static_cast<unsigned char>(gbk[i]) >= 0x80) {
            const bool four = i + 1 < len && gbk[i + 1] >= '0' && gbk[i + 1] <= '9';
            i += four ? 4 : 2;
        }
        if (i > len) i = len;
        if (i > start) out += text::GbkToGb2312(std::string(gbk + start, i - start), CharacterReference);
    }
    return out;
}

HRESULT FromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return HRESULT_FROM_WIN32(3);  // path not found
    case ENOSPC: return HRESULT_FROM_WIN32(112);  // disk full
    default: return E_ACCESSDENIED;
    }
}

// glibc's own limit of the blocks its fast lists keep.
constexpr int kDefaultFastBlock = 64 * sizeof(size_t) / 4;

// The part of the document converted and written at a time.
constexpr size_t kWritePiece = 1 << 20;

// Where the piece from start ends: after a line feed, which is never part of a double-byte
// character, near kWritePiece bytes on.
size_t PieceEnd(const std::string& gbk, size_t start)
{
    if (gbk.size() - start <= kWritePiece) return gbk.size();
    size_t feed = gbk.rfind('\n', start + kWritePiece - 1);
    if (feed == std::string::npos || feed < start) feed = gbk.find('\n', start + kWritePiece);
    return feed == std::string::npos ? gbk.size() : feed + 1;
}

HRESULT WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n >= 0)
            done += static_cast<size_t>(n);
        else if (errno != EINTR)
            return FromErrno(errno);
    }
    return S_OK;
}

// Writes the document (GBK) as GB2312 a piece at a time, so that no second whole copy of
// a large work is held, or reports why not; a failed write leaves no partial work behind.
HRESULT WriteWorkFile(const CString& path, const std::string& gbk)
{
    const std::string disk = DiskPath(path);
    if (disk.empty()) return E_INVALIDARG;
    const int fd = ::open(disk.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return FromErrno(errno);
    HRESULT hr = S_OK;
    for (size_t start = 0; start < gbk.size() && SUCCEEDED(hr);) {
        const size_t end = PieceEnd(gbk, start);
        hr = WriteAll(fd, Gb2312Text(gbk.data() + start, end - start));
        start = end;
    }
    if (::close(fd) != 0 && SUCCEEDED(hr)) hr = FromErrno(errno);
    if (FAILED(hr)) ::unlink(disk.c_str());
    return hr;
}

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
    if (!m_pDocument) return;
    // A work's tree is millions of small blocks. Left in the allocator's fast lists they
    // would all be coalesced at once later, by whichever thread next frees or asks for a
    // large block (the dialog's, say); coalesced as they are freed they cost no more.
    mallopt(M_MXFAST, 0);
    m_pDocument = nullptr;
    mallopt(M_MXFAST, kDefaultFastBlock);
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
    // The document's own save writes it indented, as an identity stylesheet would, without
    // the stylesheet's copies of a work that can run to thousands of pages.
    std::string bytes;
    HRESULT hr = m_pDocument->raw_saveToBuffer(&bytes);
    if (SUCCEEDED(hr)) hr = WriteWorkFile(path, bytes);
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
