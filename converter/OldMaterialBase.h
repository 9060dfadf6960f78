// Reader of old-format material libraries: the "_MaterialBase" storage of an old work
// or a stand-alone old library file, with a disk folder for the file-resident items.
#pragma once

#include <vector>

#include "platform/com/objidl.h"
#include "platform/mfc/CString.h"

namespace conv {

struct tagElementEntry {
    CString Name;
    int Kind;  // 0 storage, 1 stream
};

class COldMaterialBase {
public:
    // A work's own library: the storage name in the parent storage.
    COldMaterialBase(const CString& baseFolder, IStorage* pParent, int nDiskModeSelector, int nAccessMode,
                     const CString& storageName, int nSpare);
    // A stand-alone library file.
    COldMaterialBase(const CString& path, int nAccessMode, int nSpare);
    virtual ~COldMaterialBase();
    COldMaterialBase(const COldMaterialBase&) = delete;
    COldMaterialBase& operator=(const COldMaterialBase&) = delete;

    int OpenStorages(IStorage* pParent, CString name);
    int Open(const CString& path);
    BOOL SerializeBaseInfo(BOOL bStoring);
    // Storages first, then streams, each group by name without regard to case.
    BOOL EnumElements(const CString& storagePath, std::vector<tagElementEntry>& list);
    int OpenStoragePath(const CString& storagePath, std::vector<IStorage*>& opened, IStorage** ppStorage, BOOL bCreate,
                        int nKind);
    static void ReleaseList(std::vector<IStorage*>& opened);
    static BOOL ReadTrailer(IStream* pStream, void* trailer28);
    void Close();

    DWORD BaseVersion = 1;
    DWORD BaseWord = 0;
    char BaseText[64] = {};
    DWORD DiskMode = 0;
    CString DiskFolder;
    DWORD RenameCounter = 0;
    IStorage* Root = nullptr;
    int OpenState = 1;
    int Spare;
    int Modified = 0;
    int AccessMode;
    CString BaseFolder;
    CString DiskFolderName;
    CString FilePath;

private:
    bool CreateDiskFolders();
    BOOL CreateKindStorages();
};

}  // namespace conv
