/*
 * Opens material libraries, which are OLE compound files, and hands out the storages and streams
 * in them by item path. A constructor call or OpenOnMemoryFile opens the root, then Opened notes
 * the path and exchanges the base information; a null m_pRootStorage afterwards marks a library
 * that cannot be used. OpenMaterialStream walks a path and enters what it opens in m_OpenList, so
 * later requests share the same objects. The storages in that list live by reference counts, which
 * every open item on the path adds to. The functions at the end keep a list of open libraries
 * found by path.
 */
#include "docmodel/MaterialBase.h"

#include <time.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/ZVBStream.h"
#include "platform/mfc/CAtlException.h"
#include "platform/net/address.h"
#include "platform/storage/docfile.h"
#include "platform/storage/oleconv.h"
#include "platform/text/codepage.h"
#include "platform/win/path.h"

namespace {

const OLECHAR kBaseInfo[] = u"BaseInfo";
const OLECHAR kBaseInfoEx[] = u"BaseInfoEx";
// The version a new library is written with; for an existing one ReadBaseInfo replaces it with the
// stored number.
const DWORD kBaseVersion = 2;

// The file of a library path for the storage functions: the path resolved for Linux
// (drive letters, "\" and letter case), which names it on the disk in UTF-8.
std::u16string StoragePath(const CString& path) { return text::Utf8ToUtf16(zvpath::Resolve(path.str())); }

// The lengths of the storage names above an item ("a\b\item" gives those of "a" and
// "a\b"), found without copying the path.
class PrefixEnds {
public:
    explicit PrefixEnds(const CString& path)
    {
        const size_t len = static_cast<size_t>(path.GetLength());
        const char* p = path.GetString();
        // Advances by whole characters, since the second byte of a double-byte character may equal
        // the backslash. For "a\b\item" the lengths found are 1 and 3.
        for (size_t i = 0; i < len; i += text::CharLength(p, i, len))
            if (p[i] == '\\') Add(static_cast<int>(i));
    }
    size_t size() const { return count_; }
    // Index 7 is the last in the fixed array and index 8 is the first in the vector.
    int operator[](size_t k) const { return k < kSmall ? small_[k] : more_[k - kSmall]; }

private:
    void Add(int end)
    {
        if (count_ < kSmall)
            small_[count_] = end;
        else
            more_.push_back(end);
        ++count_;
    }
    // Paths of up to eight levels are handled without a heap allocation.
    static constexpr size_t kSmall = 8;
    int small_[kSmall];
    std::vector<int> more_;
    size_t count_ = 0;
};

// The storage names above an item ("a\b\item" gives "a", "a\b"; with the item itself
// when it is a storage).
std::vector<CString> Prefixes(const CString& path, bool includeLast)
{
    std::vector<CString> out;
    PrefixEnds ends(path);
    for (size_t k = 0; k < ends.size(); ++k) out.push_back(path.Left(ends[k]));
    if (includeLast) out.push_back(path);
    return out;
}

// A stream may deliver fewer bytes than asked for and still report success; that is turned into
// E_FAIL, so a truncated library is not taken for a complete one.
HRESULT ReadExact(IStream* s, void* buf, ULONG cb)
{
    ULONG got = 0;
    HRESULT hr = s->Read(buf, cb, &got);
    if (FAILED(hr)) return hr;
    return got == cb ? S_OK : E_FAIL;
}

// The counterpart for writing: a partial write counts as a failure.
HRESULT WriteExact(IStream* s, const void* buf, ULONG cb)
{
    ULONG put = 0;
    HRESULT hr = s->Write(buf, cb, &put);
    if (FAILED(hr)) return hr;
    return put == cb ? S_OK : E_FAIL;
}

void PutDword(std::vector<BYTE>& out, DWORD v)
{
    // Lowest byte first whatever the machine's own order: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// The top byte is widened before its shift, because as an int a value of 0x80 or more would run
// into the sign bit.
DWORD GetDword(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

}  // namespace

// Opening and creating report failure differently. A library that cannot be opened leaves
// m_pRootStorage null without an exception, so callers must test it, while a file that cannot be
// created throws. Open mode 2 asks for writing.
CMaterialBase::CMaterialBase(LPCTSTR lpszPath, BOOL bCreate, int nOpenMode, DWORD dwFlag)
    : m_dwBaseVersion(kBaseVersion),
      m_dwBaseWord(0),
      m_dwBaseWord2(0),
      m_dwRenameCounter(0),
      m_pRootStorage(nullptr),
      m_nOpenMode(nOpenMode),
      m_dwFlag(dwFlag)
{
    std::memset(m_BaseText, 0, sizeof m_BaseText);
    CString path(lpszPath);
    // A library on a site is not a file: it comes through its work's gate, without holding
    // up the caller (SiteLibrary.h).
    if (path.IsEmpty() || IsSiteLibraryPath(path)) return;
    const std::u16string file = StoragePath(path);

    if (!bCreate) {
        // A missing file or one that is no compound file ends here, with the root still null.
        if (StgIsStorageFile(file.c_str()) != S_OK) return;
        // Transacted mode keeps changes out of the file until a commit, and denying nothing lets
        // others have the same library open meanwhile.
        const DWORD mode = STGM_TRANSACTED | STGM_SHARE_DENY_NONE | STGM_NOSNAPSHOT;
        HRESULT hr = StgOpenStorage(file.c_str(), nullptr, mode | (m_nOpenMode == 2 ? STGM_READWRITE : STGM_READ),
                                    nullptr, 0, &m_pRootStorage);
        if (FAILED(hr)) {
            // The second try is for reading only. The mode is lowered along with it, so that
            // OpenMaterialStream refuses creation and asks for read access from then on.
            m_nOpenMode = 0;
            hr = StgOpenStorage(file.c_str(), nullptr, mode | STGM_READ, nullptr, 0, &m_pRootStorage);
            if (FAILED(hr)) {
                m_pRootStorage = nullptr;
                return;
            }
        }
    } else {
        IStorage* created = nullptr;
        HRESULT hr =
            StgCreateDocfile(file.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &created);
        if (FAILED(hr)) AtlThrow(hr);
        // The new file is closed at once because it was created for exclusive use. It is then
        // opened again in the shared, transacted way that existing libraries use.
        created->Release();
        hr = StgOpenStorage(file.c_str(), nullptr,
                            STGM_TRANSACTED | STGM_SHARE_DENY_NONE | STGM_NOSNAPSHOT | STGM_READWRITE, nullptr, 0,
                            &m_pRootStorage);
        if (FAILED(hr)) {
            m_pRootStorage = nullptr;
            AtlThrow(hr);
        }
    }

    Opened(path, bCreate);
}

void CMaterialBase::Opened(const CString& path, BOOL bCreate)
{
    m_strPath = path;
    // The folder is the part before the last "\", or before the last "/" if the path has no "\". A
    // bare file name gives an empty folder.
    int cut = path.ReverseFind('\\');
    if (cut < 0) cut = path.ReverseFind('/');
    m_strFolder = cut >= 0 ? path.Left(cut) : CString();
    // A library whose base information cannot be read or written is given up again, which the null
    // root tells the caller.
    if (!SerializeBaseInfo(bCreate)) {
        m_pRootStorage->Release();
        m_pRootStorage = nullptr;
    }
}

// Opens a library from memory, for reading only. The caller owns the result and must delete it;
// null means the data was no usable library.
CMaterialBase* CMaterialBase::OpenOnMemoryFile(LPCTSTR lpszPath, int fd, std::shared_ptr<void> kept)
{
    // The empty path makes the constructor return before it touches a file, and mode 0 rules out
    // creating items later.
    auto base = std::make_unique<CMaterialBase>("", FALSE, 0, 0);
    if (FAILED(cfb::OpenDocfileOnMemoryFile(fd, &base->m_pRootStorage))) {
        base->m_pRootStorage = nullptr;
        return nullptr;
    }
    base->Opened(CString(lpszPath), FALSE);
    if (!base->m_pRootStorage) return nullptr;
    // Members are destroyed after the destructor's body, so the kept object outlives the root
    // storage that is released there.
    base->m_kept = std::move(kept);
    return base.release();
}

CMaterialBase::~CMaterialBase()
{
    // Streams first (from the tail): the wrappers may still be held by monikers, so they
    // are detached rather than freed; then the storages, each released until it closes.
    std::vector<CZVBStream*> streams;
    POSITION pos = m_OpenList.GetTailPosition();
    while (pos) {
        // The position is saved because GetPrev moves pos on, and the entry may be removed
        // afterwards.
        POSITION cur = pos;
        tagBaseOpenStgInfo info = m_OpenList.GetPrev(pos);
        if (info.nType == 1) {
            m_OpenList.RemoveAt(cur);
            streams.push_back(static_cast<CZVBStream*>(info.pObject));
        }
    }
    // Detaching releases storages, which may take their entries out of the list.
    for (CZVBStream* s : streams) s->Detach();
    // From the tail, inner storages close before outer ones, since a path is entered from the
    // outside in. The inner loop also uses up references that callers still hold, so a storage
    // obtained from OpenMaterialStream must not be used after this.
    while (!m_OpenList.IsEmpty()) {
        tagBaseOpenStgInfo info = m_OpenList.RemoveTail();
        while (info.pObject->Release() != 0) {
        }
    }
    if (m_pRootStorage) m_pRootStorage->Release();
    m_pRootStorage = nullptr;
}

CString CMaterialBase::NormalizeItemPath(LPCTSTR lpszItemPath)
{
    CString path(lpszItemPath);
    path.Replace('/', '\\');  // characters, not bytes: a GBK trail byte may be 0x5C
    // Separators in front are dropped, so that "/a/b" and "a\b" find the same entry in the list.
    // One at the end stays.
    int lead = 0;
    while (lead < path.GetLength() && path[lead] == '\\') ++lead;
    return lead == 0 ? path : path.Mid(lead);
}

BOOL CMaterialBase::SerializeBaseInfo(BOOL bStoring) { return bStoring ? WriteBaseInfo() : ReadBaseInfo(); }

BOOL CMaterialBase::ReadBaseInfo()
{
    IStream* s = nullptr;
    if (FAILED(m_pRootStorage->OpenStream(kBaseInfo, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s))) return FALSE;
    BOOL ok = FALSE;
    STATSTG st;
    // The fixed part is two DWORDs, 64 bytes of text and a third DWORD at offset 72, 76 bytes in
    // all. WriteBaseInfo must keep the same layout.
    BYTE fixed[76];
    if (SUCCEEDED(s->Stat(&st, STATFLAG_NONAME)) && st.cbSize.QuadPart > 0 &&
        SUCCEEDED(ReadExact(s, fixed, sizeof fixed))) {
        m_dwBaseVersion = GetDword(fixed);
        m_dwBaseWord = GetDword(fixed + 4);
        std::memcpy(m_BaseText, fixed + 8, sizeof m_BaseText);
        m_dwBaseWord2 = GetDword(fixed + 72);
        // The text, with the archive's length prefix of 1, 3 or 7 bytes, is read past.
        BYTE b = 0;
        WORD w = 0;
        DWORD n = 0;
        HRESULT hr = ReadExact(s, &b, 1);
        if (SUCCEEDED(hr)) {
            // A single byte below 0xFF is the length itself. 0xFF announces a 16-bit length, and
            // 0xFFFF there announces a 32-bit one.
            n = b;
            if (b == 0xFF) {
                BYTE two[2];
                hr = ReadExact(s, two, 2);
                w = static_cast<WORD>(two[0] | (two[1] << 8));
                n = w;
                if (SUCCEEDED(hr) && w == 0xFFFF) {
                    BYTE four[4];
                    hr = ReadExact(s, four, 4);
                    n = GetDword(four);
                } else if (w == 0xFFFE) {
                    hr = E_FAIL;  // a wide string, which libraries never hold
                }
            }
        }
        ULARGE_INTEGER here;
        LARGE_INTEGER zero, skip;
        zero.QuadPart = 0;
        skip.QuadPart = n;
        // Moving by zero is the way to ask for the current position.
        if (SUCCEEDED(hr)) hr = s->Seek(zero, STREAM_SEEK_CUR, &here);
        // Checked here because a seek past the end of a stream can succeed. The sum is formed in
        // 64 bits, so a huge length cannot wrap round and pass.
        if (SUCCEEDED(hr) && here.QuadPart + n > st.cbSize.QuadPart) hr = E_FAIL;
        if (SUCCEEDED(hr)) hr = s->Seek(skip, STREAM_SEEK_CUR, nullptr);
        m_strBaseInfoText.Empty();
        BYTE counter[4];
        if (SUCCEEDED(hr)) hr = ReadExact(s, counter, 4);
        if (SUCCEEDED(hr)) {
            // The result turns TRUE only with this last value. On a failure some members may
            // already hold values read from the file, but Opened then drops the root.
            m_dwRenameCounter = GetDword(counter);
            ok = TRUE;
        }
    }
    s->Release();
    return ok;
}

BOOL CMaterialBase::WriteBaseInfo()
{
    std::vector<BYTE> info;
    PutDword(info, m_dwBaseVersion);
    PutDword(info, m_dwBaseWord);
    info.insert(info.end(), m_BaseText, m_BaseText + sizeof m_BaseText);
    PutDword(info, m_dwBaseWord2);
    DWORD n = static_cast<DWORD>(m_strBaseInfoText.GetLength());
    // A length of 5 takes one byte, 300 gives FF 2C 01, and 65534 gives FF FF FF FE FF 00 00. The
    // limit is 0xFFFE because that value and 0xFFFF have their own meaning in the 16-bit form.
    if (n < 0xFF) {
        info.push_back(static_cast<BYTE>(n));
    } else if (n < 0xFFFE) {
        info.push_back(0xFF);
        info.push_back(static_cast<BYTE>(n));
        info.push_back(static_cast<BYTE>(n >> 8));
    } else {
        info.insert(info.end(), {0xFF, 0xFF, 0xFF});
        PutDword(info, n);
    }
    info.insert(info.end(), m_strBaseInfoText.GetString(), m_strBaseInfoText.GetString() + n);
    PutDword(info, m_dwRenameCounter);

    const DWORD mode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
    IStream* s = nullptr;
    if (FAILED(m_pRootStorage->CreateStream(kBaseInfo, mode, 0, 0, &s))) return FALSE;
    HRESULT hr = WriteExact(s, info.data(), static_cast<ULONG>(info.size()));
    s->Release();
    if (FAILED(hr)) return FALSE;

    std::vector<BYTE> ex;
    // The second stream holds the current time twice, in seconds cut to 32 bits. ReadBaseInfo does
    // not look at it.
    DWORD now = static_cast<DWORD>(time(nullptr));
    PutDword(ex, now);
    PutDword(ex, now);
    if (FAILED(m_pRootStorage->CreateStream(kBaseInfoEx, mode, 0, 0, &s))) return FALSE;
    hr = WriteExact(s, ex.data(), static_cast<ULONG>(ex.size()));
    s->Release();
    if (FAILED(hr)) return FALSE;
    // The root is transacted, so neither stream reaches the file before this. The commit is
    // refused if someone else has changed the file since it was opened, and the caller then gets
    // FALSE.
    return SUCCEEDED(m_pRootStorage->Commit(STGC_ONLYIFCURRENT));
}

POSITION CMaterialBase::FindOpen(const CString& path, int nType) const
{
    return FindOpen(path.GetString(), static_cast<size_t>(path.GetLength()), nType);
}

// The length is passed separately so that the front part of a longer path can be looked up without
// a copy. The type is compared as well, 0 for a storage and 1 for a stream, and letter case is
// ignored.
POSITION CMaterialBase::FindOpen(const char* path, size_t len, int nType) const
{
    POSITION pos = m_OpenList.GetHeadPosition();
    while (pos) {
        POSITION cur = pos;
        const tagBaseOpenStgInfo& info = m_OpenList.GetNext(pos);
        if (info.nType == nType &&
            text::CompareNoCase(info.strPath.GetString(), static_cast<size_t>(info.strPath.GetLength()), path, len) == 0)
            return cur;
    }
    return nullptr;
}

// Only compares the pointer and never follows it, so it can be called for an object that has just
// been released for the last time.
void CMaterialBase::RemoveOpen(IUnknown* pObject)
{
    POSITION pos = m_OpenList.GetHeadPosition();
    while (pos) {
        POSITION cur = pos;
        if (m_OpenList.GetNext(pos).pObject == pObject) {
            m_OpenList.RemoveAt(cur);
            return;
        }
    }
}

// Adds one reference to each listed storage above the item: "a" and "a\b" for "a\b\item".
// ReleaseStorages takes the same references back, so calls of the two have to balance.
void CMaterialBase::AddRefStorages(const CString& itemPath)
{
    PrefixEnds ends(itemPath);
    for (size_t k = 0; k < ends.size(); ++k) {
        POSITION pos = FindOpen(itemPath.GetString(), static_cast<size_t>(ends[k]), 0);
        if (pos) m_OpenList.GetAt(pos).pObject->AddRef();
    }
}

void CMaterialBase::ReleaseStorages(const CString& itemPath)
{
    PrefixEnds ends(itemPath);
    // Goes from the innermost storage outwards, so a child is let go before the storage that
    // contains it.
    for (size_t k = ends.size(); k-- > 0;) {
        POSITION pos = FindOpen(itemPath.GetString(), static_cast<size_t>(ends[k]), 0);
        if (!pos) continue;
        IUnknown* stg = m_OpenList.GetAt(pos).pObject;
        // At zero the storage is gone, and its entry must leave the list at once, or FindOpen
        // would hand out a dead pointer.
        if (stg->Release() == 0) m_OpenList.RemoveAt(pos);
    }
}

HRESULT CMaterialBase::CommitStorages(const CString& itemPath)
{
    HRESULT result = S_OK;
    PrefixEnds ends(itemPath);
    // The order matters: committing an inner storage only passes its changes to the one around it,
    // which therefore has to be committed later. The root is not among the prefixes, so it is not
    // committed here.
    for (size_t k = ends.size(); k-- > 0;) {
        POSITION pos = FindOpen(itemPath.GetString(), static_cast<size_t>(ends[k]), 0);
        if (!pos) continue;
        HRESULT hr = static_cast<IStorage*>(m_OpenList.GetAt(pos).pObject)->Commit(STGC_ONLYIFCURRENT);
        // The first error is the one reported, but the remaining storages are still committed.
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
}

// Returns 1 with an object in ppResult, or -1 with null there. An nStreamWanted of 0 asks for a
// storage, any other value for a stream.
int CMaterialBase::OpenMaterialStream(LPCTSTR lpszItemPath, void** ppResult, BOOL bCreate, int nStreamWanted)
{
    if (!ppResult) return -1;
    *ppResult = nullptr;
    // 1. Nothing open, or creation asked of a read-only library.
    if (!m_pRootStorage || (bCreate && m_nOpenMode == 0)) return -1;

    // 2. The normalised path; the root for an empty storage path.
    CString path = NormalizeItemPath(lpszItemPath);
    if (path.IsEmpty()) {
        if (nStreamWanted != 0) return -1;
        m_pRootStorage->AddRef();
        *ppResult = m_pRootStorage;
        return 1;
    }
    const DWORD access = m_nOpenMode == 2 ? STGM_READWRITE : STGM_READ;

    // 3. The storages along the path, from the cache while every prefix so far was there.
    std::vector<CString> prefixes = Prefixes(path, nStreamWanted == 0);
    // Holds one reference for each level this call has passed. On failure undo gives them back
    // from the inside out: storages opened just now reach zero and leave the list, while those
    // others use remain.
    std::vector<IStorage*> taken;
    auto undo = [&]() {
        for (size_t i = taken.size(); i-- > 0;)
            if (taken[i]->Release() == 0) RemoveOpen(taken[i]);
        return -1;
    };
    IStorage* parent = m_pRootStorage;
    bool cached = true;
    for (const CString& prefix : prefixes) {
        CString name = prefix.Mid(prefix.ReverseFind('\\') + 1);
        IStorage* stg = nullptr;
        if (cached) {
            POSITION pos = FindOpen(prefix, 0);
            if (pos) {
                stg = static_cast<IStorage*>(m_OpenList.GetAt(pos).pObject);
                stg->AddRef();
            }
        }
        if (!stg) {
            cached = false;
            // Two separators in a row give an empty name, which cannot be opened.
            if (name.IsEmpty()) return undo();
            HRESULT hr = parent->OpenStorage(CT2COLE(name), nullptr, access | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE,
                                             nullptr, 0, &stg);
            // Only a storage that is not there is created. After any other error, such as a
            // refused access, STGM_CREATE could replace an existing one.
            if (hr == STG_E_FILENOTFOUND && bCreate)
                hr = parent->CreateStorage(CT2COLE(name),
                                           STGM_CREATE | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                           &stg);
            if (FAILED(hr)) return undo();
            // The entry takes no reference of its own; the one that came from opening is the one
            // counted in taken.
            m_OpenList.AddTail(tagBaseOpenStgInfo{prefix, 0, stg});
        }
        taken.push_back(stg);
        parent = stg;
    }

    if (nStreamWanted == 0) {
        // The caller's own reference; the one taken above keeps the storage in the cache
        // (a caller releasing its storage must not close it under the cache).
        parent->AddRef();
        *ppResult = parent;
        return 1;
    }

    // 4. The stream: the cached one, or opened (or created) in its storage.
    POSITION pos = FindOpen(path, 1);
    if (pos) {
        CZVBStream* same = static_cast<CZVBStream*>(m_OpenList.GetAt(pos).pObject);
        // Only the stream's own count goes up, because the walk above has already added this
        // request's reference to every storage on the path.
        same->AddRefStreamOnly();
        *ppResult = same;
        return 1;
    }
    CString name = path.Mid(path.ReverseFind('\\') + 1);
    // A path that ends in a separator names no stream.
    if (name.IsEmpty()) return undo();
    IStream* stm = nullptr;
    HRESULT hr = parent->OpenStream(CT2COLE(name), nullptr, access | STGM_SHARE_EXCLUSIVE, 0, &stm);
    if (hr == STG_E_FILENOTFOUND && bCreate)
        hr = parent->CreateStream(CT2COLE(name), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stm);
    if (FAILED(hr)) return undo();
    // On success undo is not run: the references from the walk stay, and keep the storages open as
    // long as the stream needs them.
    CZVBStream* wrapper = new CZVBStream(stm, path, this);
    m_OpenList.AddTail(tagBaseOpenStgInfo{path, 1, wrapper});
    *ppResult = wrapper;
    return 1;
}

// Returns the library already open for the path, or opens it and adds it to the list, which then
// owns it. dwValue is stored only with a new entry; for a library that was found it has no effect.
CMaterialBase* FindOrOpenMaterialLibrary(CList<tagMaterialInfo>& list, LPCTSTR lpszPath, DWORD dwValue)
{
    // The first entry of the path; one without a library is as if nothing were found.
    if (CMaterialBase* found = FindMaterialLibrary(list, lpszPath)) return found;
    // Mode 2 asks for writing, but the constructor falls back to reading if that fails, so the
    // result may be a read-only library.
    CMaterialBase* base = new CMaterialBase(lpszPath, FALSE, 2, 0);
    if (!base->m_pRootStorage) {
        delete base;
        return nullptr;
    }
    list.AddTail(tagMaterialInfo{CString(lpszPath), base, dwValue});
    return base;
}

CMaterialBase* FindMaterialLibrary(const CList<tagMaterialInfo>& list, LPCTSTR lpszPath)
{
    CString wanted(lpszPath);
    // Both sides are compared with "/" and without regard to case, so "D:\Lib\X" finds "d:/lib/x".
    // The changes are made to copies; the list keeps its paths as given.
    wanted.Replace('\\', '/');
    POSITION pos = list.GetHeadPosition();
    while (pos) {
        const tagMaterialInfo& info = list.GetNext(pos);
        CString have = info.strPath;
        have.Replace('\\', '/');
        if (have.CompareNoCase(wanted) == 0) return info.pBase;
    }
    return nullptr;
}

bool IsSiteLibraryPath(const CString& path)
{
    const zvnet::AddressKind kind = zvnet::ParseAddress(path.str()).kind;
    // Only http and https addresses count as a site; the constructor treats any other path as a
    // file.
    return kind == zvnet::AddressKind::Http || kind == zvnet::AddressKind::Https;
}

// Deletes the libraries along with their entries, so pointers obtained from the two find functions
// are no longer valid afterwards. An entry with a null library does no harm.
void CloseMaterialLibraries(CList<tagMaterialInfo>& list)
{
    while (!list.IsEmpty()) delete list.RemoveHead().pBase;
}
