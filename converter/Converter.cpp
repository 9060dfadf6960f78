/*
 * Converts old compound documents on a worker thread: Run picks the branch by the old path's
 * suffix and two flags, then works through one set of members holding the paths, percent, error
 * count, report and open storages. The work branch opens the old root, turns its pages into XML
 * and drops embedded materials into the new library, which the library branch can then take over
 * still open. Library conversion walks kind folders recursively and ends in CopyMaterial for
 * single items. Cancelling is polled from an event between steps, and Run's exits go through
 * Finish, which closes the report before posting the result.
 */
#include "converter/Converter.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "converter/DiskPath.h"
#include "converter/MaterialReference.h"
#include "docmodel/XMLArchiveCore.h"
#include "platform/com/comerror.h"
#include "platform/com/objbase.h"
#include "platform/storage/docfile.h"
#include "platform/storage/oleconv.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/queue.h"
#include "platform/win/event.h"
#include "platform/win/wait.h"

namespace conv {

namespace {
const char* const kResultLines[] = {
    "[完成]转换成功,转换中共发现页面(对象)错误%d个\r\n",
    "[完成]用户中止了转换进程\r\n",
    "[错误]打开旧文件出现错误，转换中止\r\n",
    "[错误]打开旧文件出现错误(没有找到指定文件)，转换中止\r\n",
};
const char kWorkHeader[] = "Zaventa作品转换报告\r\n\r\n原作品：%s\r\n新作品：%s\r\n\r\n";
const char kBadFileName[] = "[错误] 转换不成功：输入错误的文件名\r\n";
const char kBadFileNameBox[] = "请输入正确的原工程文件";
const char kNotCompound[] = "[错误] 转换不成功：所选文件非合法的复合文档\r\n";
const char kReadError[] = "[错误] 转换不成功：读文件错，可能是无效工程文件\r\n";
const char kReadErrorBox[] = "读文件错，可能是无效工程文件!";
const char kMemoryError[] = "[错误] 转换不成功：内存不够，请退出其它应用程序\r\n";
const char kMemoryErrorBox[] = "内存不够，请退出其它应用程序!";
const char kPageHeader[] = "转换页面\"%s\",共%d个对象\r\n";
const char kPageIncomplete[] = "  读页面\"%s\"出错,只转换了已读出的对象\r\n";
const char kMaterialFailed[] = "  对象 %s 内部素材保存不成功!!! \r\n";
const char kObjectDone[] = "  转换对象\"%s\"(成功)\r\n";
const char kObjectFailed[] = "  转换对象\"%s\"(不成功)\r\n";
const char kPageDone[] = "转换页面\"%s\"完成(成功)\r\n\r\n";
const char kSaveFailed[] = "[错误] 转换不成功：保存新作品文件出错\r\n";
const char kCreateFailed[] = "[错误] 转换不成功：创建XML文档出错\r\n";
const char kPathObjectName[] = "路径动画%d";
const char kLibraryHeader[] = "Zaventa素材库转换报告\r\n\r\n原素材库：%s\r\n新素材库：%s\r\n\r\n";
const char kOwnLibraryHeader[] = "\r\nZaventa素材库转换报告\r\n\r\n原素材库(自身库)：%s\r\n新素材库：%s\r\n\r\n";
const char kLibraryVersion2[] = "素材库为2.0版,无需转换";
const char kLibraryVersionUnknown[] = "素材库具有未知的版本号,无法转换";
const char kConvertKind[] = "转换 %s \r\n";
const char kConvertItem[] = "  转换 %s \r\n";
const char kStorageFailed[] = "创建Storage: %s 是出错.\n";
const char kOwnStorageFailed[] = "创建Storage: %s 出错.\n";
const char kListFailed[] = "页面 %s 的对象列表错误，无法转换该页";
const char kItemNotFound[] = "对象 %s 未找到";
const char kOpenStreamFailed[] = "打开Stream: %s 时出现错误";
const char kTrailerFailed[] = "读对象: %s 信息时出现错误";
const char kMoveFailed[] = "移动对象: %s 时出现错误";
// Transacted mode means that what is put into such a storage is lost on Release unless Commit was
// called first; ConvertKinds and ConvertLibraryStorage both commit before they release.
const DWORD kKindStorageMode = STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

// Whether the old work holds a library of its own at all.
bool HasOwnLibrary(IStorage* root)
{
    // Only "not found" counts as having no library. A library that exists but fails to open for
    // another reason still gives true, so ConvertOwnLibrary reports an error instead of treating
    // the work as one with nothing to read. A null root gives false.
    IStorage* library = nullptr;
    HRESULT hr = root ? root->OpenStorage(CT2COLE("_MaterialBase"), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                                          0, &library)
                      : STG_E_FILENOTFOUND;
    if (library) library->Release();
    return hr != STG_E_FILENOTFOUND;
}

// The comparison is case-sensitive: "a.zvb" matches ".zvb", "a.ZVB" does not. A string shorter
// than the tail gives false before Right is asked for.
bool EndsWith(const CString& s, const char* tail)
{
    int n = static_cast<int>(std::strlen(tail));
    return s.GetLength() >= n && s.Right(n) == tail;
}
}  // namespace

// The block is static, so a pointer to it handed to the worker thread stays valid for the whole
// job. There is no lock around it.
tagConvertParam& TheConvertParam()
{
    static tagConvertParam param;
    return param;
}

// The inner scope destroys the converter, and with it the storages it holds, before CoUninitialize
// ends COM on this thread. The exit code is 1 whatever happened; the real result travels in
// WM_CONVERT_DONE.
DWORD ConvertThreadProc(LPVOID pParam)
{
    CoInitialize(nullptr);
    {
        CConverter converter;
        converter.Run(*static_cast<tagConvertParam*>(pParam));
    }
    CoUninitialize();
    return 1;
}

// Both suffixes are four characters long, hence the fixed cut. D:\w\a.XZV gives D:\w\a_report.log,
// while a path with another ending keeps it: a.xzv gives a.xzv_report.log.
CString ReportPathFor(const CString& newPath)
{
    CString base = newPath;
    if (EndsWith(newPath, ".XZV") || EndsWith(newPath, ".zvb")) base = newPath.Left(newPath.GetLength() - 4);
    return base + "_report.log";
}

CString LibraryPathFor(const CString& newPath)
{
    int k = ReverseFindSeparator(newPath);
    // Without a folder part the suffix is simply added and no underscore is put in front: a.XZV
    // gives a.XZV.zvb.
    if (k <= 0) return newPath + ".zvb";
    CString fileName = newPath.Mid(k + 1);
    int dot = fileName.ReverseFind('.');
    // A dot in first place is not taken for an extension, so such a name is kept whole rather than
    // cut to nothing.
    CString title = dot > 0 ? fileName.Left(dot) : fileName;
    return newPath.Left(k + 1) + "_" + title + ".zvb";
}

// Cleans up after the early exits too: several failure paths return with a library or the root
// storage still held and leave them to this destructor. The pointers may be null here, which
// delete accepts and the other steps test for.
CConverter::~CConverter()
{
    DeleteWorkDocument();
    if (m_pRootStorage) m_pRootStorage->Release();
    m_pRootStorage = nullptr;
    delete m_pNewLibrary;
    delete m_pOldLibrary;
    CloseReport();
}

void CConverter::CloseReport()
{
    if (m_pReportFile) std::fclose(m_pReportFile);
    m_pReportFile = nullptr;
}

// m_pProjectInfo points into the document, so it has to be cleared together with it. Calling this
// twice is harmless, and Run and Finish do so on a normal work conversion.
void CConverter::DeleteWorkDocument()
{
    delete m_pWorkDocument;
    m_pWorkDocument = nullptr;
    m_pProjectInfo = nullptr;
}

// The formatted text stays in m_strReport after the call, even when no report file is open.
// ConvertPages relies on that to post the line it has just reported.
void CConverter::Report(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    m_strReport.FormatV(fmt, args);
    va_end(args);
    if (m_pReportFile) {
        std::fwrite(m_strReport.GetString(), 1, static_cast<size_t>(m_strReport.GetLength()), m_pReportFile);
    }
}

// The block crosses threads, so it is a plain malloc copy and not a CString. Once posted it
// belongs to the receiver; if posting fails it is freed here. When memory is short the progress
// step is dropped and the conversion goes on.
void CConverter::PostProgress(const CString& text, const CString& tail)
{
    // The text and its tail joined straight into the block the dialog frees.
    const size_t len = static_cast<size_t>(text.GetLength()), tailLen = static_cast<size_t>(tail.GetLength());
    char* copy = static_cast<char*>(std::malloc(len + tailLen + 1));
    if (!copy) return;
    std::memcpy(copy, text.GetString(), len);
    // The extra byte copies the tail's terminating zero, which also ends the joined string when
    // the tail is empty.
    std::memcpy(copy + len, tail.GetString(), tailLen + 1);
    if (!PostMessage(m_hWnd, WM_CONVERT_PROGRESS, static_cast<WPARAM>(m_nPercent), reinterpret_cast<LPARAM>(copy)))
        std::free(copy);
}

// A zero timeout makes this a poll that does not block. The event has to stay signalled after a
// wait, because ConvertPages stops on it and Run then asks again to learn why the pages ended. A
// null handle means the job cannot be cancelled.
bool CConverter::StopRequested() const
{
    return m_hStopEvent && WaitForSingleObject(m_hStopEvent, 0) == WAIT_OBJECT_0;
}

// Codes outside the table are ignored, so the index below stays within 0 to 3.
void CConverter::WriteResult(int code)
{
    if (code < 0 || code > 3) return;
    Report(kResultLines[code], m_nErrorCount);
}

// Drives one job from the parameter block to the done message. The return value repeats the code
// posted in WM_CONVERT_DONE.
int CConverter::Run(const tagConvertParam& param)
{
    m_hWnd = param.Window;
    m_strOldPath = param.OldPath;
    m_strNewPath = param.NewPath;
    m_hStopEvent = param.StopEvent;
    int slash = ReverseFindSeparator(m_strOldPath);
    CString oldFolder = slash >= 0 ? m_strOldPath.Left(slash) : CString();
    std::string reportPath = DiskPath(ReportPathFor(m_strNewPath));
    // Binary mode keeps the \r\n in the report texts as written. If the file cannot be opened the
    // pointer is null and the job runs without a report.
    m_pReportFile = reportPath.empty() ? nullptr : std::fopen(reportPath.c_str(), "wb");

    int result = kConvertDone;
    try {
        // A library as input takes its own route: the new path is then the library itself, and the
        // ConvertWork and ConvertLibrary flags are not looked at.
        if (EndsWith(m_strOldPath, ".zvb")) {
            m_strOldLibraryPath = m_strOldPath;
            m_strNewLibraryPath = m_strNewPath;
            return Finish(ConvertLibraryFile(), false);
        }
        // Both the work step and the library step put their items into this library.
        m_strNewLibraryPath = LibraryPathFor(m_strNewPath);
        bool stopped = false;
        if (param.ConvertWork) {
            m_pWorkDocument = new CXMLWorkDocument;
            m_nErrorCount = 0;
            Report(kWorkHeader, m_strOldPath.GetString(), m_strNewPath.GetString());
            m_nPercent = 1;
            PostProgress("新建XML文档");
            CString created;
            if (!m_pWorkDocument->Create(&m_nErrorCount, &created)) {
                Report("%s", created.GetString());
                DeleteWorkDocument();
                return Finish(kConvertNoDocument, true);
            }
            m_nPercent = 4;
            PostProgress("打开旧文件");
            result = OpenOldWork();
            if (result != kConvertDone) return Finish(result, true);
            // Created before the pages are walked, since SaveEmbeddedMaterial stores the objects'
            // materials in it.
            m_pNewLibrary = new CMaterialBase(m_strNewLibraryPath, 2, 0);
            m_nPercent = 8;
            // Each page is written as soon as it is converted, where the file allows.
            m_pWorkDocument->BeginSave(m_strNewPath);
            ConvertPages();
            // ConvertPages returns 1 whether it finished or was stopped, so the event is asked
            // instead. After a stop the work is not saved.
            stopped = StopRequested();
            if (!stopped) {
                m_nPercent = 97;
                PostProgress("保存新XML文件");
                if (!m_pWorkDocument->Save(m_strNewPath)) {
                    // Without its work the library would only mislead: none is written.
                    ++m_nErrorCount;
                    Report(kSaveFailed);
                    DiscardNewLibrary();
                    return Finish(kConvertNoDocument, false);
                }
                m_nPercent = 100;
                PostProgress("作品转换完成,请查看结果报告");
                WriteResult(kConvertDone);
            } else {
                result = kConvertStopped;
            }
            DeleteWorkDocument();
            // When no library step follows, the embedded materials are committed and the library
            // closed here. Otherwise it stays open and uncommitted for ConvertOwnLibrary, which
            // adds the old library's items to it.
            if (!param.ConvertLibrary || stopped) {
                if (m_pNewLibrary) m_pNewLibrary->Commit();
                delete m_pNewLibrary;
                m_pNewLibrary = nullptr;
            }
        }
        if (param.ConvertLibrary && !stopped) {
            // The root opened by the work step outlives the work document and is reused. A job for
            // the library alone has to open it first.
            if (!param.ConvertWork || !m_pRootStorage) {
                result = OpenOldWork();
                if (result != kConvertDone) return Finish(result, true);
            }
            int own = ConvertOwnLibrary(oldFolder);
            // Only a stop changes the job's result. Other failures of the library step have been
            // written to the report by then, and the result of the work stands.
            if (own == kConvertStopped) result = kConvertStopped;
        }
    } catch (const std::bad_alloc&) {
        // The handlers write their own line to the report, which is why Finish is called below
        // without a result line. Objects still held at the throw are released by Finish or the
        // destructor.
        ++m_nErrorCount;
        Report(kMemoryError);
        result = kConvertNoDocument;
    } catch (const _com_error&) {
        ++m_nErrorCount;
        Report(kCreateFailed);
        result = kConvertNoDocument;
    } catch (const CException&) {
        ++m_nErrorCount;
        Report(kReadError);
        result = kConvertNoOldWork;
    }
    return Finish(result, false);
}

void CConverter::DiscardNewLibrary()
{
    if (!m_pNewLibrary) return;
    // OpenState must be read before the delete. The file is removed only afterwards, once the
    // library object that had it open is gone; a library that was there before the job keeps its
    // file.
    const bool created = m_pNewLibrary->OpenState == 2;
    delete m_pNewLibrary;
    m_pNewLibrary = nullptr;
    if (created) std::remove(DiskPath(m_strNewLibraryPath).c_str());
}

// The order matters: the result line needs the report open, and the report must be closed before
// the done message so that the receiver can read the complete file.
int CConverter::Finish(int result, bool writeResultLine)
{
    DeleteWorkDocument();
    if (writeResultLine) WriteResult(result);
    CloseReport();
    PostMessage(m_hWnd, WM_CONVERT_DONE, static_cast<WPARAM>(result), 0);
    return result;
}

int CConverter::OpenOldWork()
{
    if (!EndsWith(m_strOldPath, ".zvn") && !EndsWith(m_strOldPath, ".zvb")) {
        ++m_nErrorCount;
        Report(kBadFileName);
        MessageBox(nullptr, kBadFileNameBox, nullptr, MB_OK | MB_ICONERROR);
        return kConvertNoOldWork;
    }
    // A job for the library alone arrives here without a document, yet the project info below is
    // loaded into one. Finish deletes it again.
    if (!m_pWorkDocument) m_pWorkDocument = new CXMLWorkDocument;
    std::u16string name = OlePath(m_strOldPath);
    // Compared with S_OK and not tested with FAILED, because a file that exists but is no compound
    // document gives S_FALSE, which is a success code.
    if (StgIsStorageFile(name.c_str()) != S_OK) {
        ++m_nErrorCount;
        Report(kNotCompound);
        return kConvertNoOldWork;
    }
    const char* line = nullptr;
    const char* box = nullptr;
    try {
        IStorage* root = nullptr;
        // Write access is tried first, then read-only. The outcome is kept in m_bRootReadOnly,
        // because ConvertOwnLibrary must open the inner library with matching access.
        HRESULT hr = StgOpenStorage(name.c_str(), nullptr, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_NONE,
                                    nullptr, 0, &root);
        m_bRootReadOnly = FAILED(hr) || !root;
        if (m_bRootReadOnly)
            hr = StgOpenStorage(name.c_str(), nullptr, STGM_TRANSACTED | STGM_READ | STGM_SHARE_DENY_NONE, nullptr, 0,
                                &root);
        // Thrown so that a failed open and a failed LoadArchive share the handlers and cleanup
        // below.
        if (FAILED(hr) || !root) AfxThrowFileException(CFileException::genericException, hr);
        // Stored before LoadArchive runs, so that the cleanup after the handlers can release the
        // root if loading throws. The document gets the same pointer.
        m_pRootStorage = root;
        m_pWorkDocument->m_pRootStorage = root;
        m_pWorkDocument->m_ProjectInfo.LoadArchive(root);
        m_pProjectInfo = &m_pWorkDocument->m_ProjectInfo;
        return kConvertDone;
    } catch (const CMemoryException&) {
        // The handlers only pick the texts; the shared code after them does the rest.
        // CMemoryException derives from CException, so it has to be caught before it.
        line = kMemoryError;
        box = kMemoryErrorBox;
    } catch (const std::bad_alloc&) {
        line = kMemoryError;
        box = kMemoryErrorBox;
    } catch (const CException&) {
        line = kReadError;
        box = kReadErrorBox;
    }
    MessageBox(nullptr, box, nullptr, MB_OK | MB_ICONERROR);
    ++m_nErrorCount;
    Report("%s", line);
    if (m_pRootStorage) m_pRootStorage->Release();
    m_pRootStorage = nullptr;
    DeleteWorkDocument();
    return kConvertNoOldWork;
}

// Turns the path embedded in an object into an object of its own on the page, and links the two by
// name. The new object goes to the end of the page's list, where the running loop in ConvertPages
// reaches it and writes it like the others.
void CConverter::SplitPathAnimation(CZVDSceneDocument& page, CZVDObjData& obj, int& pathNo)
{
    const CAniPathData& link = *obj.PathLink;
    // A path without points has nothing to follow; the object keeps no path.
    if (link.PathNodes.empty()) return;
    auto* path = new CZVDAniPath;
    // The box starts at the first node and not at zero, which would pull the origin into it. Nodes
    // (10,40) and (30,20) give left 10, top 20, right 30, bottom 40.
    RECT box = {link.PathNodes[0].Point.x, link.PathNodes[0].Point.y, link.PathNodes[0].Point.x,
                link.PathNodes[0].Point.y};
    for (const tagPathNode& node : link.PathNodes) {
        path->VertexList.push_back(node.Point);
        box.left = std::min(box.left, node.Point.x);
        box.top = std::min(box.top, node.Point.y);
        box.right = std::max(box.right, node.Point.x);
        box.bottom = std::max(box.bottom, node.Point.y);
    }
    // The number is taken by reference and moves on with each path made, so the names differ
    // within a page. ConvertPages restarts it at 1 for the next page.
    path->Name.Format(kPathObjectName, pathNo++);
    path->Location = box;
    obj.AniPathObject = path->Name;
    obj.AniPathLoop = static_cast<int>(link.Loop);
    obj.AniPathTime = link.TotalTime;
    obj.AniPathStyle = link.MoveStyle;
    obj.AniPathMode = link.PathMode;
    obj.AniPathBeginAtEnter = static_cast<int>(link.AniAtEnter);
    obj.StartPathAt = 0;
    page.m_objects.push_back(path);
}

int CConverter::ConvertPages()
{
    if (!m_pWorkDocument || !m_pProjectInfo) return 1;
    auto& tree = m_pProjectInfo->PageTree;
    if (tree.IsEmpty()) return 1;
    // The count includes the head entry, which is the work itself and not a page. With ten entries
    // a page is worth 90 / 10 = 9 percent, so nine pages lead from 8 to 89 and leave room for the
    // 97 that Run sets before saving.
    const float n = static_cast<float>(tree.GetCount());
    float pageAcc = static_cast<float>(m_nPercent);
    POSITION pos = tree.GetHeadPosition();
    CString workName = tree.GetNext(pos).SceneName;
    // One page object serves the whole loop, so ReleasePage has to run before the next LoadPage.
    CZVDSceneDocument page;
    page.m_pOwner = m_pWorkDocument;
    IXMLDOMDocumentPtr owner = m_pWorkDocument->m_pRoot->GetownerDocument();
    while (pos) {
        CString pageName = tree.GetNext(pos).SceneName;
        if (StopRequested()) {
            WriteResult(kConvertStopped);
            return 1;
        }
        // A failed load does not skip the page: the objects read so far are still converted, and
        // the failure is counted and reported below.
        BOOL loaded = page.LoadPage(pageName);
        page.m_SceneInfo.SceneName = pageName;
        IXMLDOMElementPtr scene = owner->createElement("ZaventaScene");
        m_pWorkDocument->m_pRoot->appendChild(scene);
        page.SaveXML(scene);
        // Taken before path objects are split off, so the header line and the progress step count
        // only the objects loaded. An empty page does not enter the loop, so the division by count
        // is not reached with zero.
        int count = static_cast<int>(page.m_objects.size());
        Report(kPageHeader, pageName.GetString(), count);
        if (!loaded) {
            ++m_nErrorCount;
            Report(kPageIncomplete, pageName.GetString());
        }
        const CString pagePath = workName + ">>" + pageName;
        PostProgress(pagePath);
        const CString objectPrefix = pagePath + ">>";
        float objAcc = static_cast<float>(m_nPercent);
        int pathNo = 1;
        // The loop runs by index and reads the size anew each time, because SplitPathAnimation
        // appends to this vector; iterators could become invalid, and the added paths would be
        // passed over.
        for (size_t i = 0; i < page.m_objects.size(); ++i) {
            if (StopRequested()) {
                page.ReleasePage();
                WriteResult(kConvertStopped);
                return 1;
            }
            CZVDObjData* obj = page.m_objects[i];
            // Appended, then named: the element the general calls make, without their BSTRs
            // for the tag and the attribute's name.
            IXMLDOMElementPtr element = xmlcore::AppendChild(scene, "ZaventaObj");
            xmlcore::SetAttribute(element, "name", _variant_t(obj->Name.GetString()));
            // Must come before SaveXML, as it fills in the path name and timing that belong to the
            // object.
            if (obj->PathLink) SplitPathAnimation(page, *obj, pathNo);
            obj = page.m_objects[i];
            // A material that cannot be stored is reported but not added to the error count, and
            // the object itself is still written.
            if (!obj->SaveEmbeddedMaterial(m_pNewLibrary)) Report(kMaterialFailed, obj->Name.GetString());
            if (obj->SaveXML(element)) {
                Report(kObjectDone, obj->Name.GetString());
            } else {
                ++m_nErrorCount;
                Report(kObjectFailed, obj->Name.GetString());
            }
            objAcc += 90.0f / n / static_cast<float>(count);
            m_nPercent = static_cast<int>(objAcc);
            PostProgress(objectPrefix, obj->Name);
        }
        m_pWorkDocument->SavePage(scene);
        pageAcc += 90.0f / n;
        // Sets the percent from the page total, which drops rounding and the surplus steps of
        // added path objects: two loaded objects and one path make three steps of half a page's
        // share.
        m_nPercent = static_cast<int>(pageAcc);
        Report(kPageDone, pageName.GetString());
        PostProgress(m_strReport);
        page.ReleasePage();
    }
    return 1;
}

// Walks the kind folders from the old library to storages of the same name in the new one. The
// result is that of the last kind handled, so callers rely on it only to detect a stop; failures
// are told in the report.
int CConverter::ConvertKinds(const char* failedStorageLine)
{
    int result = kConvertDone;
    for (const char* kind : kKindFolders) {
        if (StopRequested()) {
            WriteResult(kConvertStopped);
            return kConvertStopped;
        }
        int before = m_nPercent;
        Report(kConvertKind, kind);
        PostProgress(kind);
        IStorage* target = nullptr;
        // A kind whose storage cannot be created is reported and skipped, and the walk goes on
        // with the next one.
        if (FAILED(m_pNewLibrary->Root->CreateStorage(CT2COLE(kind), kKindStorageMode, 0, 0, &target)) || !target) {
            Report(failedStorageLine, kind);
            continue;
        }
        // A read-only work without a library of its own gives empty kind storages.
        result = m_pOldLibrary->Root ? ConvertLibraryStorage(kind, target, 9.0f) : kConvertDone;
        // Also reached after a stop, so the items copied until then are handed to the parent
        // storage before the release.
        target->Commit(STGC_DEFAULT);
        target->Release();
        // Set from the value at the start, whatever the nested walk left behind: 5 becomes 14
        // after the first kind and 23 after the second.
        m_nPercent = before + 9;
        if (result == kConvertStopped) return kConvertStopped;
    }
    return result;
}

int CConverter::ConvertLibraryFile()
{
    Report(kLibraryHeader, m_strOldLibraryPath.GetString(), m_strNewLibraryPath.GetString());
    m_nPercent = 1;
    PostProgress("新建新素材库");
    m_pOldLibrary = new COldMaterialBase(m_strOldLibraryPath, 2, 0);
    if (!m_pOldLibrary->Root) {
        WriteResult(2);
        return 2;
    }
    // Only version 1 is converted. The check comes before the new library is created, so an old
    // library that is turned down leaves no new file; the result is 0, with the reason in the
    // report.
    if (m_pOldLibrary->BaseVersion != 1) {
        Report(m_pOldLibrary->BaseVersion == 2 ? kLibraryVersion2 : kLibraryVersionUnknown);
        delete m_pOldLibrary;
        m_pOldLibrary = nullptr;
        return 0;
    }
    m_pNewLibrary = new CMaterialBase(m_strNewLibraryPath, 2, 0);
    if (!m_pNewLibrary->Root || m_pNewLibrary->AccessMode != 2) {
        if (!m_pNewLibrary->Root) WriteResult(2);
        delete m_pNewLibrary;
        m_pNewLibrary = nullptr;
        delete m_pOldLibrary;
        m_pOldLibrary = nullptr;
        return 2;
    }
    m_nPercent = 5;
    int walked = ConvertKinds(kStorageFailed);
    m_pNewLibrary->Commit();
    m_nPercent = 100;
    PostProgress("保存新素材库");
    // After a stop the walk has already written its line, and a second result line would
    // contradict it.
    if (walked != kConvertStopped) WriteResult(0);
    delete m_pNewLibrary;
    m_pNewLibrary = nullptr;
    delete m_pOldLibrary;
    m_pOldLibrary = nullptr;
    return walked == kConvertStopped ? kConvertStopped : 0;
}

int CConverter::ConvertOwnLibrary(const CString& oldWorkFolder)
{
    Report(kOwnLibraryHeader, m_strOldPath.GetString(), m_strNewLibraryPath.GetString());
    m_nPercent = 1;
    PostProgress("新建素材库");
    // A work that can only be read keeps its library read-only too; one without a library
    // then has nothing to convert, as a writable one gets an empty library.
    const int access = m_bRootReadOnly ? STGM_READ : STGM_READWRITE;
    m_pOldLibrary = new COldMaterialBase(oldWorkFolder, m_pRootStorage, 1, access, "_MaterialBase", 0);
    // Tells two failures apart on a read-only work: one that has no library at all may go on,
    // while one whose library exists but would not open ends with an error.
    const bool nothingToRead = m_bRootReadOnly && !m_pOldLibrary->Root && !HasOwnLibrary(m_pRootStorage);
    if (!m_pOldLibrary->Root && !nothingToRead) {
        WriteResult(2);
        return 2;
    }
    if (m_pOldLibrary->BaseVersion != 1) {
        Report(m_pOldLibrary->BaseVersion == 2 ? kLibraryVersion2 : kLibraryVersionUnknown);
        delete m_pOldLibrary;
        m_pOldLibrary = nullptr;
        return 0;
    }
    // After a work step the library is already there with the embedded materials in it. Creating
    // another would lose that one, so it is made only for a library-only job.
    if (!m_pNewLibrary) m_pNewLibrary = new CMaterialBase(m_strNewLibraryPath, 2, 0);
    if (!m_pNewLibrary->Root) {
        WriteResult(2);
        delete m_pNewLibrary;
        m_pNewLibrary = nullptr;
        return 2;
    }
    m_nPercent = 5;
    PostProgress("新建素材库");
    int result = ConvertKinds(kOwnStorageFailed);
    m_pNewLibrary->Commit();
    m_nPercent = 100;
    PostProgress("保存新素材库");
    if (result != kConvertStopped) WriteResult(0);
    delete m_pNewLibrary;
    m_pNewLibrary = nullptr;
    delete m_pOldLibrary;
    m_pOldLibrary = nullptr;
    return result;
}

// Copies one level and calls itself for nested storages. The share is the slice of percent this
// level may use, split evenly over its entries: 9 over three entries gives 3 each, and a nested
// storage with six entries then moves by 0.5.
int CConverter::ConvertLibraryStorage(const CString& path, IStorage* pTarget, float share)
{
    std::vector<tagElementEntry> list;
    if (!m_pOldLibrary->EnumElements(path, list)) {
        Report(kListFailed, path.GetString());
        return 2;
    }
    // Kept as a float because m_nPercent drops fractions: steps of 0.5 added to the integer would
    // not move it at all. From 5 the sums 5.5 and 6.0 show as 5 and 6.
    float progress = static_cast<float>(m_nPercent);
    // An empty storage is valid and must not lead to a division by zero.
    const float step = list.empty() ? 0.0f : share / static_cast<float>(list.size());
    int result = 0;
    for (const tagElementEntry& entry : list) {
        if (StopRequested()) {
            WriteResult(kConvertStopped);
            return kConvertStopped;
        }
        progress += step;
        m_nPercent = static_cast<int>(progress);
        CString full = path + "\\" + entry.Name;
        if (entry.Kind == 0) {
            Report(kConvertKind, full.GetString());
            PostProgress(full);
            IStorage* sub = nullptr;
            if (FAILED(pTarget->CreateStorage(CT2COLE(entry.Name), kKindStorageMode, 0, 0, &sub)) || !sub) {
                Report(kStorageFailed, entry.Name.GetString());
                result = 2;
                continue;
            }
            // The nested level reports its own failures; only a stop is passed up. The sub-storage
            // is committed and released before that test, so a stop neither leaks it nor loses
            // what it holds.
            int inner = ConvertLibraryStorage(full, sub, step);
            sub->Commit(STGC_DEFAULT);
            sub->Release();
            if (inner == kConvertStopped) return kConvertStopped;
        } else {
            Report(kConvertItem, full.GetString());
            PostProgress(full);
            result = CopyMaterial(full, pTarget);
            if (result == kConvertStopped) return kConvertStopped;
        }
    }
    return result;
}

// Copies one item, given by its path below the old library's root. Returns 0 when done, 1 on a
// stop, 2 on a failure, 3 for a path with an empty folder or item name around its last backslash,
// and 7 for an empty path.
int CConverter::CopyMaterial(const CString& itemPath, IStorage* pTarget)
{
    if (StopRequested()) {
        WriteResult(kConvertStopped);
        return kConvertStopped;
    }
    if (itemPath.IsEmpty()) {
        Report(kItemNotFound, itemPath.GetString());
        return 7;
    }
    int slash = ReverseFindBackslash(itemPath);
    if (slash == 0 || slash == itemPath.GetLength() - 1) return 3;
    // Gathers the storages opened along the path. From the open call on, the exits must pass it to
    // ReleaseList, and storage must not be used after that.
    std::vector<IStorage*> opened;
    // An item without a folder part is read straight from the root: the slash is then -1, and
    // Mid(0) below gives the whole path as its name.
    IStorage* storage = m_pOldLibrary->Root;
    if (slash > 0 && m_pOldLibrary->OpenStoragePath(itemPath.Left(slash), opened, &storage, FALSE, 0) != 0) {
        COldMaterialBase::ReleaseList(opened);
        return 2;
    }
    CString name = itemPath.Mid(slash + 1);
    IStream* pStream = nullptr;
    // Falls back to reading only, for a library that was opened without write access. The trailer
    // is just read, so that is enough.
    if (FAILED(storage->OpenStream(CT2COLE(name), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &pStream)) &&
        FAILED(storage->OpenStream(CT2COLE(name), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &pStream))) {
        Report(kOpenStreamFailed, name.GetString());
        COldMaterialBase::ReleaseList(opened);
        return 2;
    }
    tagMaterialTrailer trailer;
    BOOL read = COldMaterialBase::ReadTrailer(pStream, &trailer);
    // Released before the copy, because the stream was opened with exclusive sharing and would
    // block MoveElementTo on the same element.
    pStream->Release();
    if (!read) {
        Report(kTrailerFailed, name.GetString());
        COldMaterialBase::ReleaseList(opened);
        return 2;
    }
    int status = 0;
    switch (trailer.Kind) {
    case 3:
    case 5:
    case 7:
    case 8:
        // These kinds are taken over whole, stream as it is, under the same name. STGMOVE_COPY
        // leaves the element in the old library.
        if (FAILED(storage->MoveElementTo(CT2COLE(name), pTarget, CT2COLE(name), STGMOVE_COPY))) {
            Report(kMoveFailed, name.GetString());
            status = 2;
        }
        break;
    case 0:
    case 1:
    case 2:
    case 4:
    case 6:
    case 9: {
        // These kinds are built from a file on disk, found by the kind in the trailer and not by
        // the item's path: kind 2 looks in DiskFolder, then the folder kKindFolders[2], then the
        // item name. The case labels keep the index within 0 to 9.
        CString file = m_pOldLibrary->DiskFolder + "\\" + kKindFolders[trailer.Kind] + "\\" + name;
        m_pNewLibrary->CreateMaterialStream(file, 1, pTarget, static_cast<int>(trailer.Kind),
                                            static_cast<int>(trailer.SubKind));
        break;
    }
    default:
        status = 2;
        break;
    }
    COldMaterialBase::ReleaseList(opened);
    return status;
}

}  // namespace conv
