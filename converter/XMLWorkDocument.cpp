#include "converter/XMLWorkDocument.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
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

// Where the run of ASCII bytes from i ends (eight bytes a step while it lasts).
size_t AsciiRunEnd(const char* s, size_t i, size_t len)
{
    for (uint64_t eight; i + 8 <= len; i += 8) {
        std::memcpy(&eight, s + i, 8);
        if (eight & 0x8080808080808080ull) break;
    }
    while (i < len && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

// ASCII stands for itself; only the runs of other characters go through the conversion.
// Appended to out.
void AppendGb2312Text(const char* gbk, size_t len, std::string& out)
{
    const size_t room = out.size() + len + len / 16;
    if (out.capacity() < room) out.reserve(std::max(room, 2 * out.capacity()));
    size_t i = 0;
    while (i < len) {
        size_t start = i;
        i = AsciiRunEnd(gbk, i, len);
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
}

std::string Gb2312Text(const char* gbk, size_t len)
{
    std::string out;
    AppendGb2312Text(gbk, len, out);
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

// Pages written one by one are gathered up to this size and written together.
constexpr size_t kPagesWrittenAtOnce = 256 << 10;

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

// The root's tags as the document writes them, each on a line of its own once the root
// holds elements.
const char kRootStartTag[] = "<ZaventaProject>\n";
const char kRootEndTag[] = "</ZaventaProject>\n";

bool EndsWithText(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

constexpr mode_t kNoMode = static_cast<mode_t>(-1);

// Whether the work may be written under another name and renamed over path: nothing is
// there yet, or a regular file this process may write (whose permissions the new one
// takes, else kNoMode). A link, a folder or a file that cannot be written is left to the plain write,
// which answers as it does.
bool MayReplace(const std::string& disk, mode_t* mode)
{
    struct stat st {};
    if (::lstat(disk.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode) || ::access(disk.c_str(), W_OK) != 0) return false;
    *mode = st.st_mode & 07777;
    return true;
}

// A new file beside disk for writing, hidden and named after it and this process.
int CreateBeside(const std::string& disk, std::string* made)
{
    static std::atomic<unsigned> s_made{0};
    const size_t slash = disk.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : disk.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? disk : disk.substr(slash + 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string candidate =
            folder + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(++s_made) + ".part";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            *made = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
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
    if (m_nSaveFile >= 0) EndSave(E_FAIL);  // an unfinished work is not left behind
    m_bHeaderSaved = false;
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

BOOL CXMLWorkDocument::BeginSave(const CString& path)
{
    if (m_nSaveFile >= 0 || !m_pDocument || !m_pRoot || !m_ProjectInfo.Element) return FALSE;
    const std::string disk = DiskPath(path);
    mode_t mode = kNoMode;
    if (disk.empty() || !MayReplace(disk, &mode)) return FALSE;
    m_ProjectInfo.SaveXML();
    m_bHeaderSaved = true;
    // The document so far, but for the root's end tag, begins the file.
    std::string head;
    if (FAILED(m_pDocument->raw_saveToBuffer(&head)) || !EndsWithText(head, kRootEndTag)) return FALSE;
    head.resize(head.size() - std::strlen(kRootEndTag));
    const size_t root = head.find(kRootStartTag);
    if (root == std::string::npos) return FALSE;
    std::string saving;
    const int fd = CreateBeside(disk, &saving);
    if (fd < 0) return FALSE;
    m_nSaveFile = fd;
    m_strSavePath = disk;
    m_strSavingPath = std::move(saving);
    m_strRootHead = head.substr(0, root + std::strlen(kRootStartTag));
    m_hrSave = mode != kNoMode && ::fchmod(fd, mode) != 0 ? FromErrno(errno) : S_OK;
    if (SUCCEEDED(m_hrSave)) m_hrSave = WriteAll(fd, Gb2312Text(head.data(), head.size()));
    // From here on the root holds one page at a time.
    m_pRoot->raw_removeChild(m_ProjectInfo.Element, nullptr);
    return TRUE;
}

void CXMLWorkDocument::SavePage(IXMLDOMElement* pageElement)
{
    if (m_nSaveFile < 0 || !pageElement) return;
    if (SUCCEEDED(m_hrSave)) {
        // The root holds this page alone: the page is what the document writes between
        // the root's tags. The buffers keep their room from page to page.
        std::string& bytes = m_strPageBytes;
        m_hrSave = m_pDocument->raw_saveToBuffer(&bytes);
        const size_t from = m_strRootHead.size(), end = std::strlen(kRootEndTag);
        if (SUCCEEDED(m_hrSave) &&
            (bytes.compare(0, from, m_strRootHead) != 0 || bytes.size() < from + end || !EndsWithText(bytes, kRootEndTag)))
            m_hrSave = E_FAIL;
        if (SUCCEEDED(m_hrSave)) {
            AppendGb2312Text(bytes.data() + from, bytes.size() - from - end, m_strPageText);
            if (m_strPageText.size() >= kPagesWrittenAtOnce) {
                m_hrSave = WriteAll(m_nSaveFile, m_strPageText);
                m_strPageText.clear();
            }
        }
    }
    m_pRoot->raw_removeChild(pageElement, nullptr);
}

HRESULT CXMLWorkDocument::EndSave(HRESULT hr)
{
    std::string().swap(m_strPageBytes);
    std::string().swap(m_strPageText);
    if (::close(m_nSaveFile) != 0 && SUCCEEDED(hr)) hr = FromErrno(errno);
    m_nSaveFile = -1;
    if (SUCCEEDED(hr) && ::rename(m_strSavingPath.c_str(), m_strSavePath.c_str()) != 0) hr = FromErrno(errno);
    if (FAILED(hr)) ::unlink(m_strSavingPath.c_str());
    return hr;
}

BOOL CXMLWorkDocument::Save(const CString& path)
{
    HRESULT hr = S_OK;
    if (m_nSaveFile >= 0) {
        hr = m_hrSave;
        if (SUCCEEDED(hr)) {
            m_strPageText += kRootEndTag;
            hr = WriteAll(m_nSaveFile, m_strPageText);
        }
        hr = EndSave(hr);
    } else {
        if (!m_bHeaderSaved) m_ProjectInfo.SaveXML();
        // The document's own save writes it indented, as an identity stylesheet would,
        // without the stylesheet's copies of a work that can run to thousands of pages.
        std::string bytes;
        hr = m_pDocument->raw_saveToBuffer(&bytes);
        if (SUCCEEDED(hr)) hr = WriteWorkFile(path, bytes);
    }
    if (FAILED(hr)) {
        CString text;
        text.Format(kXmlSaveFailed, static_cast<unsigned>(hr));
        MessageBox(nullptr, text, nullptr, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

DWORD CXMLWorkDocument::WorkVersion()
{
    if (!m_pRootStorage || m_pVersionRead != m_pRootStorage) {
        m_dwWorkVersion = ReadWorkVersion();
        m_pVersionRead = m_dwWorkVersion != 0xFFFFFFFF ? m_pRootStorage : nullptr;
    }
    return m_dwWorkVersion;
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
