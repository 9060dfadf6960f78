/*
 * Moves numbers, counted strings and whole object graphs between memory and a CFile through one
 * buffer. Values pass through Read and Write, which refill or flush the buffer as it runs out or
 * fills. Objects add a numbering on top: each class and each object gets the next index when first
 * met, and later mentions are stored as that index alone. Storing keeps the numbers in m_storeMap
 * and loading in m_loadArray, so both sides must number in exactly the same order. An archive
 * works in one direction, fixed at construction, and a stored one needs Close for write errors to
 * reach the caller.
 */
#include "platform/mfc/CArchive.h"

#include <climits>
#include <cstring>

#include "platform/text/codepage.h"

namespace {
const WORD wNullTag = 0;
const WORD wNewClassTag = 0xFFFF;
const WORD wClassTag = 0x8000;
// Says that the full tag follows as a DWORD. Indexes from 0x7FFF up need this form, as the short
// one would collide with this value or, once the class bit is added, with wNewClassTag.
const WORD wBigObjectTag = 0x7FFF;
const DWORD dwBigClassTag = 0x80000000;
// Stays below bit 31, so an index cannot be mistaken for one carrying dwBigClassTag.
const DWORD nMaxMapCount = 0x3FFFFFFE;
const size_t kMaxClassName = 64;
// The newest registered class of that name derived from the requested one: two class
// families linked into one program may each register a class of one name. The chain runs
// newest first from the newest class of the name.
CRuntimeClass* FindClass(const char* name, const CRuntimeClass* requested)
{
    for (CRuntimeClass* c = CRuntimeClass::FromName(name); c; c = c->m_pNextClass) {
        if (std::strcmp(c->m_lpszClassName, name) == 0 && (!requested || c->IsDerivedFrom(requested))) return c;
    }
    return nullptr;
}
}  // namespace

void AfxThrowArchiveException(int cause) { throw CArchiveException(cause); }
void AfxThrowFileException(int cause, LONG osError) { throw CFileException(cause, osError); }
void AfxThrowMemoryException() { throw CMemoryException(); }

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void*)
    : m_pFile(pFile),
      m_bLoading((nMode & load) != 0),
      m_bNoFlushOnDelete((nMode & bNoFlushOnDelete) != 0),
      m_nBufSize(static_cast<size_t>(nBufSize < 128 ? 128 : nBufSize))
{
    if (m_nBufSize > kInlineBuffer) m_heapBuf.reset(new BYTE[m_nBufSize]);
    m_buf = m_heapBuf ? m_heapBuf.get() : m_inline;
    // Takes index 0, which as a tag means null. Real entries then start at 1, in step with
    // m_nMapCount.
    m_loadArray.push_back({nullptr, nullptr, 0});
}

CArchive::~CArchive()
{
    if (m_bClosed || !m_pFile) return;
    if (!m_bLoading && !m_bNoFlushOnDelete) {
        try {
            Flush();
        } catch (...) {
            // A destructor cannot report a failed write; Close does.
        }
    }
}

// The buffer fields mean different things in each direction, so a call in the wrong one must stop
// before it touches them.
void CArchive::RequireLoading() const
{
    if (!m_bLoading) AfxThrowArchiveException(CArchiveException::writeOnly);
}

void CArchive::RequireStoring() const
{
    if (m_bLoading) AfxThrowArchiveException(CArchiveException::readOnly);
}

// Overwrites the buffer, so it may run only once everything in it has been handed out. A length of
// 0 afterwards means the end of the file.
void CArchive::FillBuffer()
{
    m_nBufPos = 0;
    m_nBufLen = m_pFile->Read(m_buf, static_cast<UINT>(m_nBufSize));
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    RequireLoading();
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nMax) {
        if (m_nBufPos == m_nBufLen) {
            // With the buffer empty, a request at least as large as the buffer goes straight to
            // the caller's memory. With a 4096-byte buffer holding 100 bytes, a read of 10000
            // copies those 100 and then asks the file for 9900 at once. That single read settles
            // the result, even when it comes back short.
            if (nMax - done >= m_nBufSize) {
                UINT n = m_pFile->Read(out + done, nMax - done);
                done += n;
                break;
            }
            FillBuffer();
            if (m_nBufLen == 0) break;
        }
        size_t n = std::min<size_t>(m_nBufLen - m_nBufPos, nMax - done);
        std::memcpy(out + done, m_buf + m_nBufPos, n);
        m_nBufPos += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::EnsureRead(void* lpBuf, UINT nCount)
{
    if (Read(lpBuf, nCount) != nCount) AfxThrowArchiveException(CArchiveException::endOfFile);
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    RequireStoring();
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    while (nMax > 0) {
        // A full buffer is written out only when more bytes arrive, so data that fills it exactly
        // waits for the next Write, Flush or Close.
        if (m_nBufLen == m_nBufSize) Flush();
        size_t n = std::min<size_t>(m_nBufSize - m_nBufLen, nMax);
        std::memcpy(m_buf + m_nBufLen, in, n);
        m_nBufLen += n;
        in += n;
        nMax -= static_cast<UINT>(n);
    }
}

void CArchive::Flush()
{
    if (m_bLoading) return;
    if (m_nBufLen) m_pFile->Write(m_buf, static_cast<UINT>(m_nBufLen));
    m_nBufLen = 0;
    m_pFile->Flush();
}

void CArchive::Close()
{
    if (m_bClosed) return;
    // Runs before the archive is marked closed: if the write throws, the archive still counts as
    // open and keeps its file.
    Flush();
    m_bClosed = true;
    m_pFile = nullptr;
}

// Also marks the archive closed, so neither a later Close nor the destructor writes anything.
void CArchive::Abort()
{
    m_nBufLen = m_nBufPos = 0;
    m_bClosed = true;
    m_pFile = nullptr;
}

ULONGLONG CArchive::GetRemaining() const
{
    if (!m_bLoading || !m_pFile) return 0;
    ULONGLONG len = m_pFile->GetLength(), pos = m_pFile->GetPosition();
    // The file position already lies past the buffered bytes, so those not yet handed out are
    // added back. The comparison keeps the unsigned subtraction from wrapping when the position is
    // beyond the end.
    return (len > pos ? len - pos : 0) + (m_nBufLen - m_nBufPos);
}

void CArchive::CheckCount(ULONGLONG nCount, UINT nMinItemSize) const
{
    if (!nMinItemSize || nCount == 0) return;
    // What is buffered is part of what remains: no need to ask the file.
    if (m_bLoading && m_pFile && nCount <= (m_nBufLen - m_nBufPos) / nMinItemSize) return;
    ULONGLONG remaining = GetRemaining();
    // Dividing what remains avoids the overflow that nCount * nMinItemSize could cause. With 19
    // bytes left and items of 4, 19 / 4 = 4, so a count of 5 is refused.
    if (nMinItemSize && nCount > remaining / nMinItemSize) AfxThrowArchiveException(CArchiveException::endOfFile);
}

// The length grows in steps: a BYTE, then a WORD after 0xFF, then a DWORD after 0xFFFF. A narrow
// length of 5 is the byte 05 and one of 300 is FF 2C 01. A WORD of 0xFFFE is no length but the
// UTF-16 marker, after which the steps start again, so a wide length of 5 is FF FE FF 05.
ULONGLONG CArchive::ReadStringLength(bool& wide)
{
    wide = false;
    BYTE bLen;
    *this >> bLen;
    if (bLen < 0xFF) return bLen;
    WORD wLen;
    *this >> wLen;
    if (wLen == 0xFFFE) {
        wide = true;
        *this >> bLen;
        if (bLen < 0xFF) return bLen;
        *this >> wLen;
    }
    if (wLen < 0xFFFF) return wLen;
    DWORD dwLen;
    *this >> dwLen;
    if (dwLen == 0xFFFFFFFF) AfxThrowArchiveException(CArchiveException::genericException);
    return dwLen;
}

// Must mirror ReadStringLength. The WORD form stops below 0xFFFE because that value would be read
// back as the UTF-16 marker; 0xFFFE itself therefore takes the DWORD form.
void CArchive::WriteStringLength(ULONGLONG nLength, bool wide)
{
    if (wide) {
        *this << BYTE(0xFF) << WORD(0xFFFE);
    }
    if (nLength < 0xFF) {
        *this << BYTE(nLength);
    } else if (nLength < 0xFFFE) {
        *this << BYTE(0xFF) << WORD(nLength);
    } else {
        *this << BYTE(0xFF) << WORD(0xFFFF) << DWORD(nLength);
    }
}

CArchive& CArchive::operator<<(const CString& s)
{
    WriteStringLength(static_cast<ULONGLONG>(s.GetLength()), false);
    Write(s.GetString(), static_cast<UINT>(s.GetLength()));
    return *this;
}

void CArchive::WriteWideString(const std::u16string& s)
{
    WriteStringLength(s.size(), true);
    for (char16_t c : s) *this << WORD(c);
}

CArchive& CArchive::operator>>(CString& s)
{
    bool wide = false;
    ULONGLONG len = ReadStringLength(wide);
    // Most strings of a record are empty.
    if (len == 0) {
        s.Empty();
        return *this;
    }
    // Comes before the allocation, so a corrupt length raises endOfFile instead of asking for
    // gigabytes.
    CheckCount(len, wide ? 2 : 1);
    if (wide) {
        std::u16string w(static_cast<size_t>(len), u'\0');
        if (len <= UINT_MAX / sizeof(WORD)) {
            // The units as stored, read as a WORD is.
            EnsureRead(w.data(), static_cast<UINT>(len * sizeof(WORD)));
        } else {
            // The size in bytes would not fit the UINT that EnsureRead takes, so the units are
            // read one by one.
            for (auto& c : w) {
                WORD unit;
                *this >> unit;
                c = static_cast<char16_t>(unit);
            }
        }
        s = CString(text::Utf16ToGbk(w));
    } else {
        std::string bytes(static_cast<size_t>(len), '\0');
        EnsureRead(bytes.data(), static_cast<UINT>(len));
        s = CString(std::move(bytes));
    }
    return *this;
}

CArchive& CArchive::operator>>(CTime& t)
{
    LONGLONG v;
    *this >> v;
    t = CTime(v);
    return *this;
}

DWORD_PTR CArchive::ReadCount()
{
    WORD wCount;
    *this >> wCount;
    if (wCount != 0xFFFF) return wCount;
    DWORD dwCount;
    *this >> dwCount;
    return dwCount;
}

// 0xFFFF is the escape that ReadCount looks for, so a count of 65535 already takes the long form:
// FF FF, then the DWORD 0x0000FFFF.
void CArchive::WriteCount(DWORD_PTR dwCount)
{
    if (dwCount < 0xFFFF) {
        *this << WORD(dwCount);
    } else {
        *this << WORD(0xFFFF) << DWORD(dwCount);
    }
}

// ReadObjectRecord sets the value just before calling Serialize, and reading a nested object
// overwrites it. A Serialize that needs its schema must ask before it reads any objects.
UINT CArchive::GetObjectSchema()
{
    UINT n = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return n;
}

// Only counts; the caller stores the entry itself. While loading, each call is paired with one
// push_back, which keeps m_nMapCount equal to m_loadArray.size().
void CArchive::AddToMap()
{
    if (m_nMapCount >= nMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex);
    ++m_nMapCount;
}

// Returns null with the index in pObTag when the record is a null or a back reference rather than
// a class. A caller that passes no pObTag accepts only classes, and gets badIndex for anything
// else.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag)
{
    RequireLoading();
    WORD wTag;
    *this >> wTag;
    DWORD obTag;
    if (wTag == wBigObjectTag) {
        *this >> obTag;
    } else {
        // Moves the class bit from bit 15 to bit 31, so short and long tags are tested alike:
        // 0x8005 becomes 0x80000005, class index 5, while 0x0005 stays object index 5.
        obTag = (static_cast<DWORD>(wTag & wClassTag) << 16) | (wTag & ~wClassTag);
    }
    if (!(obTag & dwBigClassTag)) {
        if (!pObTag) AfxThrowArchiveException(CArchiveException::badIndex);
        *pObTag = obTag;
        return nullptr;
    }
    CRuntimeClass* pClassRef = nullptr;
    UINT nSchema = 0;
    if (wTag == wNewClassTag) {
        WORD wSchema, nLen;
        *this >> wSchema >> nLen;
        // The limit leaves room in the zero-filled name for its terminator, as the stored name has
        // none.
        if (nLen == 0 || nLen > kMaxClassName) AfxThrowArchiveException(CArchiveException::badClass);
        char name[kMaxClassName + 1] = {};
        EnsureRead(name, nLen);
        pClassRef = FindClass(name, pClassRefRequested);
        if (!pClassRef || !pClassRef->m_pfnCreateObject) AfxThrowArchiveException(CArchiveException::badClass);
        // A class without VERSIONABLE_SCHEMA accepts only its own schema number. A versionable one
        // accepts any, and its Serialize tells them apart through GetObjectSchema.
        if (!(pClassRef->m_wSchema & VERSIONABLE_SCHEMA) && pClassRef->m_wSchema != wSchema)
            AfxThrowArchiveException(CArchiveException::badSchema);
        nSchema = wSchema;
        AddToMap();
        m_loadArray.push_back({pClassRef, nullptr, nSchema});
    } else {
        DWORD nClassIndex = obTag & ~dwBigClassTag;
        // Classes and objects share one numbering, so an index in range may still belong to an
        // object, whose pClass is null.
        if (nClassIndex == 0 || nClassIndex >= m_loadArray.size() || !m_loadArray[nClassIndex].pClass)
            AfxThrowArchiveException(CArchiveException::badIndex);
        pClassRef = m_loadArray[nClassIndex].pClass;
        nSchema = m_loadArray[nClassIndex].nSchema;
    }
    // Needed for a class found by index: it may have been stored for a record that asked for
    // another base.
    if (pClassRefRequested && !pClassRef->IsDerivedFrom(pClassRefRequested))
        AfxThrowArchiveException(CArchiveException::badClass);
    if (pSchema) *pSchema = nSchema;
    return pClassRef;
}

CObject* CArchive::ReadObjectRecord(const CRuntimeClass* pClassRefRequested, bool allowReference)
{
    UINT nSchema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);
    if (!pClassRef) {
        if (obTag == wNullTag) return nullptr;
        if (obTag >= m_loadArray.size() || !m_loadArray[obTag].pObject || !allowReference)
            AfxThrowArchiveException(CArchiveException::badIndex);
        CObject* pOb = m_loadArray[obTag].pObject;
        if (pClassRefRequested && !pOb->IsKindOf(pClassRefRequested))
            AfxThrowArchiveException(CArchiveException::badClass);
        return pOb;
    }
    CObject* pOb = pClassRef->CreateObject();
    if (!pOb) AfxThrowMemoryException();
    size_t index = m_loadArray.size();
    try {
        AddToMap();
        // Entered before Serialize, so members that refer back to this object, even in a cycle,
        // find it. WriteObject numbers the object at the same point, ahead of its contents.
        m_loadArray.push_back({nullptr, pOb, 0});
        m_nObjectSchema = nSchema;
        pOb->Serialize(*this);
    } catch (...) {
        // Later references to it must not reach a deleted object.
        if (index < m_loadArray.size()) m_loadArray[index].pObject = nullptr;
        delete pOb;
        throw;
    }
    return pOb;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    return ReadObjectRecord(pClassRefRequested, true);
}

CObject* CArchive::ReadNewObject(const CRuntimeClass* pClassRefRequested)
{
    return ReadObjectRecord(pClassRefRequested, false);
}

// Writes the name and schema the first time and only the index afterwards. The class takes its
// number before the object it introduces, as in ReadClass.
void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    RequireStoring();
    auto it = m_storeMap.find(pClassRef);
    if (it != m_storeMap.end()) {
        DWORD nClassIndex = it->second;
        if (nClassIndex < wBigObjectTag) {
            *this << WORD(wClassTag | nClassIndex);
        } else {
            *this << wBigObjectTag << DWORD(dwBigClassTag | nClassIndex);
        }
        return;
    }
    size_t nLen = std::strlen(pClassRef->m_lpszClassName);
    *this << wNewClassTag << WORD(pClassRef->m_wSchema) << WORD(nLen);
    Write(pClassRef->m_lpszClassName, static_cast<UINT>(nLen));
    m_storeMap[pClassRef] = m_nMapCount;
    AddToMap();
}

// For two plain objects of one class, the first writes the class in full, giving the class index 1
// and the object 2. The second writes 0x8001 and becomes 3; storing the first again writes just
// 0x0002. Objects are recognised by address, so they must stay alive until storing is finished: a
// new object at a reused address would be written as a reference to the old one.
void CArchive::WriteObject(const CObject* pOb)
{
    RequireStoring();
    if (!pOb) {
        *this << wNullTag;
        return;
    }
    auto it = m_storeMap.find(pOb);
    if (it != m_storeMap.end()) {
        DWORD nObIndex = it->second;
        if (nObIndex < wBigObjectTag) {
            *this << WORD(nObIndex);
        } else {
            *this << wBigObjectTag << nObIndex;
        }
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    m_storeMap[pOb] = m_nMapCount;
    AddToMap();
    // Serialize is not const because the same method also loads.
    const_cast<CObject*>(pOb)->Serialize(*this);
}
