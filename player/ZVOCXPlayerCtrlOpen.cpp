// Opening and closing a work: the work directory and material paths derived from SRC, the
// work file's download, its project header and page list, and the start page.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "docmodel/MaterialMoniker.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/sound/ZVDSound.h"
#include "platform/com/variant_t.h"
#include "platform/net/address.h"
#include "platform/net/settings.h"
#include "platform/storage/memstream.h"
#include "platform/text/codepage.h"
#include "platform/ui/queue.h"
#include "platform/win/pendingload.h"
#include "player/HostServices.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayer.h"
#include "player/ZVOCXPlayerCtrl.h"

#include "player/PicDecoder.h"
#include "player/ZVOCXPlayerPanes.h"

// The control as owner of the download of its work file.
template <>
inline void CZVQRBindCallback<CZVOCXPlayerCtrl>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnDownloadComplete(bSuccess, pStream, static_cast<int>(m_dwValue));
}

namespace {

const char kMessageNoPages[] = "该作品没有任何页面...";
const char kMessageCannotDownload[] = "该作品无法下载...";
const char kMessageCannotRead[] = "该作品无法读取，它不是有效的作品文件...";
const char kMessageTooLarge[] = "该作品无法打开，它超过了%uMB的大小限制...";
const char kMessageFolder[] = "该作品无法打开，它是一个文件夹，不是作品文件...";
const char kMessageSwitchRefused[] = "不能切换到作品 %s：来自网络的作品只能打开它自己网站上的作品\n";
const char kOwnLibraryName[] = "*";
const char kOwnLibraryPrefix[] = "_";
const char kLibraryExtension[] = ".zvb";
const int kLibraryItemPrefixLength = 10;  // "OLEBase://"
const char kRecordingExtension[] = "VZV";
const char kSoundType[] = "Zaventa.Sound";
const char kPageElement[] = "ZaventaScene";
const char kPageHeaderElement[] = "SceneInfo";
const char kPageObjectElement[] = "ZaventaObj";

// What the window says when the work named by src did not come: a work on this machine
// that is a folder, or larger than a download may be, says so.
CString DownloadFailureMessage(const CString& src)
{
    const zvnet::Address address = zvnet::ParseAddress(src.str());
    struct stat st;
    const std::string path = address.kind == zvnet::AddressKind::File ? zvnet::ResolveFileAddress(address) : "";
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return kMessageCannotDownload;
    if (S_ISDIR(st.st_mode)) return kMessageFolder;
    const uint32_t most = zvnet::GetSettings().maxBytes;
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > most) {
        CString message;
        message.Format(kMessageTooLarge, static_cast<unsigned>(most >> 20));
        return message;
    }
    return kMessageCannotDownload;
}

// Play models reach the control through the link table.
const bool s_linked = [] {
    tagPlayMCtrlLink& link = PlayMCtrlLink();
    link.ResolvePath = [](CZVOCXPlayerCtrl* control, CString& path) -> BOOL { return control->ResolvePath(path); };
    link.GetDraggedObject = [](CZVOCXPlayerCtrl* control) { return control->GetDraggedObject(); };
    link.SetDraggedObject = [](CZVOCXPlayerCtrl* control, CZVDPlayMObject* model) { control->SetDraggedObject(model); };
    link.SetHoveredObject = [](CZVOCXPlayerCtrl* control, CZVDPlayMObject* model) { control->SetHoveredObject(model); };
    return true;
}();

// Splits the pages out of a work's tree as it loads: the header and object elements of
// each page become its text (UTF-8, the first header ahead of the objects, inside a page
// element) and leave the tree; the page elements stay with their attributes.
class PageSplitter final : public IXMLElementSink {
public:
    explicit PageSplitter(std::vector<std::string>& texts) : texts_(texts) {}

    BOOL ElementClosed(IXMLDOMElement* element, long depth) override
    {
        try {
            const _bstr_t name = element->GetnodeName();
            if (depth == 2) {
                if (name == kPageElement) {
                    static const std::string open = std::string("<") + kPageElement + ">";
                    static const std::string close = std::string("</") + kPageElement + ">";
                    std::string page;
                    page.reserve(open.size() + header_.size() + objects_.size() + close.size());
                    page.append(open).append(header_).append(objects_).append(close);
                    texts_.push_back(std::move(page));
                    header_ = std::string();
                    objects_ = std::string();
                    haveHeader_ = false;
                }
                return FALSE;
            }
            if (depth != 3) return FALSE;
            IXMLDOMNodePtr parent = element->GetparentNode();
            if (!parent || !(parent->GetnodeName() == kPageElement)) return FALSE;
            const bool header = name == kPageHeaderElement;
            if (!header && !(name == kPageObjectElement)) return TRUE;
            if (header && haveHeader_) return TRUE;
            // Written straight into the page's text, in the UTF-8 the tree holds.
            std::string& text = header ? header_ : objects_;
            if (header) text.clear();
            if (FAILED(element->raw_appendXmlUtf8(&text))) return FALSE;
            if (header) haveHeader_ = true;
            return TRUE;
        } catch (const _com_error&) {
            return FALSE;
        }
    }

private:
    std::vector<std::string>& texts_;
    std::string header_;
    std::string objects_;
    bool haveHeader_ = false;
};

// A work from this many bytes on is read on a thread of its own: a smaller one parses well
// inside a frame.
constexpr size_t kWorkReadAsideBytes = 1u << 20;

}  // namespace

// The reading of a work on its thread: the document and the page texts are the thread's
// until done is set, the frame thread's after. Its end is posted to the control's window
// and is a load that headless runs wait for, so that the work opens in the same frame on
// every run.
struct CZVOCXPlayerCtrl::WorkRead {
    HWND window = nullptr;
    uint64_t load = 0;
    IXMLDOMDocumentPtr doc;
    std::shared_ptr<const std::vector<BYTE>> bytes;
    size_t from = 0;
    std::vector<std::string> texts;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    std::atomic<bool> done{false};
    std::thread thread;

    void Run()
    {
        try {
            PageSplitter splitter(texts);
            doc->putref_elementSink(&splitter, 3);
            doc->raw_loadFromBuffer(bytes->data() + from, bytes->size() - from, &loaded);
            doc->putref_elementSink(nullptr, 0);
        } catch (...) {
            loaded = VARIANT_FALSE;
        }
        bytes.reset();
        done = true;
        if (window) ::PostMessage(window, WM_WORKREAD, 0, 0);
        zvclock::LoadArrived(load);
    }
    ~WorkRead()
    {
        if (thread.joinable()) thread.join();
        zvclock::EndLoad(load);
    }
};

int CZVOCXPlayerCtrl::SetWorkDirectory()
{
    // 1.
    if (m_strSRC.IsEmpty()) return 0;
    // 2.
    CString lower = m_strSRC;
    lower.MakeLower();
    if (IsWorkFromNetwork()) {
        // A work from the network has its folder as a URL has: "\" reads as "/", the query
        // and the fragment are no part of it, and at the site's root it is the site.
        CString dir = zvnet::ResolveRelative(lower.GetString(), ".").c_str();
        if (dir.Right(1) == "/") dir = dir.Left(dir.GetLength() - 1);
        m_strWorkDir = dir;
        return 1;
    }
    int cut = lower.ReverseFind('/');
    if (cut < 0) cut = lower.ReverseFind('\\');
    CString dir = cut >= 0 ? lower.Left(cut) : CString();
    // 3.
    const BOOL local = lower.Find("file://") >= 0 ||
                       (lower.GetLength() >= 3 && lower[1] == ':' && lower[2] == '\\') ||
                       (lower.GetLength() >= 1 && lower[0] == '\\');
    // 4.
    // "file:///C:/..." loses its third slash; "file:///srv/..." keeps it, as the root.
    int scheme = dir.Find("file:///");
    if (scheme >= 0) {
        const BOOL drive = dir.GetLength() > scheme + 9 && dir[scheme + 9] == ':';
        dir.Delete(scheme, drive ? 8 : 7);
    } else if ((scheme = dir.Find("file://")) >= 0) {
        dir.Delete(scheme, 7);
    }
    // 5.
    if (local) {
        dir.Replace("%20", " ");
        dir.Replace('/', '\\');
    }
    m_strWorkDir = dir;
    // 6.
    return 1;
}

int CZVOCXPlayerCtrl::ResolvePath(CString& path)
{
    const std::string reach = GetWorkDownloadSite();
    if (IsLibraryItemAddress(path)) return ResolveLibraryItemPath(path, reach);
    // Whatever a work that is not from the network names still passes its gate, which
    // lets nothing through for a work whose origin cannot be told.
    if (!IsWorkFromNetwork()) return MakePathAbsolute(path);
    // A work from the network: anything it may not reach becomes empty, which nothing can
    // open.
    if (path.IsEmpty()) return 0;
    const CString named = path;
    path = ResolveOnSite(named);
    return path == named ? 0 : 1;
}

CString CZVOCXPlayerCtrl::ResolveOnSite(const CString& name) const
{
    const std::string reach = GetWorkDownloadSite();
    if (name.IsEmpty() || m_strWorkDir.IsEmpty() || reach.empty() || reach == zvnet::kAnySite) return CString();
    // An address of its own only when it is a web address; a path of this machine, a drive,
    // "*" or any other scheme names nothing on the site.
    const zvnet::AddressKind kind = zvnet::ParseAddress(name.GetString()).kind;
    std::string resolved;
    if (kind == zvnet::AddressKind::Http || kind == zvnet::AddressKind::Https) {
        resolved = name.GetString();
    } else if (kind == zvnet::AddressKind::Invalid && name[0] != '*') {
        const int query = name.FindOneOf("?#");
        const int colon = name.Find(':');
        if (colon < 0 || (query >= 0 && colon > query))
            resolved = zvnet::ResolveRelative((m_strWorkDir + "/").GetString(), name.GetString());
    }
    return zvnet::Reaches(reach, resolved) ? CString(resolved.c_str()) : CString();
}

int CZVOCXPlayerCtrl::ResolveLibraryItemPath(CString& path, const std::string& reach)
{
    const int semicolon = path.Find(';', kLibraryItemPrefixLength);
    if (semicolon < 0) return 0;  // names no item; opens nothing
    CString library = path.Mid(kLibraryItemPrefixLength, semicolon - kLibraryItemPrefixLength);
    int changed = 0;
    if (library == kOwnLibraryName) {
        library = GetOwnLibraryPath();
        changed = 1;
    } else if (IsWorkFromNetwork()) {
        const CString named = library;
        library = ResolveOnSite(named);
        changed = library != named;
    } else if (!library.IsEmpty() && library.Find(':') < 0 && library[0] != '\\' && library[0] != '/') {
        // Named relative to the work, the library lies beside it wherever the work was
        // moved to.
        changed = MakePathAbsolute(library);
    }
    // Nothing to open, or a library the work may not reach.
    if (library.IsEmpty() || !zvnet::Reaches(reach, library.GetString())) {
        path.Empty();
        return 1;
    }
    if (changed) path = path.Left(kLibraryItemPrefixLength) + library + path.Mid(semicolon);
    return changed;
}

CString CZVOCXPlayerCtrl::GetOwnLibraryPath() const
{
    if (m_strSRC.IsEmpty() || m_strWorkDir.IsEmpty()) return CString();
    const BOOL fromSite = IsWorkFromNetwork();
    CString name = m_strSRC;
    if (fromSite) {
        // The query and the fragment are no part of the file's name.
        const int end = name.FindOneOf("?#");
        if (end >= 0) name = name.Left(end);
    }
    const int cut = std::max(name.ReverseFind('/'), name.ReverseFind('\\'));
    name = name.Mid(cut + 1);
    if (!fromSite) name.Replace("%20", " ");
    // The title: the name up to its last '.' unless the name starts with it.
    const int dot = name.ReverseFind('.');
    const CString title = dot > 0 ? name.Left(dot) : name;
    if (title.IsEmpty()) return CString();
    return m_strWorkDir + (fromSite ? "/" : "\\") + kOwnLibraryPrefix + title + kLibraryExtension;
}

std::string CZVOCXPlayerCtrl::GetWorkDownloadSite() const
{
    // SRC changes only when a work is named (the property, or "ChangeProject", which keeps
    // a work from a site on its site), so what it gives is fixed for the work's life.
    const zvnet::Address address = zvnet::ParseAddress(m_strSRC.GetString());
    if (address.kind == zvnet::AddressKind::File) return zvnet::kAnySite;
    return zvnet::SiteOf(address);
}

std::string CZVOCXPlayerCtrl::GetContentReach(const CString& address) const
{
    CString from = address;
    if (IsLibraryItemAddress(from)) {
        // An item comes from its library.
        const int semicolon = from.Find(';', kLibraryItemPrefixLength);
        from = semicolon < 0 ? CString() : from.Mid(kLibraryItemPrefixLength, semicolon - kLibraryItemPrefixLength);
    }
    return zvnet::ReachOfContent(GetWorkDownloadSite(), from.GetString());
}

BOOL CZVOCXPlayerCtrl::IsWorkFromNetwork() const
{
    const zvnet::AddressKind kind = zvnet::ParseAddress(m_strSRC.GetString()).kind;
    return kind == zvnet::AddressKind::Http || kind == zvnet::AddressKind::Https;
}

CString CZVOCXPlayerCtrl::WorkFileBeside(const CString& name) const
{
    if (GetWorkDownloadSite() == zvnet::kAnySite) return m_strWorkDir + "\\" + name;
    return ResolveOnSite(name);
}

void CZVOCXPlayerCtrl::ShowLoadFailure(const char* message)
{
    if (m_nPlayState == PLAYSTATE_LOADFAILED) return;  // told once
    m_strMessage = message;
    m_nPlayState = PLAYSTATE_LOADFAILED;
    if (m_hWnd) InvalidateControl();
    IOleClientSite* site = COleControl::GetClientSite();
    if (!site) return;
    IServiceProvider* provider = nullptr;
    if (FAILED(site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) || !provider) return;
    IZVPlayerHostReport* report = nullptr;
    provider->QueryService(SID_ZVPlayerHostReport, IID_IZVPlayerHostReport, reinterpret_cast<void**>(&report));
    provider->Release();
    if (!report) return;
    const std::u16string source = text::GbkToUtf16(m_strSRC.str());
    const std::u16string text = text::GbkToUtf16(std::string(message));
    report->OnWorkFailed(source.c_str(), text.c_str());
    report->Release();
}

int CZVOCXPlayerCtrl::MakePathAbsolute(CString& path)
{
    // 1.
    if (path.IsEmpty() || m_strWorkDir.IsEmpty()) return 0;
    // 2.
    CString dir = m_strWorkDir;
    if (dir.Right(1) == "\\" || dir.Right(1) == "/") dir = dir.Left(dir.GetLength() - 1);
    // 3.
    if (path[0] == '.') {
        path = dir + path.Mid(1);
        return 1;
    }
    // 4. Absolute (from the root of this system too); "*" stands for the first CD-ROM drive.
    if (path.Find(':') >= 0 || path[0] == '\\' || path[0] == '/') {
        if (path[0] != '*') return 0;
        // Without a CD-ROM drive there is no letter to put in; the path stays as it is.
        if (g_szCDROMDrives[0] == '\0') return 0;
        path.SetAt(0, g_szCDROMDrives[0]);
        return 1;
    }
    // 5.
    path = dir + "\\" + path;
    // 6.
    return 1;
}

void CZVOCXPlayerCtrl::OpenWork()
{
    // 1. The message of an earlier work that failed goes too; the work's pictures start a
    // budget of their own.
    CloseWork();
    m_strMessage = kMessageDownloading;
    m_materialPictures.clear();
    m_nMaterialPicturesSwept = 16;
    SetPictureBudget(m_nPictureBudgetBytes);
    GetPicDecoder().SetBudget(m_pictureBudget);
    PLPictureBudget::SetCurrent(m_pictureBudget);
    // What earlier works left behind (libraries kept after them) makes way for this one's
    // whole budget inside the process's ceiling.
    PLPictureBudget::Take(PLPictureBudget::Process(), m_nPictureBudgetBytes, 0).reset();
    // 2.
    if (m_nMode == PLAYMODE_CAPTURE) OpenRecording();
    // 3.
    if (m_strSRC.IsEmpty()) return;
    // 4.
    SetDownloadSite(GetWorkDownloadSite());
    SetDownloadGate(m_downloadGate);
    m_pMoniker.Attach(StartDownload(this, m_strSRC, 0));
    if (!m_pMoniker) ShowLoadFailure(DownloadFailureMessage(m_strSRC));
}

void CZVOCXPlayerCtrl::CloseWork()
{
    // 1.
    m_nPlayState = PLAYSTATE_NOTPLAYING;
    // 2. The current page is deleted here too when a failed navigation took it off the
    // page-document list, which would otherwise keep it alive for good.
    m_pHoverObject = nullptr;
    m_pDraggedObject = nullptr;
    m_pFocusTextBox = nullptr;
    if (m_pCurSceneDoc) {
        m_pCurSceneDoc->End();
        BOOL listed = FALSE;
        for (POSITION pos = m_sceneDocList.GetHeadPosition(); pos && !listed;)
            listed = m_sceneDocList.GetNext(pos).doc == m_pCurSceneDoc;
        if (!listed) delete m_pCurSceneDoc;
        m_pCurSceneDoc = nullptr;
    }
    // 3.
    for (POSITION pos = m_sceneDocList.GetHeadPosition(); pos;) delete m_sceneDocList.GetNext(pos).doc;
    m_sceneDocList.RemoveAll();
    m_aheadWork.clear();
    m_aheadKept.clear();
    m_spareWork.clear();
    m_backgroundAhead.reset();
    m_backgroundAsked.reset();
    // 4.
    m_sceneNames.RemoveAll();
    m_strCurSceneName.Empty();
    // 5.
    if (m_pBkMusic) {
        m_pBkMusic->Stop();
        delete m_pBkMusic;
        m_pBkMusic = nullptr;
    }
    // 6.
    DeleteBackBuffer();
    // 7.
    m_projectInfo.PageTree.RemoveAll();
    // 8.
    m_history.RemoveAll();
    m_nHistoryLimit = 0;
    m_nHistoryIndex = -1;
    // A work still being read is not waited for: its reading ends on its own.
    if (m_workRead) {
        zvclock::EndLoad(m_workRead->load);
        m_closedReads.push_back(std::move(m_workRead));
    }
    m_workRead = nullptr;
    EndClosedReads();
}

LRESULT CZVOCXPlayerCtrl::OnWorkRead(WPARAM, LPARAM)
{
    TakeWorkRead();
    return 0;
}

void CZVOCXPlayerCtrl::EndClosedReads()
{
    auto ended = [](const std::shared_ptr<WorkRead>& read) { return read->done.load(); };
    m_closedReads.erase(std::remove_if(m_closedReads.begin(), m_closedReads.end(), ended), m_closedReads.end());
}

bool CZVOCXPlayerCtrl::WorkReadEnded() const { return m_workRead && m_workRead->done.load(); }

void CZVOCXPlayerCtrl::TakeWorkRead()
{
    EndClosedReads();
    if (!WorkReadEnded()) return;
    std::shared_ptr<WorkRead> read = std::move(m_workRead);
    m_workRead = nullptr;
    read->thread.join();
    m_pageTexts = std::move(read->texts);
    if (read->loaded != VARIANT_TRUE) m_pageTexts.clear();
    const IXMLDOMDocumentPtr doc = read->doc;
    read.reset();
    OpenReadWork(doc);
}

void CZVOCXPlayerCtrl::OnDownloadComplete(BOOL ok, IStream* stream, int value)
{
    if (ok && stream)
        OnWorkLoaded(stream, value);
    else
        ShowLoadFailure(DownloadFailureMessage(value == 1 ? m_strRecordWork : m_strSRC));
    if (stream) stream->Release();
}

void CZVOCXPlayerCtrl::OnWorkLoaded(IStream* stream, int value)
{
    // 1. A recording names the work to play, beside it.
    if (value == 0 && m_strSRC.Mid(m_strSRC.ReverseFind('.') + 1).CompareNoCase(kRecordingExtension) == 0) {
        ReadRecording(stream);
        m_strRecordWork = WorkFileBeside(m_recordReader.m_strProjectFile);
        m_strRecordLayout = m_recordReader.m_strLayout;
        m_strRecordVideo = WorkFileBeside(m_recordReader.m_strVideoFile);
        // A recording that arrives after the panes were made still gets its video shown.
        if (m_pMediaPlayer && m_pMediaPlayer->GetURL().IsEmpty()) m_pMediaPlayer->Open(m_strRecordVideo, m_downloadGate);
        LayoutPanesForArrival();
        m_pMoniker.Attach(StartDownload(this, m_strRecordWork, 1));
        if (!m_pMoniker) ShowLoadFailure(DownloadFailureMessage(m_strRecordWork));
        return;
    }

    // 2.
    m_pRootElement = nullptr;
    m_pXMLDoc = nullptr;
    m_pageTexts.clear();
    if (m_workRead) {
        zvclock::EndLoad(m_workRead->load);
        m_closedReads.push_back(std::move(m_workRead));
    }
    m_workRead = nullptr;
    IXMLDOMDocumentPtr doc;
    if (FAILED(doc.CreateInstance(CLSID_DOMDocument)) || !doc) return;

    // 3. A document that does not parse has no root and stops at the next step. The pages
    // leave the tree as text while it is read: a page is only ever held whole as objects.
    doc->put_async(VARIANT_FALSE);
    // A work of this machine is read at any size; one from a site within the reader's limit.
    if (GetWorkDownloadSite() == zvnet::kAnySite) doc->put_maxInputBytes(kXmlMaxLocalInputBytes);
    // A large work in memory is read where its bytes are, on a thread of its own, so that
    // the frames go on meanwhile; it opens once its reading has ended.
    if (std::shared_ptr<const std::vector<BYTE>> bytes = ShareMemStreamBytes(stream)) {
        ULARGE_INTEGER at{};
        LARGE_INTEGER zero{};
        if (SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &at)) && at.QuadPart < bytes->size() &&
            bytes->size() - at.QuadPart >= kWorkReadAsideBytes) {
            auto read = std::make_shared<WorkRead>();
            read->doc = doc;
            read->bytes = bytes;
            read->from = static_cast<size_t>(at.QuadPart);
            read->window = m_hWnd;
            read->load = zvclock::BeginLoad(text::GbkToUtf8(m_strSRC.GetString()));
            WorkRead* reading = read.get();
            try {
                read->thread = std::thread([reading] { reading->Run(); });
            } catch (const std::system_error&) {
                read = nullptr;  // no thread to be had: read here
            }
            if (read) {
                stream->Seek(zero, STREAM_SEEK_END, nullptr);
                m_workRead = std::move(read);
                return;
            }
        }
    }
    _variant_t source;
    source.vt = VT_UNKNOWN;
    source.punkVal = stream;
    stream->AddRef();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    {
        PageSplitter splitter(m_pageTexts);
        doc->putref_elementSink(&splitter, 3);
        doc->raw_load(source, &loaded);
        doc->putref_elementSink(nullptr, 0);
    }
    if (loaded != VARIANT_TRUE) m_pageTexts.clear();
    OpenReadWork(doc);
}

void CZVOCXPlayerCtrl::OpenReadWork(const IXMLDOMDocumentPtr& doc)
{
    m_pXMLDoc = doc;

    // 4, 5.
    IXMLDOMElementPtr root;
    try {
        root = doc->selectSingleNode(_bstr_t("ZaventaProject"));
    } catch (const _com_error&) {
        root = nullptr;
    }
    if (!root) {
        ShowLoadFailure(kMessageCannotRead);
        return;
    }
    m_pRootElement = root;
    ResetProjectInfo();
    try {
        IXMLDOMElementPtr header = root->selectSingleNode(_bstr_t("ProjectInfo"));
        if (header) m_projectInfo.LoadXML(header);
    } catch (const _com_error&) {
        // A header the DOM cannot read leaves the defaults.
    }

    // 6.
    ReadStatusText(m_projectInfo.Description);

    // 7.
    m_sceneNames.RemoveAll();
    for (POSITION pos = m_projectInfo.PageTree.GetHeadPosition(); pos;)
        m_sceneNames.AddTail(m_projectInfo.PageTree.GetNext(pos).SceneName);

    // 8.
    if (m_sceneNames.IsEmpty()) {
        m_strMessage = kMessageNoPages;
        m_nPlayState = PLAYSTATE_NOPAGES;
        if (m_hWnd) InvalidateControl();
        return;
    }

    // 9.
    if (!m_strStartPage.IsEmpty()) m_projectInfo.StartScene = m_strStartPage;
    if (!m_sceneNames.Find(m_projectInfo.StartScene)) m_projectInfo.StartScene = m_sceneNames.GetHead();

    // 10, 11.
    m_rcView = ComputeViewRect(m_rcWindow, static_cast<int>(m_projectInfo.ScreenWidth),
                               static_cast<int>(m_projectInfo.ScreenHeight));
    CreateBackBuffer();
    LayoutPanesForArrival();

    // 12.
    StartBackgroundMusic();

    // 13.
    QueueNavigation(ZVNAV_BYNAME, m_projectInfo.StartScene);

    // 14.
    m_nPlayState = PLAYSTATE_PLAYING;
    if (m_hWnd) InvalidateControl();
}

void CZVOCXPlayerCtrl::ResetProjectInfo()
{
    // A work's header starts from the defaults, not from what the previous work said.
    m_projectInfo.Version = 3;
    m_projectInfo.ProjectName.Empty();
    m_projectInfo.CreateTime = CTime::GetCurrentTime();
    m_projectInfo.ScreenWidth = 800;
    m_projectInfo.ScreenHeight = 600;
    m_projectInfo.BackGroundSound.Empty();
    m_projectInfo.StartScene = "页面1";
    m_projectInfo.PageTree.RemoveAll();
    m_projectInfo.Description.Empty();
}

void CZVOCXPlayerCtrl::StartBackgroundMusic()
{
    if (m_projectInfo.BackGroundSound.IsEmpty()) return;
    // The sound object plays its material without end; without the sound type there is no
    // background music.
    CZVDObjData* sound = CreateObjectByStamp(kSoundType);
    if (!sound) return;
    if (CZVDSound* data = dynamic_cast<CZVDSound*>(sound)) data->Loop = 0;
    CString path = m_projectInfo.BackGroundSound;
    ResolvePath(path);
    sound->MaterialSource.Add(path);
    CZVDPlayMObject* model = sound->CreatePlayModel();
    if (!model) {
        delete sound;
        return;
    }
    BOOL ok = FALSE;
    try {
        ok = model->Init(this);
    } catch (...) {
        ok = FALSE;
    }
    if (!ok) {
        delete model;
        return;
    }
    model->ObjEnter();
    m_pBkMusic = model;
}

IXMLDOMElementPtr CZVOCXPlayerCtrl::FindSceneElement(CString name, long* index)
{
    if (!m_pRootElement) return nullptr;
    try {
        IXMLDOMNodeListPtr pages = m_pRootElement->selectNodes(_bstr_t("ZaventaScene"));
        const long count = pages ? pages->Getlength() : 0;
        for (long i = 0; i < count; ++i) {
            IXMLDOMElementPtr page = pages->Getitem(i);
            if (!page) continue;
            _variant_t attr = page->getAttribute(_bstr_t("name"));
            if (attr.vt != VT_BSTR) continue;
            CString pageName(static_cast<const char*>(_bstr_t(attr)));
            if (pageName.CompareNoCase(name) != 0) continue;
            if (index) *index = i;
            return page;
        }
    } catch (const _com_error&) {
        return nullptr;
    }
    return nullptr;
}

const std::string* CZVOCXPlayerCtrl::PageText(long index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_pageTexts.size()) return nullptr;
    return &m_pageTexts[static_cast<size_t>(index)];
}

BOOL CZVOCXPlayerCtrl::ChangeProject(LPCTSTR lpszPath, LPCTSTR lpszStartPage)
{
    CString path = lpszPath ? lpszPath : "";
    ResolvePath(path);
    // A work from the network switches only to works of its own site; the one asking plays on.
    if (path.IsEmpty() && lpszPath && *lpszPath) {
        CString line;
        line.Format(kMessageSwitchRefused, lpszPath);
        std::fputs(text::GbkToUtf8(line.GetString()).c_str(), stderr);
        return FALSE;
    }
    _tagCMD cmd{};
    cmd.kind = ZVCMD_OPENWORK;
    QueueCommand(&cmd);
    m_strSRC = path;
    // The new work's materials are found beside it, not beside the work that asked.
    SetWorkDirectory();
    m_strStartPage = lpszStartPage ? lpszStartPage : "";
    return TRUE;
}
