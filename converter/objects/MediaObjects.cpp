#include "converter/objects/MediaObjects.h"

#include <cstdio>
#include <cstdlib>

#include "converter/MaterialBase.h"
#include "converter/MaterialReference.h"
#include "converter/objects/ClassKeys.h"

namespace conv {

namespace {
const DWORD kSoundEvents = 0x830;
const int kOtherKind = 9;
const int kMediaNoSubKind = 999;
// Names drawn for an OLE item before the last one drawn is kept, stored or not.
const int kOleItemNameTries = 64;

// The file name of a media object, resolved against the work's folder when it is a path.
void ReadFileName(CArchive& ar, CString& fileName, int materialType)
{
    ar >> fileName;
    if (materialType == 0) ResolveWorkRelativePath(fileName);
}

// An in-memory file for the item's archive.
class MemoryFile : public CFile {
public:
    std::vector<BYTE> bytes;
    UINT Read(void*, UINT) override { return 0; }
    void Write(const void* buffer, UINT count) override
    {
        const BYTE* p = static_cast<const BYTE*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
    }
    ULONGLONG GetPosition() const override { return bytes.size(); }
    ULONGLONG GetLength() const override { return bytes.size(); }
};
}  // namespace

IMPLEMENT_SERIAL(CZVDSound, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDSound::CZVDSound()
{
    Name = "声音";
    SupportedEventMask = kSoundEvents;
    EventFlag = 0;
}

void CZVDSound::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> Loop;
    if (Version > 2) ar >> MaterialType;
    ReadFileName(ar, FileName, MaterialType);
    ar >> SoundReserved1;
    if (Version < 259 && !FileName.IsEmpty()) AddOldMaterial(*this, FileName, MaterialType, true);
}

BOOL CZVDSound::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginClassKeys(*this, pNode, ar, "Zaventa.Sound", "{D6270214-A8C7-11D6-85D4-00AA006CBFCC}")) return FALSE;
    ar.WriteUInt("Loop", Loop);
    return TRUE;
}

IMPLEMENT_SERIAL(CZVDMp3, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDMp3::CZVDMp3()
{
    Name = "MP3音乐";
    SupportedEventMask = kSoundEvents;
    EventFlag = 1;
}

void CZVDMp3::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> Loop;
    if (Version > 2) ar >> MaterialType;
    ReadFileName(ar, FileName, MaterialType);
    if (Version > 258)
        ar >> CycAll;
    else if (!FileName.IsEmpty())
        AddOldMaterial(*this, FileName, MaterialType, true);
}

BOOL CZVDMp3::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginClassKeys(*this, pNode, ar, "Zaventa.Mp3", "{D627020E-A8C7-11D6-85D4-00AA006CBFCC}")) return FALSE;
    ar.WriteInt("CycAll", CycAll);
    ar.WriteUInt("Loop", Loop);
    return TRUE;
}

IMPLEMENT_SERIAL(CZVDAudioCD, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDAudioCD::CZVDAudioCD()
{
    Name = "音乐CD";
    SupportedEventMask = kSoundEvents;
    EventFlag = 0;
}

void CZVDAudioCD::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> Loop >> PlayMode >> PlayList;
}

BOOL CZVDAudioCD::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginClassKeys(*this, pNode, ar, "Zaventa.AudioCD", "{D6270201-A8C7-11D6-85D4-00AA006CBFCC}"))
        return FALSE;
    ar.WriteUInt("Loop", Loop);
    ar.WriteUInt("PlayMode", PlayMode);
    ar.WriteUInt("PlayList", PlayList);
    return TRUE;
}

IMPLEMENT_SERIAL(CZVDMovie, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDMovie::CZVDMovie() { Name = "视频"; }

void CZVDMovie::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    if (Version > 2) ar >> MaterialType;
    ReadFileName(ar, FileName, MaterialType);
    ar >> MovieStartTime >> MovieEndTime >> Loop >> CycAll;
    if (Version > 258)
        ar >> MovieStartFlag >> EndThenExit;
    else
        AddOldMaterial(*this, FileName, MaterialType, false);
}

BOOL CZVDMovie::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginClassKeys(*this, pNode, ar, "Zaventa.Movie", "{D627020D-A8C7-11D6-85D4-00AA006CBFCC}")) return FALSE;
    ar.WriteUInt("StartTime", MovieStartTime);
    ar.WriteUInt("EndTime", MovieEndTime);
    ar.WriteUInt("Loop", Loop);
    ar.WriteInt("CycAll", CycAll);
    // The same key again: the element ends holding the start flag.
    ar.WriteInt("StartTime", MovieStartFlag);
    ar.WriteInt("EndThenExit", EndThenExit);
    return TRUE;
}

IMPLEMENT_SERIAL(CZVDFlash, CZVDObjData, VERSIONABLE_SCHEMA | 260)

CZVDFlash::CZVDFlash() { Name = "Flash动画"; }

void CZVDFlash::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> Loop;
    if (Version > 2) ar >> MaterialType;
    ar >> FileName;
    CString ref;
    MakeMaterialReference(FileName, MaterialType, ref);
    SetMaterialSource(ref, 0);
    if (MaterialType == 0) ResolveWorkRelativePath(FileName);
    ar >> SizeStyle;
    if (Version >= 260) ar >> Transparent;
}

BOOL CZVDFlash::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginClassKeys(*this, pNode, ar, "Zaventa.Flash", "{D6270207-A8C7-11D6-85D4-00AA006CBFCC}")) return FALSE;
    ar.WriteUInt("Loop", Loop);
    ar.WriteUInt("SizeStyle", SizeStyle);
    ar.WriteInt("Transparent", Transparent);
    return TRUE;
}

IMPLEMENT_SERIAL(CZVDOleItem, CObject, VERSIONABLE_SCHEMA | 259)

CZVDOleItem::~CZVDOleItem()
{
    if (Owner && Owner->OleItem == this) Owner->OleItem = nullptr;
}

void CZVDOleItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << ItemNumber << DrawAspect << static_cast<DWORD>(Storage.size());
        if (!Storage.empty()) ar.Write(Storage.data(), static_cast<UINT>(Storage.size()));
        return;
    }
    DWORD size = 0;
    ar >> ItemNumber >> DrawAspect >> size;
    ar.CheckCount(size, 1);
    Storage.resize(size);
    if (size) ar.EnsureRead(Storage.data(), size);
}

IMPLEMENT_SERIAL(CZVDOleObj, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDOleObj::CZVDOleObj() { Name = "OLE对象"; }

CZVDOleObj::~CZVDOleObj()
{
    CZVDOleItem* item = OleItem;
    OleItem = nullptr;
    delete item;
}

void CZVDOleObj::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    int cx = 0, cy = 0;
    ar >> cx >> cy;
    Size = {cx, cy};
    // A failure here leaves the object to the archive, which deletes it with its item.
    OleItem = static_cast<CZVDOleItem*>(ar.ReadNewObject(RUNTIME_CLASS(CZVDOleItem)));
    if (OleItem) OleItem->Owner = this;
}

BOOL CZVDOleObj::SaveEmbeddedMaterial(CMaterialBase* pBase)
{
    if (!OleItem || !pBase) return FALSE;
    MemoryFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.m_bForceFlat = TRUE;
        ar.WriteObject(OleItem);
        ar.Close();
    }
    // A name the library already holds (an earlier item of this conversion or of one before
    // it) is passed over, so the object never points at another object's data.
    char name[32];
    for (int i = 0; i < kOleItemNameTries; ++i) {
        std::snprintf(name, sizeof name, "OLEITEM%u", static_cast<unsigned>(std::rand()));
        const int status = pBase->AddMaterialFromMemory(file.bytes.data(), static_cast<DWORD>(file.bytes.size()), name,
                                                        kOtherKind, kMediaNoSubKind, CString());
        if (status != kStoreNameExists && status != kStoreNotWritable) break;
    }
    SetMaterialSource(CString("OLEBase://*;") + name, 0);
    return TRUE;
}

BOOL CZVDOleObj::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginClassKeys(*this, pNode, ar, "Zaventa.OLE", "{D627020F-A8C7-11D6-85D4-00AA006CBFCC}")) return FALSE;
    ar.SerializeElement("Size", &Size, SerializeSize<CXMLArchive>);
    return TRUE;
}

}  // namespace conv
