// CArchive: the binary object archive (little-endian values, counted strings, object
// records with a per-archive class and object map). Everything read from an archive is
// outside input: lengths, counts, tags and indexes are checked before use and a bad one
// raises CArchiveException.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CTime.h"

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_bLoading; }
    BOOL IsStoring() const { return !m_bLoading; }
    CFile* GetFile() const { return m_pFile; }

    UINT Read(void* lpBuf, UINT nMax);
    // Reads exactly nCount bytes or raises endOfFile.
    void EnsureRead(void* lpBuf, UINT nCount);
    void Write(const void* lpBuf, UINT nMax);
    void Flush();
    void Close();
    // Drops what is buffered without writing it.
    void Abort();

    // Bytes still to be read (buffered and in the file); for checking lengths and counts.
    ULONGLONG GetRemaining() const;
    // Raises endOfFile when nCount items of at least nMinItemSize bytes each cannot fit
    // in what is left to read.
    void CheckCount(ULONGLONG nCount, UINT nMinItemSize) const;

    CArchive& operator<<(BYTE v) { return WriteValue(v); }
    CArchive& operator<<(char v) { return WriteValue(v); }
    CArchive& operator<<(WORD v) { return WriteValue(v); }
    CArchive& operator<<(short v) { return WriteValue(v); }
    CArchive& operator<<(DWORD v) { return WriteValue(v); }
    CArchive& operator<<(int v) { return WriteValue(v); }
    CArchive& operator<<(LONGLONG v) { return WriteValue(v); }
    CArchive& operator<<(ULONGLONG v) { return WriteValue(v); }
    CArchive& operator<<(float v) { return WriteValue(v); }
    CArchive& operator<<(double v) { return WriteValue(v); }
    CArchive& operator<<(const CString& s);
    // A time is its seconds since 1970 as a 64-bit value.
    CArchive& operator<<(const CTime& t) { return WriteValue(static_cast<LONGLONG>(t.GetTime())); }
    CArchive& operator<<(const CObject* pOb)
    {
        WriteObject(pOb);
        return *this;
    }

    CArchive& operator>>(BYTE& v) { return ReadValue(v); }
    CArchive& operator>>(char& v) { return ReadValue(v); }
    CArchive& operator>>(WORD& v) { return ReadValue(v); }
    CArchive& operator>>(short& v) { return ReadValue(v); }
    CArchive& operator>>(DWORD& v) { return ReadValue(v); }
    CArchive& operator>>(int& v) { return ReadValue(v); }
    CArchive& operator>>(LONGLONG& v) { return ReadValue(v); }
    CArchive& operator>>(ULONGLONG& v) { return ReadValue(v); }
    CArchive& operator>>(float& v) { return ReadValue(v); }
    CArchive& operator>>(double& v) { return ReadValue(v); }
    // A string stored as UTF-16 (the 0xFFFE marker) comes back in the ANSI code page.
    CArchive& operator>>(CString& s);
    CArchive& operator>>(CTime& t);

    // Strings as UTF-16 with the marker, as wide-character programs store them.
    void WriteWideString(const std::u16string& s);

    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR dwCount);

    // Reads an object record: null, a new object of a stored class (which must derive
    // from pClassRefRequested when that is given), or a back reference to an object read
    // before. The caller owns new objects; a back reference hands out the same pointer.
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    // As ReadObject, but a back reference raises badIndex: for records whose object the
    // caller will own, so that one object never gets two owners.
    CObject* ReadNewObject(const CRuntimeClass* pClassRefRequested);
    void WriteObject(const CObject* pOb);
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    void WriteClass(const CRuntimeClass* pClassRef);

    // The schema of the object being read, once; (UINT)-1 afterwards and when none.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    CObject* m_pDocument = nullptr;
    BOOL m_bForceFlat = TRUE;

private:
    template <class T>
    CArchive& WriteValue(T v)
    {
        Write(&v, sizeof v);
        return *this;
    }
    template <class T>
    CArchive& ReadValue(T& v)
    {
        // Most values lie whole in the buffer.
        if (m_bLoading && m_nBufLen - m_nBufPos >= sizeof v) {
            std::memcpy(&v, m_buf + m_nBufPos, sizeof v);
            m_nBufPos += sizeof v;
            return *this;
        }
        EnsureRead(&v, sizeof v);
        return *this;
    }
    // Length of the next string and whether it is UTF-16.
    ULONGLONG ReadStringLength(bool& wide);
    void WriteStringLength(ULONGLONG nLength, bool wide);
    void RequireLoading() const;
    void RequireStoring() const;
    void FillBuffer();
    void AddToMap();
    CObject* ReadObjectRecord(const CRuntimeClass* pClassRefRequested, bool allowReference);

    struct LoadEntry {
        CRuntimeClass* pClass;  // a class entry
        CObject* pObject;       // an object entry
        UINT nSchema;
    };

    CFile* m_pFile;
    bool m_bLoading;
    bool m_bNoFlushOnDelete;
    bool m_bClosed = false;
    // The buffer: the archive's own bytes for the usual sizes (an archive is made for every
    // small stream read or written), else a block of the size asked for.
    static constexpr size_t kInlineBuffer = 4096;
    BYTE m_inline[kInlineBuffer];
    std::unique_ptr<BYTE[]> m_heapBuf;
    BYTE* m_buf;
    size_t m_nBufSize;
    size_t m_nBufPos = 0;  // loading: next byte to hand out
    size_t m_nBufLen = 0;  // loading: bytes in the buffer; storing: bytes waiting
    UINT m_nObjectSchema = static_cast<UINT>(-1);
    std::vector<LoadEntry> m_loadArray;  // index 0 is the null tag
    std::unordered_map<const void*, DWORD> m_storeMap;
    DWORD m_nMapCount = 1;
};
