/*
 * Opens or creates an old-format material library, either as a storage inside a parent storage or
 * as a compound file of its own, and lists what it holds. The constructors open Root through
 * OpenStorages or Open and act on the result: 1 means an existing library whose "BaseInfo" is
 * read, 2 a new one whose streams and kind storages are written. Later calls work from Root and
 * AccessMode, and a null Root means that nothing is open. The object owns Root and releases it in
 * Close.
 */
#include "converter/OldMaterialBase.h"

#include <algorithm>
#include <ctime>

#include "converter/DiskPath.h"
#include "converter/MaterialBase.h"
#include "converter/MaterialReference.h"
#include "platform/mfc/CArchive.h"
#include "platform/storage/docfile.h"
#include "platform/storage/oleconv.h"
#include "platform/storage/olestreamfile.h"
#include "platform/text/codepage.h"

namespace conv {

namespace {
const char kOwnStorage[] = "_MaterialBase";
const char kOwnDiskFolder[] = "_Material";

bool SortsBefore(const tagElementEntry& a, const tagElementEntry& b)
{
    if (a.Kind != b.Kind) return a.Kind < b.Kind;
    return a.Name.CompareNoCase(b.Name) < 0;
}
}  // namespace

COldMaterialBase::COldMaterialBase(const CString& baseFolder, IStorage* pParent, int nDiskModeSelector, int nAccessMode,
                                   const CString& storageName, int nSpare)
    : DiskMode(nDiskModeSelector == 2 ? 2 : 1), Spare(nSpare), AccessMode(nAccessMode), BaseFolder(baseFolder)
{
    // A null parent leaves Root null but OpenState at its initial 1, so OpenState alone does not
    // tell whether a library is open.
    if (!pParent) return;
    int state = OpenStorages(pParent, storageName);
    if (state && !SerializeBaseInfo(state == 2)) {
        Close();
        OpenState = 0;
    }
}

COldMaterialBase::COldMaterialBase(const CString& path, int nAccessMode, int nSpare)
    : Spare(nSpare), AccessMode(nAccessMode)
{
    if (path.IsEmpty()) return;
    int state = Open(path);
    if (state && !SerializeBaseInfo(state == 2)) {
        Close();
        OpenState = 0;
    }
}

COldMaterialBase::~COldMaterialBase() { Close(); }

// Releasing the transacted Root discards changes that were not committed. Clearing the pointer
// lets Close run again, as it does in the destructor after a failed open.
void COldMaterialBase::Close()
{
    if (Root) Root->Release();
    Root = nullptr;
}

bool COldMaterialBase::CreateDiskFolders()
{
    // Linux has no hidden attribute; the folder is created as it is.
    if (!CreateFolder(DiskFolder)) return false;
    for (const char* kind : kKindFolders) {
        if (!CreateFolder(DiskFolder + "\\" + kind)) return false;
    }
    return true;
}

int COldMaterialBase::OpenStorages(IStorage* pParent, CString name)
{
    if (!pParent) {
        OpenState = 0;
        return 0;
    }
    if (name.IsEmpty()) name = kOwnStorage;
    Close();
    // AccessMode goes straight into the STGM flags, where 0 is read and 2 is read-write. A storage
    // inside another has to be opened with exclusive sharing.
    HRESULT hr = pParent->OpenStorage(CT2COLE(name), nullptr, static_cast<DWORD>(AccessMode) | STGM_SHARE_EXCLUSIVE,
                                      nullptr, 0, &Root);
    if (DiskMode == 1) {
        DiskFolderName = kOwnDiskFolder;
        DiskFolder = BaseFolder + "\\" + kOwnDiskFolder;
    }
    int result = 1;
    if (hr == STG_E_FILENOTFOUND) {
        Root = nullptr;
        // A missing storage that may not be created gives 0 with OpenState unchanged, unlike the
        // failures below, which set it to 0.
        if (AccessMode != 2) return 0;
        if (DiskMode == 1 && !CreateDiskFolders()) {
            OpenState = 0;
            return 0;
        }
        hr = pParent->CreateStorage(CT2COLE(name), STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                    0, 0, &Root);
        result = 2;
    }
    if (FAILED(hr) || !Root) {
        Root = nullptr;
        OpenState = 0;
        return 0;
    }
    OpenState = result;
    return result;
}

int COldMaterialBase::Open(const CString& path)
{
    if (path.IsEmpty()) {
        OpenState = 0;
        return 0;
    }
    Close();
    FilePath = path;
    // Split at the last separator, C:\w\lib.x gives the base folder C:\w and the disk folder
    // C:\w\_lib.x. A path without a separator, or ending in one, is refused.
    int slash = ReverseFindSeparator(path);
    if (slash < 0 || slash == path.GetLength() - 1) {
        OpenState = 0;
        return 0;
    }
    BaseFolder = path.Left(slash);
    DiskFolderName = CString("_") + path.Mid(slash + 1);
    DiskFolder = BaseFolder + "\\" + DiskFolderName;
    std::u16string name = OlePath(path);
    // StgIsStorageFile gives S_FALSE for a file that is not a compound file. That is not a FAILED
    // code, so such a file is turned away only by the opens further down.
    HRESULT hr = StgIsStorageFile(name.c_str());
    if (hr == STG_E_FILENOTFOUND && AccessMode == 2) {
        IStorage* created = nullptr;
        if (!CreateDiskFolders() ||
            FAILED(StgCreateDocfile(name.c_str(), STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_DENY_WRITE | STGM_READWRITE,
                                    0, &created))) {
            OpenState = 0;
            return 0;
        }
        // The creating handle denies other writers, so the new file is committed, released and
        // opened again with the sharing used for existing libraries.
        created->Commit(STGC_DEFAULT);
        created->Release();
        if (FAILED(StgOpenStorage(name.c_str(), nullptr,
                                  STGM_NOSNAPSHOT | STGM_TRANSACTED | STGM_SHARE_DENY_NONE | STGM_READWRITE, nullptr, 0,
                                  &Root))) {
            Root = nullptr;
            OpenState = 0;
            return 0;
        }
        OpenState = 2;
        return 2;
    }
    if (FAILED(hr)) {
        OpenState = 0;
        return 0;
    }
    if (FAILED(StgOpenStorage(name.c_str(), nullptr,
                              static_cast<DWORD>(AccessMode) | STGM_NOSNAPSHOT | STGM_TRANSACTED | STGM_SHARE_DENY_NONE,
                              nullptr, 0, &Root))) {
        Root = nullptr;
        // The open in the wanted mode failed, so the library is tried for reading (STGM_READ is
        // 0). AccessMode is lowered with it, which makes OpenStoragePath refuse to create
        // storages.
        AccessMode = 0;
        if (FAILED(StgOpenStorage(name.c_str(), nullptr, STGM_TRANSACTED | STGM_SHARE_DENY_NONE, nullptr, 0, &Root))) {
            Root = nullptr;
            OpenState = 0;
            return 0;
        }
    }
    OpenState = 1;
    return 1;
}

BOOL COldMaterialBase::CreateKindStorages()
{
    for (const char* kind : kKindFolders) {
        IStorage* stg = nullptr;
        if (FAILED(Root->CreateStorage(CT2COLE(kind), STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE,
                                       0, 0, &stg)))
            return FALSE;
        // The kind storage is committed before Root, because a nested commit reaches only the
        // parent's transaction and Root must then pass it on.
        stg->Commit(STGC_DEFAULT);
        stg->Release();
        if (AccessMode == 2) Root->Commit(STGC_DEFAULT);
    }
    return TRUE;
}

// Writing and reading must keep the same field order: version, word, 64 bytes, disk mode, folder
// name, rename counter. Archive exceptions end here as FALSE, and a failed read may leave some
// members already changed.
BOOL COldMaterialBase::SerializeBaseInfo(BOOL bStoring)
{
    if (!Root) return FALSE;
    try {
        IStream* pStream = nullptr;
        if (bStoring) {
            if (FAILED(Root->CreateStream(CT2COLE("BaseInfo"), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                          &pStream)))
                return FALSE;
            {
                COleStreamFile file(pStream);
                CArchive ar(&file, CArchive::store);
                ar << DWORD(1) << DWORD(0);
                char empty[64] = {};
                ar.Write(empty, sizeof empty);
                ar << DiskMode << DiskFolderName << DWORD(0);
                ar.Close();
            }
            IStream* pEx = nullptr;
            if (FAILED(Root->CreateStream(CT2COLE("BaseInfoEx"), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                          0, &pEx)))
                return FALSE;
            {
                COleStreamFile file(pEx);
                CArchive ar(&file, CArchive::store);
                DWORD now = static_cast<DWORD>(std::time(nullptr));
                ar << now << now;
                ar.Close();
            }
            BaseVersion = 1;
            Root->Commit(STGC_DEFAULT);
            if (!CreateKindStorages()) return FALSE;
            return SUCCEEDED(Root->Commit(STGC_DEFAULT));
        }
        if (FAILED(Root->OpenStream(CT2COLE("BaseInfo"), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &pStream)))
            return FALSE;
        COleStreamFile file(pStream);
        if (file.GetLength() == 0) return FALSE;
        CArchive ar(&file, CArchive::load);
        CString dropped;
        ar >> BaseVersion >> BaseWord;
        ar.EnsureRead(BaseText, sizeof BaseText);
        // The stored DiskMode replaces the constructor's choice, but the stored folder name is
        // dropped, so the name worked out while opening stays in force.
        ar >> DiskMode >> dropped >> RenameCounter;
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    }
}

// Returns 0, or 2 on failure. The storage in *ppStorage is the last one in opened and carries no
// reference of its own, so the caller hands opened to ReleaseList when done, after a failure too,
// since outer storages may already be in it. Storages created here are not committed; that is left
// to the caller.
int COldMaterialBase::OpenStoragePath(const CString& storagePath, std::vector<IStorage*>& opened, IStorage** ppStorage,
                                      BOOL bCreate, int)
{
    *ppStorage = nullptr;
    if (!Root || (bCreate && AccessMode != 2)) return 2;
    IStorage* parent = Root;
    int start = 0;
    while (start < storagePath.GetLength()) {
        CString rest = storagePath.Mid(start);
        int pos = FindBackslash(rest);
        CString part = pos < 0 ? rest : rest.Left(pos);
        // For "3\sub" the first part is "3" and start becomes 2; the second part has no backslash,
        // so start becomes the length, 5, and the loop ends. Empty parts from doubled backslashes
        // are skipped.
        start = pos < 0 ? storagePath.GetLength() : start + pos + 1;
        if (part.IsEmpty()) continue;
        IStorage* child = nullptr;
        HRESULT hr = parent->OpenStorage(CT2COLE(part), nullptr,
                                         static_cast<DWORD>(AccessMode) | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE, nullptr,
                                         0, &child);
        if (hr == STG_E_FILENOTFOUND && bCreate)
            hr = parent->CreateStorage(CT2COLE(part), STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                       0, 0, &child);
        if (FAILED(hr) || !child) return 2;
        opened.push_back(child);
        parent = child;
    }
    // An empty path, or one made of backslashes only, has opened nothing and counts as a failure.
    if (parent == Root) return 2;
    *ppStorage = parent;
    return 0;
}

void COldMaterialBase::ReleaseList(std::vector<IStorage*>& opened)
{
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) (*it)->Release();
    opened.clear();
}

BOOL COldMaterialBase::EnumElements(const CString& storagePath, std::vector<tagElementEntry>& list)
{
    list.clear();
    std::vector<IStorage*> opened;
    // An empty path lists Root itself, which is not put in opened and so is not released here.
    IStorage* storage = Root;
    if (!storagePath.IsEmpty() && OpenStoragePath(storagePath, opened, &storage, FALSE, 0) != 0) {
        ReleaseList(opened);
        return FALSE;
    }
    if (!storage) return FALSE;
    IEnumSTATSTG* pEnum = nullptr;
    if (FAILED(storage->EnumElements(0, nullptr, 0, &pEnum)) || !pEnum) {
        ReleaseList(opened);
        return FALSE;
    }
    STATSTG st{};
    ULONG fetched = 0;
    while (pEnum->Next(1, &st, &fetched) == S_OK && fetched == 1) {
        CString name = st.pwcsName ? CString(text::Utf16ToGbk(std::u16string(st.pwcsName))) : CString();
        // By convention a leading 0x05 marks property set streams. The test has to come before
        // CoTaskMemFree, which frees the name.
        bool skip = st.pwcsName && st.pwcsName[0] == 0x05;
        CoTaskMemFree(st.pwcsName);
        if (skip || (st.type != STGTY_STREAM && st.type != STGTY_STORAGE)) continue;
        tagElementEntry entry{name, st.type == STGTY_STREAM ? 1 : 0};
        list.insert(std::upper_bound(list.begin(), list.end(), entry, SortsBefore), entry);
    }
    pEnum->Release();
    ReleaseList(opened);
    return TRUE;
}

// trailer28 must have room for 28 bytes. A stream of 100 bytes is read from position 72, and one
// shorter than 28 fails. The count is checked because Read may succeed with fewer bytes.
BOOL COldMaterialBase::ReadTrailer(IStream* pStream, void* trailer28)
{
    LARGE_INTEGER back{};
    back.QuadPart = -28;
    ULARGE_INTEGER pos{};
    if (FAILED(pStream->Seek(back, STREAM_SEEK_END, &pos))) return FALSE;
    ULONG read = 0;
    return SUCCEEDED(pStream->Read(trailer28, 28, &read)) && read == 28;
}

}  // namespace conv
