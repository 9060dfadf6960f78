// Material libraries: compound files (".zvb") whose item streams hold the pictures,
// sounds, movies and texts of works, opened on demand and kept in one module-wide list.
#pragma once

#include <memory>
#include <vector>

#include "platform/com/objidl.h"
#include "platform/mfc/CList.h"
#include "platform/mfc/CString.h"

class CZVBStream;

// One cached storage or stream of an opened library.
struct tagBaseOpenStgInfo {
    CString strPath;     // item path of the storage or stream, normalised
    int nType;           // 0 a storage, 1 a stream
    IUnknown* pObject;   // the counted IStorage or the CZVBStream
};

class CMaterialBase {
public:
    // bCreate TRUE makes a new library file; FALSE opens an existing one. nOpenMode is 2
    // (read-write) or 0 (read-only). Whether the library is usable shows in m_pRootStorage.
    // A library that cannot be created raises CAtlException with the storage's error.
    // A path on a site (http or https) opens nothing here: see OpenOnMemoryFile.
    CMaterialBase(LPCTSTR lpszPath, BOOL bCreate, int nOpenMode, DWORD dwFlag);
    virtual ~CMaterialBase();

    // A library fetched from a site, for reading only, opened on the memory file fd holding
    // its bytes (see cfb::MemoryFileOfTakenBytes; fd taken over); kept is the charge of them
    // on their work's budget, held as long as the library lives. None when the bytes are no
    // library.
    static CMaterialBase* OpenOnMemoryFile(LPCTSTR lpszPath, int fd, std::shared_ptr<void> kept);
    // The library's bytes are charged to this from now on (the earlier charge is given back).
    void SetKept(std::shared_ptr<void> kept) { m_kept = std::move(kept); }

    // -1 on failure, else 1. *ppResult receives a counted CZVBStream (nStreamWanted 1) or
    // the counted storage of the path (nStreamWanted 0; an empty path gives the root).
    int OpenMaterialStream(LPCTSTR lpszItemPath, void** ppResult, BOOL bCreate, int nStreamWanted);

    // Item paths: slashes become backslashes, leading backslashes go.
    static CString NormalizeItemPath(LPCTSTR lpszItemPath);

    // "BaseInfo"
    DWORD m_dwBaseVersion;
    DWORD m_dwBaseWord;
    BYTE m_BaseText[64];
    DWORD m_dwBaseWord2;
    CString m_strBaseInfoText;
    DWORD m_dwRenameCounter;

    IStorage* m_pRootStorage;
    CList<tagBaseOpenStgInfo> m_OpenList;
    CString m_strFolder;
    CString m_strPath;
    int m_nOpenMode;
    DWORD m_dwFlag;

private:
    friend class CZVBStream;
    CMaterialBase(const CMaterialBase&) = delete;
    CMaterialBase& operator=(const CMaterialBase&) = delete;

    // Records the path and exchanges "BaseInfo" of a root storage just opened or created.
    void Opened(const CString& path, BOOL bCreate);
    BOOL SerializeBaseInfo(BOOL bStoring);
    BOOL ReadBaseInfo();
    BOOL WriteBaseInfo();
    POSITION FindOpen(const CString& path, int nType) const;
    POSITION FindOpen(const char* path, size_t len, int nType) const;
    void RemoveOpen(IUnknown* pObject);
    // What a stream of this item path does to the cached storages above it.
    void AddRefStorages(const CString& itemPath);
    void ReleaseStorages(const CString& itemPath);
    HRESULT CommitStorages(const CString& itemPath);

    std::shared_ptr<void> m_kept;
};

// One entry of the module's list of opened libraries.
struct tagMaterialInfo {
    CString strPath;  // exactly as the opener gave it
    CMaterialBase* pBase;
    DWORD dwValue;
};

// The library of this path from the list (paths compared without regard to case, "\"
// and "/" alike), or a newly opened one added at the tail; none when it cannot be opened.
CMaterialBase* FindOrOpenMaterialLibrary(CList<tagMaterialInfo>& list, LPCTSTR lpszPath, DWORD dwValue);

// The library of the first entry of this path in the list, compared as above; none.
CMaterialBase* FindMaterialLibrary(const CList<tagMaterialInfo>& list, LPCTSTR lpszPath);

// Whether a library path names a library on a site (an http or https address).
bool IsSiteLibraryPath(const CString& path);

// Closes every library of the list and empties it; for the module's unloading, after the
// last user of the libraries is gone.
void CloseMaterialLibraries(CList<tagMaterialInfo>& list);
