// The control's command queue and page navigation: what scripts, menus, keys and the
// replay ask for is queued and carried out by the next frame tick, never where it is asked.
#include <cstdlib>
#include <cstring>

#include "objects/general/button/ZVDPlayMButton.h"
#include "objects/general/richtext/ZVDPlayMRTFEdit.h"
#include "objects/general/text3d/ZVDPlayM3DText.h"
#include "platform/ui/cursor.h"
#include "platform/ui/menu.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// Page-list pop-up: the first page's command id.
const UINT kFirstPageCommand = 10;

}  // namespace

int CZVOCXPlayerCtrl::QueueCommand(_tagCMD* cmd)
{
    if (!cmd) return 0;
    if (cmd->kind == ZVCMD_OPENWORK)
        m_cmdQueue.InsertAt(0, *cmd);
    else
        m_cmdQueue.Add(*cmd);
    return 0;
}

int CZVOCXPlayerCtrl::QueueNavigation(int type, const char* text)
{
    _tagCMD cmd{};
    cmd.kind = (static_cast<unsigned>(type) >> 16) == 1 ? ZVCMD_NAVIGATE_ONLY : ZVCMD_NAVIGATE;
    cmd.navType = type & 0xFFFF;
    // A longer text is cut: the record holds 255 characters and the terminating zero.
    if (text) {
        std::strncpy(cmd.text, text, sizeof(cmd.text) - 1);
        cmd.text[sizeof(cmd.text) - 1] = '\0';
    }
    // The colour background of a page asked for by name is painted on a thread from now
    // until the frame that loads it: the first one asked for between two frames.
    if (cmd.navType == ZVNAV_BYNAME && !m_bBackgroundAsked) {
        m_bBackgroundAsked = true;
        long index = -1;
        const std::string* page = FindSceneElement(cmd.text, &index) ? PageText(index) : nullptr;
        m_backgroundAsked = page ? CZVDPlaySceneDoc::PaintBackgroundAhead(*page, ViewSize()) : nullptr;
    }
    return QueueCommand(&cmd);
}

LRESULT CZVOCXPlayerCtrl::OnQueueNavigation(WPARAM wParam, LPARAM lParam)
{
    return QueueNavigation(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
}

void CZVOCXPlayerCtrl::DrainCommandQueue()
{
    // 1. Only what was queued before the drain runs now. What the commands queue in turn
    // (a page-enter script jumping on) waits for the next tick instead of being lost.
    m_bBackgroundAsked = false;
    const INT_PTR n = m_cmdQueue.GetSize();
    if (n == 0) return;
    CArray<_tagCMD, _tagCMD&> commands;
    commands.SetSize(n);
    for (INT_PTR i = 0; i < n; ++i) commands[i] = m_cmdQueue[i];
    m_cmdQueue.RemoveAt(0, n);

    // 2.
    for (INT_PTR i = 0; i < n; ++i) {
        _tagCMD cmd = commands[i];
        if (cmd.kind == ZVCMD_OPENWORK) {
            // The rest was asked of the work that closes now.
            m_cmdQueue.RemoveAll();
            OpenWork();
            break;
        }
        if (cmd.kind == ZVCMD_NAVIGATE || cmd.kind == ZVCMD_NAVIGATE_ONLY) Navigate(cmd.navType, cmd.text);
        // In replay mode the video follows the user's navigations (not the replay's own).
        if (cmd.kind == ZVCMD_NAVIGATE && m_nMode == PLAYMODE_REPLAY) SeekVideoToPage(cmd.text);
    }

    // 3.
    if (m_cmdQueue.GetSize() == 0) m_cmdQueue.FreeExtra();
}

void CZVOCXPlayerCtrl::FreeCommandQueue() { m_cmdQueue.RemoveAll(); }

int CZVOCXPlayerCtrl::Navigate(int navType, const char* text)
{
    const char* given = text ? text : "";
    // 1.
    CZVDPlaySceneDoc* doc = nullptr;
    if (navType == ZVNAV_BYNAME) {
        CString name = *given ? CString(given) : m_projectInfo.StartScene;
        doc = GetSceneDoc(name);
    } else if (navType == ZVNAV_RELATIVE) {
        doc = GetSceneDocRelative(std::atoi(given));
    } else {
        return 0;
    }
    // 2.
    if (!doc || doc == m_pCurSceneDoc) return 0;

    // 3.
    m_pHoverObject = nullptr;
    m_pDraggedObject = nullptr;
    if (m_pCurSceneDoc) {
        StopTimers();
        m_pCurSceneDoc->End();
        delete m_pCurSceneDoc;
        m_pCurSceneDoc = nullptr;
    }
    m_pCurSceneDoc = doc;
    SelectPageInTree(doc->GetSceneName());
    m_pFocusTextBox = nullptr;
    doc->Start();
    StartTimers();
    if (m_hPendingRgn) SetRectRgn(m_hPendingRgn, 0, 0, m_rcView.right - m_rcView.left, m_rcView.bottom - m_rcView.top);

    // 4.
    if (navType == ZVNAV_BYNAME) {
        ++m_nHistoryIndex;
        m_history.SetAtGrow(m_nHistoryIndex, doc->GetSceneName());
        m_nHistoryLimit = m_nHistoryIndex + 1;
    } else {
        m_nHistoryIndex += std::atoi(given);
    }

    // 5.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return 1;
}

CZVDPlaySceneDoc* CZVOCXPlayerCtrl::GetSceneDoc(CString name)
{
    // 1.
    m_strCurSceneName = name;
    // 2.
    for (POSITION pos = m_sceneDocList.GetHeadPosition(); pos;) {
        POSITION at = pos;
        SceneDocBuffer entry = m_sceneDocList.GetNext(pos);
        if (entry.doc && entry.doc->GetSceneName() == name) {
            m_sceneDocList.RemoveAt(at);
            m_sceneDocList.AddTail(entry);
            return entry.doc;
        }
    }
    // 3.
    if (!m_sceneNames.Find(name)) return nullptr;
    // 4. The head entry's page is the current one; the page switch deletes it.
    if (!m_sceneDocList.IsEmpty()) m_sceneDocList.RemoveHead();
    // 5.
    long index = -1;
    IXMLDOMElementPtr element = FindSceneElement(name, &index);
    const std::string* text = PageText(index);
    if (!element || !text) return nullptr;
    auto* doc = new CZVDPlaySceneDoc(this);
    doc->LoadText(element, *text);
    // OpenGL's libraries open meanwhile for a 3D text on this page (shown without a page
    // before that made it ready: the start page, a jump) or else on the page after it in the
    // work, the likely next one: a work whose pages show none never opens them.
    const std::string* next = PageText(index + 1);
    CZVDPlayM3DText::OpenAheadFor(*text);
    if (next) CZVDPlayM3DText::OpenAheadFor(*next);
    m_aheadKept = std::move(m_aheadWork);
    m_aheadWork.clear();
    // The glyphs of the rich texts and the outlines of the 3D texts of that page are made
    // ready while this one plays, its colour background meanwhile on a thread.
    if (next) {
        if (AheadWork work = CZVDPlayMRTFEdit::WarmAheadFor(*next, this)) m_aheadWork.emplace_back(std::move(work), false);
        if (AheadWork work = CZVDPlayM3DText::OutlinesAheadFor(*next)) m_aheadWork.emplace_back(std::move(work), false);
    }
    // A button's font once in a process, in what frames leave.
    AheadWork buttonFont = CZVDPlayMButton::FontAheadFor(*text);
    if (!buttonFont && next) buttonFont = CZVDPlayMButton::FontAheadFor(*next);
    if (buttonFont) QueueSpareWork(std::move(buttonFont));
    m_backgroundAhead = next ? CZVDPlaySceneDoc::PaintBackgroundAhead(*next, ViewSize()) : nullptr;
    // 6.
    SceneDocBuffer entry{doc, -1};
    m_sceneDocList.AddTail(entry);
    return doc;
}

CZVDPlaySceneDoc* CZVOCXPlayerCtrl::GetSceneDocRelative(int steps)
{
    const long long target = static_cast<long long>(m_nHistoryIndex) + steps;
    if (target < 0 || target >= m_nHistoryLimit || target >= m_history.GetSize()) return nullptr;
    return GetSceneDoc(m_history[static_cast<INT_PTR>(target)]);
}

void CZVOCXPlayerCtrl::PlayNextPage()
{
    POSITION pos = m_sceneNames.Find(m_strCurSceneName);
    if (pos) m_sceneNames.GetNext(pos);
    if (!pos) pos = m_sceneNames.GetHeadPosition();
    if (!pos) return;
    CString next = m_sceneNames.GetAt(pos);
    QueueNavigation(ZVNAV_BYNAME, next);
}

void CZVOCXPlayerCtrl::OnNextPage() { QueueNavigation(ZVNAV_RELATIVE, "1"); }

void CZVOCXPlayerCtrl::OnPrevPage() { QueueNavigation(ZVNAV_RELATIVE, "-1"); }

void CZVOCXPlayerCtrl::OnFollowPage() { PlayNextPage(); }

void CZVOCXPlayerCtrl::OnUpdateNextPage(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nHistoryIndex + 1 < m_nHistoryLimit); }

void CZVOCXPlayerCtrl::OnUpdatePrevPage(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nHistoryIndex != 0); }

void CZVOCXPlayerCtrl::OnUpdatePageList(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CZVOCXPlayerCtrl::OnPageList()
{
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    const CString current = m_pCurSceneDoc ? m_pCurSceneDoc->GetSceneName() : CString();
    UINT id = kFirstPageCommand;
    for (POSITION pos = m_sceneNames.GetHeadPosition(); pos; ++id) {
        const CString& name = m_sceneNames.GetNext(pos);
        AppendMenu(menu, MF_STRING, id, name);
        if (m_pCurSceneDoc && name == current) CheckMenuItem(menu, id, MF_BYCOMMAND | MF_CHECKED);
    }
    POINT at{0, 0};
    GetCursorPos(&at);
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_VERTICAL | TPM_VCENTERALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0,
        m_hWnd, nullptr));
    if (chosen >= kFirstPageCommand) {
        POSITION pos = m_sceneNames.FindIndex(static_cast<INT_PTR>(chosen - kFirstPageCommand));
        if (pos) QueueNavigation(ZVNAV_BYNAME, m_sceneNames.GetAt(pos));
    }
    DestroyMenu(menu);
}

void CZVOCXPlayerCtrl::UpdatePageFrame()
{
    if (m_pCurSceneDoc) m_pCurSceneDoc->UpdateFrame(&m_frameRegions);
}

void CZVOCXPlayerCtrl::RunPageSceneCommands()
{
    if (m_pCurSceneDoc) m_pCurSceneDoc->RunSceneCommands(m_hPendingRgn);
}
