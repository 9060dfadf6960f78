/*
 * Keeps material items as streams in an OLE compound file, each holding the raw data followed by a
 * trailer with kind, sub-kind and size. The constructor opens or creates the file and loads or
 * writes its base information; if that fails, the object stays closed. Items come from a disk file
 * through CreateMaterialStream or from memory through AddMaterialFromMemory, which reaches folders
 * through OpenMaterialStream and its list of open storages. Storages are transacted, so a change
 * lasts only once it is committed from the innermost storage up to Root.
 */
#include "converter/MaterialBase.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <vector>

#include "converter/DiskPath.h"
#include "converter/MaterialReference.h"
#include "platform/mfc/CArchive.h"
#include "platform/storage/docfile.h"
#include "platform/storage/oleconv.h"
#include "platform/storage/olestreamfile.h"

namespace conv {

// The position is the kind number: 1 is Audio and 7 is Text, the two kinds CreateMaterialStream
// looks at more closely, so the order must stay.
const char* const kKindFolders[kMaterialKindCount] = {"Animation", "Audio", "mp3",  "Image",   "Video",
                                                      "Carton",    "Flash", "Text", "Objects", "Unkown"};

namespace {
const char kBaseInfo[] = "BaseInfo";
const char kBaseInfoEx[] = "BaseInfoEx";
const char kRenamedItem[] = "重名素材%u";
const int kNoSubKind = 999;
const std::streamoff kCopyBlock = 1 << 20;

BOOL WriteAll(IStream* pStream, const void* pData, ULONG nSize)
{
    ULONG written = 0;
    // A short write counts as a failure even when the call itself succeeds.
    return SUCCEEDED(pStream->Write(pData, nSize, &written)) && written == nSize;
}

BOOL WriteTrailer(IStream* pStream, DWORD nSize, int nKind, int nSubKind)
{
    tagMaterialTrailer trailer;
    trailer.Kind = static_cast<DWORD>(nKind);
    trailer.SubKind = static_cast<DWORD>(nSubKind);
    trailer.DataSize = nSize;
    return WriteAll(pStream, &trailer, sizeof trailer);
}

// Copies the file into the stream a block at a time, then the trailer; a large item never
// lies in memory twice.
int CopyFileToStream(const CString& sourcePath, IStream* pStream, int nKind, int nSubKind)
{
    const std::string disk = DiskPath(sourcePath);
    struct stat st {};
    // Only a regular file is material; an empty one cannot be mapped, and a trailer holds
    // sizes below 4 GB only.
    if (stat(disk.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > 0xFFFFFFFFll)
        return kStoreNoSource;
    std::ifstream in(disk, std::ios::binary);
    if (!in) return kStoreNoSource;
    const std::streamoff size = st.st_size;
    std::vector<char> block(static_cast<size_t>(std::min<std::streamoff>(size, kCopyBlock)));
    // A file of 2.5 MB goes out as blocks of 1, 1 and 0.5 MB. If the file has shrunk since stat,
    // the read fails; the bytes already written are left for the caller to remove.
    for (std::streamoff left = size; left > 0;) {
        const std::streamsize n = static_cast<std::streamsize>(std::min<std::streamoff>(left, kCopyBlock));
        if (!in.read(block.data(), n)) return kStoreNoSource;
        if (!WriteAll(pStream, block.data(), static_cast<ULONG>(n))) return kStoreWriteFailed;
        left -= n;
    }
    return WriteTrailer(pStream, static_cast<DWORD>(size), nKind, nSubKind) ? kStoreDone : kStoreWriteFailed;
}
}  // namespace

BOOL WriteMaterialData(IStream* pStream, const void* pData, DWORD nSize, int nKind, int nSubKind)
{
    // The data starts at offset 0 and the trailer comes last. A failure can leave part of the data
    // behind, which WriteItem removes by destroying the stream.
    return WriteAll(pStream, pData, nSize) && WriteTrailer(pStream, nSize, nKind, nSubKind);
}

CMaterialBase::CMaterialBase(const CString& path, int nAccessMode, int nSpare) : Spare(nSpare), AccessMode(nAccessMode)
{
    if (path.IsEmpty()) return;
    // State 2 means a new file, whose base information must be written; state 1 means an existing
    // one, whose information is read.
    int state = OpenOrCreate(path);
    if (state && !SerializeBaseInfo(state == 2)) {
        Close();
        OpenState = 0;
    }
}

CMaterialBase::~CMaterialBase()
{
    // Each entry holds a reference of its own, given back here before Root is released. Changes
    // not committed by then are lost.
    for (auto& info : OpenStorages) {
        if (info.Object) info.Object->Release();
    }
    OpenStorages.clear();
    Close();
}

void CMaterialBase::Close()
{
    if (Root) Root->Release();
    Root = nullptr;
}

int CMaterialBase::OpenOrCreate(const CString& path)
{
    if (path.IsEmpty()) {
        OpenState = 0;
        return 0;
    }
    Close();
    std::u16string name = OlePath(path);
    HRESULT hr = StgIsStorageFile(name.c_str());
    // Only an error, such as a missing file, leads to creation. A file that exists but is no
    // compound file yields S_FALSE, which is not a failure, so it goes on to the open below and is
    // not overwritten.
    if (FAILED(hr)) {
        if (AccessMode != 2) {
            OpenState = 0;
            return 0;
        }
        IStorage* created = nullptr;
        if (FAILED(StgCreateDocfile(name.c_str(), STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_DENY_WRITE | STGM_READWRITE,
                                    0, &created)) ||
            !created) {
            OpenState = 0;
            return 0;
        }
        // The new file is committed and released before it is opened again, because this handle
        // denies writing to others, while the lasting one shares the file fully.
        created->Commit(STGC_ONLYIFCURRENT);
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
    if (FAILED(StgOpenStorage(name.c_str(), nullptr,
                              static_cast<DWORD>(AccessMode) | STGM_NOSNAPSHOT | STGM_TRANSACTED | STGM_SHARE_DENY_NONE,
                              nullptr, 0, &Root))) {
        Root = nullptr;
        // If the wanted mode is refused, the file is tried read-only. AccessMode must then become
        // 0, as OpenMaterialStream opens the folders with it.
        if (FAILED(StgOpenStorage(name.c_str(), nullptr, STGM_TRANSACTED | STGM_SHARE_DENY_NONE, nullptr, 0, &Root))) {
            Root = nullptr;
            OpenState = 0;
            return 0;
        }
        AccessMode = 0;
    }
    OpenState = 1;
    return 1;
}

BOOL CMaterialBase::SerializeBaseInfo(BOOL bStoring)
{
    if (!Root) return FALSE;
    try {
        IStream* pStream = nullptr;
        if (bStoring) {
            if (FAILED(Root->CreateStream(CT2COLE(kBaseInfo), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                          &pStream)))
                return FALSE;
            COleStreamFile file(pStream);
            CArchive ar(&file, CArchive::store);
            ar << BaseVersion << BaseWord;
            ar.Write(BaseText, sizeof BaseText);
            ar << BaseWord2 << BaseTexts[1] << RenameCounter;
            // Closing flushes the archive's buffer into the stream, so it must come before the
            // commit.
            ar.Close();
            IStream* pEx = nullptr;
            if (FAILED(Root->CreateStream(CT2COLE(kBaseInfoEx), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                          &pEx)))
                return FALSE;
            COleStreamFile fileEx(pEx);
            CArchive arEx(&fileEx, CArchive::store);
            DWORD now = static_cast<DWORD>(std::time(nullptr));
            arEx << now << now;
            arEx.Close();
            // STGC_ONLYIFCURRENT makes the commit fail if someone else has committed to the file
            // in the meantime.
            return SUCCEEDED(Root->Commit(STGC_ONLYIFCURRENT));
        }
        if (FAILED(Root->OpenStream(CT2COLE(kBaseInfo), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &pStream)))
            return FALSE;
        COleStreamFile file(pStream);
        if (file.GetLength() == 0) return FALSE;
        CArchive ar(&file, CArchive::load);
        // The fields are read in the order they were stored. This string is not kept, but it must
        // be read to reach RenameCounter.
        CString dropped;
        ar >> BaseVersion >> BaseWord;
        ar.EnsureRead(BaseText, sizeof BaseText);
        ar >> BaseWord2 >> dropped >> RenameCounter;
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    }
}

int CMaterialBase::WriteItem(IStorage* pTarget, const CString& name, DWORD extraMode, const void* pData, DWORD nSize,
                             int nKind, int nSubKind)
{
    IStream* pStream = nullptr;
    // With extraMode 0 an existing name makes this fail; STGM_CREATE would replace the item.
    if (FAILED(pTarget->CreateStream(CT2COLE(name), extraMode | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &pStream)))
        return kStoreNotWritable;
    BOOL ok = WriteMaterialData(pStream, pData, nSize, nKind, nSubKind);
    if (ok) pStream->Commit(STGC_DEFAULT);
    pStream->Release();
    if (!ok) {
        // Removes the half-written item, after the stream itself has been released. Committing the
        // storages is left to the caller.
        pTarget->DestroyElement(CT2COLE(name));
        return kStoreWriteFailed;
    }
    return kStoreDone;
}

int CMaterialBase::CreateMaterialStream(const CString& sourcePath, int nCollision, IStorage* pTarget, int nKind,
                                        int nSubKind)
{
    if (!Writable()) return kStoreNotWritable;
    if (nKind == kMaterialKindByExt) nKind = GetMaterialKindByExt(sourcePath);
    // A sub-kind of 999 asks for it to be worked out from the source file, for text and sound
    // only.
    if (nKind == 7 && nSubKind == kNoSubKind) nSubKind = GetTextFileSubKind(sourcePath);
    if (nKind == 1 && nSubKind == kNoSubKind) nSubKind = GetSoundFileSubKind(sourcePath);
    IStorage* target = pTarget ? pTarget : Root;
    int slash = ReverseFindSeparator(sourcePath);
    // For "D:\pics\a.jpg" the last separator is at 7, so the item is named "a.jpg".
    CString name = slash >= 0 ? sourcePath.Mid(slash + 1) : sourcePath;

    // The name is settled before the source is read, as the stream is created first.
    IStream* probe = nullptr;
    // Without STGM_CREATE this call also tests whether the name is taken.
    HRESULT hr = target->CreateStream(CT2COLE(name), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &probe);
    bool renamed = false;
    if (hr == STG_E_FILEALREADYEXISTS) {
        // On a name clash, 2 stores under a numbered name, 1 replaces the old item, and other
        // values refuse.
        if (nCollision == 2) {
            name.Format(kRenamedItem, RenameCounter++);
            renamed = true;
        } else if (nCollision != 1) {
            return kStoreNameExists;
        }
        hr = target->CreateStream(CT2COLE(name), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &probe);
        // Gives the number back, as no item was created under it.
        if (FAILED(hr) && renamed) --RenameCounter;
    }
    if (FAILED(hr) || !probe) return kStoreNotWritable;

    int status = CopyFileToStream(sourcePath, probe, nKind, nSubKind);
    if (status == kStoreDone) probe->Commit(STGC_DEFAULT);
    probe->Release();
    if (status != kStoreDone) {
        target->DestroyElement(CT2COLE(name));
        return status;
    }
    // A commit in a transacted storage reaches only its parent, so the target goes first and Root
    // last.
    if (target != Root) target->Commit(STGC_ONLYIFCURRENT);
    Root->Commit(STGC_ONLYIFCURRENT);
    return kStoreDone;
}

// Walks a folder path part by part and hands out the last storage with a reference that the caller
// must release. An empty path gives Root itself. On failure the result is null and the return
// value -1.
int CMaterialBase::OpenMaterialStream(const CString& itemPath, void** ppResult, BOOL bCreate, int nKind)
{
    *ppResult = nullptr;
    if (!Root || nKind != 0) return -1;
    IStorage* current = Root;
    current->AddRef();
    CString walked;
    int start = 0;
    while (start < itemPath.GetLength()) {
        int next = start;
        CString rest = itemPath.Mid(start);
        int pos = FindBackslash(rest);
        CString part = pos < 0 ? rest : rest.Left(pos);
        next = pos < 0 ? itemPath.GetLength() : start + pos + 1;
        start = next;
        // Doubled or trailing backslashes give empty parts, which are skipped.
        if (part.IsEmpty()) continue;
        walked += walked.IsEmpty() ? part : CString("\\") + part;
        IStorage* child = nullptr;
        // A folder is opened exclusively and so cannot be opened a second time; one already open
        // is taken from the list. For "A\B" the list holds "A" and "A\B", compared without regard
        // to case.
        for (auto& info : OpenStorages) {
            if (info.Kind == 0 && info.Path.CompareNoCase(walked) == 0) {
                child = static_cast<IStorage*>(info.Object);
                child->AddRef();
                break;
            }
        }
        if (!child) {
            HRESULT hr = current->OpenStorage(CT2COLE(part), nullptr,
                                              static_cast<DWORD>(AccessMode) | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE,
                                              nullptr, 0, &child);
            if (hr == STG_E_FILENOTFOUND && bCreate)
                hr = current->CreateStorage(CT2COLE(part),
                                            STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                            &child);
            if (FAILED(hr) || !child) {
                current->Release();
                return -1;
            }
            // The new storage comes with one reference, which serves the walk; this second one
            // belongs to the list and lasts until the destructor.
            child->AddRef();
            OpenStorages.push_back({walked, 0, child});
        }
        // The parent can be let go now, as the child carries the walk on.
        current->Release();
        current = child;
    }
    *ppResult = current;
    return 1;
}

int CMaterialBase::AddMaterialFromMemory(const void* pData, DWORD nSize, const CString& itemName, int nKind,
                                         int nSubKind, const CString& folderPath)
{
    if (!Writable()) return kStoreNotWritable;
    if (!pData || nSize == 0 || itemName.IsEmpty() || nKind >= 12) return kStoreBadArguments;
    IStorage* target = Root;
    // Root gets an extra reference so that the Release at the end fits both Root and a folder.
    target->AddRef();
    if (!folderPath.IsEmpty()) {
        void* p = nullptr;
        // Folders missing on the path are created.
        if (OpenMaterialStream(folderPath, &p, TRUE, 0) < 0) {
            target->Release();
            return kStoreNotWritable;
        }
        target->Release();
        target = static_cast<IStorage*>(p);
    }
    int status = WriteItem(target, itemName, 0, pData, nSize, nKind, nSubKind);
    if (status == kStoreDone) {
        // Commit the folder's storages from the innermost outwards.
        for (auto it = OpenStorages.rbegin(); it != OpenStorages.rend(); ++it) {
            static_cast<IStorage*>(it->Object)->Commit(STGC_ONLYIFCURRENT);
        }
        Root->Commit(STGC_ONLYIFCURRENT);
    }
    target->Release();
    return status;
}

// Only Root is committed here; changes inside an open folder are included only if that folder was
// committed before.
BOOL CMaterialBase::Commit() { return Writable() && SUCCEEDED(Root->Commit(STGC_DEFAULT)); }

}  // namespace conv
