/*
 * Reads the old project and scene headers from archives and writes them as XML. LoadArchive and
 * Serialize take the fields in the fixed order of the stream, some of them present in version 3
 * only, and SaveXML then writes members to the element given or, failing that, to Element. A
 * missing project stream raises an exception, while SaveXML returns FALSE when it has no element.
 * Scenes share the global g_nCurrentObjectVersion, which both their constructor and Serialize set.
 */
#include "converter/ProjectInfo.h"

#include "converter/MaterialReference.h"
#include "platform/storage/oleconv.h"
#include "platform/storage/olestreamfile.h"

namespace conv {

namespace {
const char kProjectStream[] = "ProjectInformation";
const char kDefaultStartScene[] = "页面1";
const DWORD kHeaderVersion = 3;

// Opens a stream of the storage for an archive; a missing one is a format error.
void OpenArchiveStream(IStorage* pStorage, const char* name, COleStreamFile& file)
{
    IStream* pStream = nullptr;
    HRESULT hr = pStorage->OpenStream(CT2COLE(name), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &pStream);
    // A missing stream is reported as badSchema, so a caller can tell it from other open failures,
    // which carry their HRESULT.
    if (hr == STG_E_FILENOTFOUND) AfxThrowArchiveException(CArchiveException::badSchema);
    if (FAILED(hr) || !pStream) AfxThrowFileException(CFileException::genericException, hr);
    file.Attach(pStream);
}
}  // namespace

CProjectInfo::CProjectInfo() { Clear(); }

CProjectInfo::~CProjectInfo() = default;

void CProjectInfo::Clear()
{
    ProjectName.Empty();
    CreateTime = CTime::GetCurrentTime();
    ScreenWidth = 800;
    ScreenHeight = 600;
    // Streams of versions other than 3 do not hold the kind, so ReadArchive then goes by this 0.
    BackGroundSoundKind = 0;
    BackGroundSound.Empty();
    StartScene = kDefaultStartScene;
    Reserved = 0;
    PageTree.RemoveAll();
    Description.Empty();
    Element = nullptr;
    Version = kHeaderVersion;
}

BOOL CProjectInfo::LoadArchive(IStorage* pRoot)
{
    COleStreamFile file;
    OpenArchiveStream(pRoot, kProjectStream, file);
    // With bNoFlushOnDelete the archive's destructor does not try to close it when an exception
    // passes through. The file is declared first and so outlives the archive.
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    ReadArchive(ar, file.GetLength() == 0);
    return TRUE;
}

void CProjectInfo::ReadArchive(CArchive& ar, BOOL bEmpty)
{
    if (!bEmpty) {
        ar >> ProjectName >> CreateTime >> ScreenHeight >> ScreenWidth >> BackGroundSound >> Reserved >> StartScene >>
            Version >> Description;
        if (Version == 3) ar >> BackGroundSoundKind;
        if (BackGroundSoundKind == 0) ResolveWorkRelativePath(BackGroundSound);
    }
    DWORD_PTR count = ar.ReadCount();
    // The count comes from the stream and decides how many nodes are added, so it is checked
    // before the loop. Nodes are appended, so PageTree must be empty at this point.
    ar.CheckCount(count, 5);
    for (DWORD_PTR i = 0; i < count; ++i) {
        tagTreeNodeInfo node;
        ar >> node.SceneName >> node.Level;
        PageTree.AddTail(node);
    }
}

// Callback for SerializeElement; data must point to a tagTreeNodeInfo, as the cast is unchecked.
BOOL CProjectInfo::ExchangeTreeNode(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    auto& node = *static_cast<tagTreeNodeInfo*>(data);
    ar.WriteUInt("Level", static_cast<UINT>(node.Level), TRUE);
    ar.WriteString("SceneName", node.SceneName, TRUE);
    return TRUE;
}

BOOL CProjectInfo::SaveXML(IXMLDOMElement* element)
{
    IXMLDOMElementPtr target = element ? IXMLDOMElementPtr(element) : Element;
    if (!target) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(target);
    ar.WriteUInt("VERSION", Version, TRUE);
    ar.WriteString("ProjectName", ProjectName, TRUE);
    ar.WriteUInt("ScreenHeight", ScreenHeight, TRUE);
    ar.WriteUInt("ScreenWidth", ScreenWidth, TRUE);
    ar.WriteTime("CreateTime", CreateTime);
    ar.WriteString("BackGroundSound", BackGroundSound);
    ar.WriteString("StartScene", StartScene);
    ar.WriteString("Description", Description);
    IXMLDOMElementPtr list = ar.WriteString("SceneTreeNodeList", "");
    if (list) {
        CXMLArchive la;
        la.SetStoringNode(list);
        la.SetAppendMode(TRUE);
        // Nodes from an earlier save are removed before the new ones are added, so that saving
        // twice does not repeat the tree.
        la.RemoveElements("SceneTreeNode");
        for (POSITION pos = PageTree.GetHeadPosition(); pos;)
            la.SerializeElement("SceneTreeNode", &PageTree.GetNext(pos), ExchangeTreeNode);
    }
    return TRUE;
}

CSceneInfo::CSceneInfo() : CreateTime(CTime::GetCurrentTime()) { g_nCurrentObjectVersion = 3; }

CSceneInfo::~CSceneInfo() = default;

void CSceneInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) return;  // the converter never writes the old format
    ar >> SceneName >> Version;
    // A version above 3, such as 4, becomes 0 and is read without the image kind and the events.
    // The global is set before the event readers run, so code that consults it sees this scene's
    // version.
    if (Version > 3) Version = 0;
    g_nCurrentObjectVersion = static_cast<int>(Version);
    ar >> CreateTime;
    ar >> Reserved1 >> BkColor1 >> BkColor2 >> Reserved2 >> ColorFillStyle >> BGSelected;
    if (Version == 3) ar >> BGImageKind;
    ar >> BGImage;
    // The result replaces BGImage even on failure, when it is empty: the image of an unregistered
    // library is thus dropped.
    CString reference;
    MakeMaterialReference(BGImage, static_cast<int>(BGImageKind), reference);
    BGImage = reference;
    ar >> BGStyle >> Reserved3 >> EnterEffect;
    // The bytes go straight into the structure, so its layout must stay that of the stream. The
    // name's last byte is then set to zero, since the stream need not hold a terminator.
    ar.EnsureRead(&EnterEffectParam, sizeof EnterEffectParam);
    EnterEffectParam.EffectName[sizeof EnterEffectParam.EffectName - 1] = '\0';
    ar.EnsureRead(EffectText, sizeof EffectText);
    EffectText[sizeof EffectText - 1] = '\0';
    ar >> ShowGrid >> GridColor >> GridInterval >> GridUnit >> Reserved0 >> Description;
    KeyEvents.RemoveAll();
    CustomEvents.RemoveAll();
    LegacyRecords.RemoveAll();
    if (Version == 3) {
        ar >> Reserved4 >> SimpleEventMap >> Reserved5 >> Reserved6;
        // The whole array is read whatever SimpleEventMap says; skipping a script would shift the
        // reads that follow.
        for (tagScriptInfo& s : SimpleEvents) ReadScript(ar, s);
        ReadKeyEvents(ar, KeyEvents);
        ReadCustomEvents(ar, CustomEvents);
    }
    ReadLegacyRecords(ar, LegacyRecords);
}

BOOL CSceneInfo::SaveXML(IXMLDOMElement* element)
{
    IXMLDOMElementPtr target = element ? IXMLDOMElementPtr(element) : Element;
    if (!target) return FALSE;
    CXMLArchive ar;
    // The first save records the zone suffix once CreateTime is written; later saves set it
    // beforehand, so the time is written with the same suffix.
    if (ZoneKnown) ar.SetZoneSuffix(ZoneSuffix);
    ar.SetStoringNode(target);
    ar.WriteString("SceneName", SceneName);
    ar.WriteInt("VERSION", kHeaderVersion);
    ar.WriteTime("CreateTime", CreateTime);
    if (!ZoneKnown) {
        ZoneSuffix = ar.ZoneSuffix();
        ZoneKnown = true;
    }
    ar.SerializeElement("BkColor1", &BkColor1, SerializeColor<CXMLArchive>);
    ar.SerializeElement("BkColor2", &BkColor2, SerializeColor<CXMLArchive>);
    ar.WriteInt("BGSelected", BGSelected);
    ar.WriteString("BGImage", BGImage);
    ar.WriteUInt("BGStyle", BGStyle);
    if (EnterEffect != 0) {
        ar.WriteInt("EnterEffect", EnterEffect);
        tagEffectParam param;
        param.MainType = EnterEffectParam.MainType;
        param.SubType = EnterEffectParam.SubType;
        param.Speed = EnterEffectParam.Speed;
        ar.SerializeElement("EnterEffectParam", &param, SerializeTransition<CXMLArchive>);
    }
    ar.WriteUInt("ColorFillStyle", ColorFillStyle);
    ar.WriteString("Description", Description);
    ar.WriteULong("SimpleEventMap", SimpleEventMap);
    ar.SetAppendMode(TRUE);
    WriteEvents(ar, SimpleEventMap, SimpleEvents, KeyEvents, CustomEvents);
    return TRUE;
}

}  // namespace conv
