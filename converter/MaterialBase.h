// The converter's material library (".zvb" of the current format): creates or opens the
// compound file, exchanges "BaseInfo", and stores items (from a disk file or memory),
// each followed by its 28-byte trailer.
#pragma once

#include <vector>

#include "platform/com/objidl.h"
#include "platform/mfc/CString.h"

namespace conv {

// The 28 bytes after an item's data.
struct tagMaterialTrailer {
    DWORD Reserved0 = 0;
    DWORD Kind = 0;
    DWORD SubKind = 0;
    DWORD Reserved1 = 0;
    DWORD DataSize = 0;
    DWORD Reserved2 = 0;
    DWORD Reserved3 = 0;
};
static_assert(sizeof(tagMaterialTrailer) == 28, "trailer is 28 bytes");

struct tagBaseOpenStgInfo {
    CString Path;
    int Kind;  // 0 storage, 1 stream
    IUnknown* Object;
};

// Material kinds: indexes into the kind folder table; 11 asks for the extension's kind.
enum { kMaterialKindCount = 10, kMaterialKindByExt = 11 };
extern const char* const kKindFolders[kMaterialKindCount];

// Storing statuses.
enum {
    kStoreDone = 0,
    kStoreNameExists = 3,
    kStoreNotWritable = 4,
    kStoreWriteFailed = 5,
    kStoreNoSource = 6,
    kStoreBadArguments = 10,
};

class CMaterialBase {
public:
    // Opens the library at the path, or creates it when missing and nAccessMode is 2.
    // Root is null when it is unusable; never throws.
    CMaterialBase(const CString& path, int nAccessMode, int nSpare);
    virtual ~CMaterialBase();
    CMaterialBase(const CMaterialBase&) = delete;
    CMaterialBase& operator=(const CMaterialBase&) = delete;

    int OpenOrCreate(const CString& path);
    BOOL SerializeBaseInfo(BOOL bStoring);
    // nCollision 1 replaces an existing item, 2 stores it as "重名素材%u".
    int CreateMaterialStream(const CString& sourcePath, int nCollision, IStorage* pTarget, int nKind, int nSubKind);
    int AddMaterialFromMemory(const void* pData, DWORD nSize, const CString& itemName, int nKind, int nSubKind,
                              const CString& folderPath);
    BOOL Commit();
    void Close();
    // Opens (or with bCreate creates) the storages of an item path below the root; -1 on
    // failure, else 1 with a counted reference in *ppResult.
    int OpenMaterialStream(const CString& itemPath, void** ppResult, BOOL bCreate, int nKind);

    DWORD BaseVersion = 2;
    DWORD BaseWord = 0;
    char BaseText[64] = {};
    DWORD BaseWord2 = 0;
    CString Path;
    DWORD RenameCounter = 0;
    IStorage* Root = nullptr;
    int OpenState = 1;
    int Spare;
    std::vector<tagBaseOpenStgInfo> OpenStorages;
    int Modified = 0;
    CString BaseTexts[3];
    int AccessMode;

private:
    bool Writable() const { return Root && AccessMode == 2; }
    int WriteItem(IStorage* pTarget, const CString& name, DWORD extraMode, const void* pData, DWORD nSize,
                  int nKind, int nSubKind);
};

// Writes data and its trailer to a stream; FALSE when a write fails.
BOOL WriteMaterialData(IStream* pStream, const void* pData, DWORD nSize, int nKind, int nSubKind);

}  // namespace conv
