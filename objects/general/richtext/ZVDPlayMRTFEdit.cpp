#include "objects/general/richtext/ZVDPlayMRTFEdit.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "docmodel/MaterialMoniker.h"
#include "docmodel/SharedHelpers.h"
#include "objects/general/richtext/ZVDRTFEdit.h"
#include "objects/general/scrollbar/ZVDPlayMScrollBar.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fill.h"
#include "platform/net/address.h"
#include "platform/richedit/warm.h"
#include "platform/ui/edit.h"
#include "platform/ui/keystate.h"
#include "platform/ui/messages.h"
#include "platform/xml/xmldom.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// Room the text services ask for is grown by this much on the right and at the bottom.
constexpr LONG kResizeMargin = 10;
// The page's margin kept below the text when the range is made from the text's height.
constexpr int kAutoMargin = 10;
// EM_SETEVENTMASK additions: ENM_CHANGE | ENM_REQUESTRESIZE | ENM_LINK.
constexpr DWORD kEventMask = 0x04040001u;
// IMF_UIFONTS | IMF_DUALFONT.
constexpr LPARAM kLangOptions = 160;
// Every part of a scroll state: range, page and position.
constexpr int kScrollMaskAll = 0x17;
// A material may end in a trailer of this size whose 32-bit value at kTrailerLength is
// the length of the text before it.
constexpr ULONG kTrailerSize = 28;
constexpr ULONG kTrailerLength = 16;
// Texts larger than this are not read.
constexpr ULONGLONG kMaxTextBytes = 64ull << 20;
// A pass at or below this many milliseconds does not scroll; "TextScrollStart" makes it this.
constexpr ULONG kShortestScroll = 30;
constexpr ULONG kDefaultScrollTime = 10000;

void NotifyCallback(void* pUserData, DWORD dwCode, void* pData)
{
    static_cast<CZVDPlayMRTFEdit*>(pUserData)->OnTextNotify(dwCode, pData);
}

int InvalidateCallback(void* pUserData, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    static_cast<CZVDPlayMRTFEdit*>(pUserData)->m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    return 0;
}

double NumberArg(void** args) { return args && args[0] ? *static_cast<const double*>(args[0]) : 0.0; }

// The rich-text boxes of a page made ahead of it: at most this many of them.
constexpr size_t kMostAheadBoxes = 8;
// The largest box element read ahead (its scripts included).
constexpr size_t kMostAheadElementBytes = size_t(64) << 10;
// The type name as works write it.
constexpr char kRichTextStamp[] = "Zaventa.RTFEdit";
// "OLEBase://", before a library item's library path.
constexpr int kItemSchemeLength = 10;

// The default texts of a page's rich-text boxes read and their glyphs made ready, in
// steps: the page read, then for each box its text read, then its glyphs.
class CZVDRTFAhead : public CZVQRDownloadOwner {
public:
    CZVDRTFAhead(std::string page, CZVOCXPlayerCtrl* control) : m_page(std::move(page)), m_pCtrl(control)
    {
        SetDownloadSite(CZVDPlayMObject::WorkSiteOf(control));
        SetDownloadGate(control ? control->GetDownloadGate() : nullptr);
    }

    bool Run(const std::function<bool()>& stop);
    void OnTextLoaded(BOOL bSuccess, IStream* pStream);

private:
    struct Box {
        CString address;
        int width;
        int height;
    };
    void ReadPage();
    void ReadBox(const Box& box);

    std::string m_page;
    CZVOCXPlayerCtrl* m_pCtrl;
    bool m_bPageRead = false;
    std::vector<Box> m_boxes;
    size_t m_nBox = 0;
    bool m_bBoxRead = false;
    std::vector<BYTE> m_text;
    DWORD m_format = SF_TEXT;
    bool m_bLoaded = false;
    std::vector<std::unique_ptr<richedit::TextWarmer>> m_warmers;
};

}  // namespace

template <>
inline void CZVQRBindCallback<CZVDRTFAhead>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnTextLoaded(bSuccess, pStream);
}

namespace {

void CZVDRTFAhead::OnTextLoaded(BOOL bSuccess, IStream* pStream)
{
    if (!pStream) return;
    // A text too long to be made ready is not read.
    STATSTG stat{};
    if (SUCCEEDED(pStream->Stat(&stat, STATFLAG_NONAME)) &&
        stat.cbSize.QuadPart <= richedit::TextWarmer::kMaxBytes + kTrailerSize)
        m_bLoaded = CZVDPlayMRTFEdit::ReadTextMaterial(bSuccess, pStream, m_text, m_format) != 0;
    pStream->Release();
}

void CZVDRTFAhead::ReadPage()
{
    // Each box's element is read alone: the page around it may be large.
    static const char kOpen[] = "<ZaventaObj";
    static const char kClose[] = "</ZaventaObj>";
    // The type's name is looked for a few times more than boxes are taken: it may stand in
    // scripts or texts too.
    size_t looked = 0;
    for (size_t at = m_page.find(kRichTextStamp);
         at != std::string::npos && m_boxes.size() < kMostAheadBoxes && looked++ < 8 * kMostAheadBoxes;
         at = m_page.find(kRichTextStamp, at + 1)) {
        const size_t begin = m_page.rfind(kOpen, at);
        const size_t end = m_page.find(kClose, at);
        // A box's element is a few hundred bytes; a larger one is left to the box, as reading
        // it would take a step of its own.
        if (begin == std::string::npos || end == std::string::npos || end - begin > kMostAheadElementBytes) continue;
        try {
            IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
            if (doc->loadFromBuffer(m_page.data() + begin, end + sizeof kClose - 1 - begin) != VARIANT_TRUE) continue;
            IXMLDOMElementPtr element = doc->GetdocumentElement();
            const _variant_t stamp = element ? element->getAttribute(_bstr_t("Stamp")) : _variant_t();
            if (stamp.vt != VT_BSTR) continue;
            if (CString(static_cast<const char*>(_bstr_t(stamp))).CompareNoCase(kRichTextStamp) != 0) continue;
            CZVDRTFEdit data;
            if (!data.LoadXML(element) || data.MaterialSource.GetSize() == 0) continue;
            // The text ObjEnter loads.
            int index = data.DefaultMtNum;
            if (index < 0 || index >= data.MaterialSource.GetSize()) index = 0;
            CString address = data.MaterialSource[index];
            PlayMResolvePath(m_pCtrl, address);
            // Only an item of a library on this machine is read ahead: it is read at once,
            // from a library the work reaches; anything else is fetched when the box enters.
            if (!IsLibraryItemAddress(address)) continue;
            const int semicolon = address.Find(';');
            if (semicolon < kItemSchemeLength ||
                IsSiteLibraryPath(address.Mid(kItemSchemeLength, semicolon - kItemSchemeLength)))
                continue;
            m_boxes.push_back(Box{address, playm::Saturate(playm::Width(data.Location)),
                                  playm::Saturate(playm::Height(data.Location))});
        } catch (...) {
            // A box that does not read has nothing made ahead.
        }
    }
}

void CZVDRTFAhead::ReadBox(const Box& box)
{
    m_bLoaded = false;
    m_text.clear();
    m_warmers.emplace_back();
    IMoniker* moniker = StartDownload(this, box.address, 0);
    if (moniker) moniker->Release();
    if (!m_bLoaded) return;
    // A host as the box makes it, for its default formats and resolution.
    const HWND hwnd = m_pCtrl ? m_pCtrl->GetSafeHwnd() : nullptr;
    CTxtWinHost* host = nullptr;
    CreateTextHost(hwnd, hwnd, ES_MULTILINE, "", 0, 0, box.width, box.height, nullptr, nullptr, nullptr, &host);
    if (!host) return;
    m_warmers.back() = std::make_unique<richedit::TextWarmer>(std::string(m_text.begin(), m_text.end()),
                                                              m_format == SF_RTF, static_cast<ITextHost*>(host));
    host->Release();
    m_text.clear();
    m_text.shrink_to_fit();
}

bool CZVDRTFAhead::Run(const std::function<bool()>& stop)
{
    if (!m_bPageRead) {
        m_bPageRead = true;
        ReadPage();
        m_page.clear();
        m_page.shrink_to_fit();
        if (stop()) return m_boxes.empty();
    }
    while (m_nBox < m_boxes.size()) {
        if (!m_bBoxRead) {
            m_bBoxRead = true;
            ReadBox(m_boxes[m_nBox]);
            if (stop()) return false;
        }
        // The box's glyphs, when its text was read.
        if (m_warmers[m_nBox] && !m_warmers[m_nBox]->Run(stop)) return false;
        ++m_nBox;
        m_bBoxRead = false;
        if (stop()) return m_nBox >= m_boxes.size();
    }
    return true;
}

}  // namespace

std::function<bool(const std::function<bool()>&)> CZVDPlayMRTFEdit::WarmAheadFor(const std::string& page,
                                                                                   CZVOCXPlayerCtrl* control)
{
    // Texts are read ahead only from libraries on this machine, which only a work of this
    // machine reaches: a work from a site has nothing read ahead.
    if (page.find(kRichTextStamp) == std::string::npos || !control ||
        control->GetWorkDownloadSite() != zvnet::kAnySite)
        return nullptr;
    auto ahead = std::make_shared<CZVDRTFAhead>(page, control);
    return [ahead](const std::function<bool()>& stop) { return ahead->Run(stop); };
}

CZVDPlayMRTFEdit::CZVDPlayMRTFEdit()
    : m_textHost{RECT{0, 0, 0, 0}, 0, nullptr},
      m_ptScroll{0, 0},
      m_bScrolling(0),
      m_nCurrentText(0),
      m_pMoniker(nullptr),
      m_dwScrollElapsed(0)
{
}

CZVDPlayMRTFEdit::~CZVDPlayMRTFEdit()
{
    // A download still under way must not call back into a model that is gone.
    CancelDownloads();
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = nullptr;
    if (m_textHost.pHost) m_textHost.pHost->Release();
    m_textHost.pHost = nullptr;
}

CZVDRTFEdit* CZVDPlayMRTFEdit::GetRTFData() const { return dynamic_cast<CZVDRTFEdit*>(m_pData); }

LRESULT CZVDPlayMRTFEdit::Forward(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_textHost.pHost) return 0;
    return m_textHost.pHost->ForwardMessage(m_pCtrl ? m_pCtrl->GetSafeHwnd() : nullptr, message, wParam, lParam);
}

tagTextHostInfo* CZVDPlayMRTFEdit::GetTextHost(POINT* point)
{
    CZVDRTFEdit* data = GetRTFData();
    if (!data || !data->RuntimeEditable || !point) return nullptr;
    const POINT at{playm::Saturate(static_cast<long long>(point->x) - data->Location.left),
                   playm::Saturate(static_cast<long long>(point->y) - data->Location.top)};
    return PtInRect(&m_textHost.rcText, at) ? &m_textHost : nullptr;
}

BOOL CZVDPlayMRTFEdit::Init(CZVOCXPlayerCtrl* control)
{
    // 1.
    if (!CZVDPlayMObject::Init(control)) return 0;
    CZVDRTFEdit* data = GetRTFData();
    if (!data) return 0;
    // 2.
    const LONG width = playm::Saturate(playm::Width(data->Location));
    const LONG height = playm::Saturate(playm::Height(data->Location));
    m_textHost.rcText = RECT{0, 0, width, height};
    // 3.
    RECT place = data->Location;
    if (m_pCtrl) playm::Offset(place, m_pCtrl->GetViewRect().left, m_pCtrl->GetViewRect().top);
    const HWND hwnd = m_pCtrl ? m_pCtrl->GetSafeHwnd() : nullptr;
    if (m_textHost.pHost) m_textHost.pHost->Release();
    m_textHost.pHost = nullptr;
    CreateTextHost(hwnd, hwnd, ES_MULTILINE, "", place.left, place.top, width, height, &NotifyCallback,
                   &InvalidateCallback, this, &m_textHost.pHost);
    if (!m_textHost.pHost) return 0;
    // 4.
    CTxtWinHost* host = m_textHost.pHost;
    host->SetTransparentBack(1);
    Forward(EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
    Forward(EM_SETTYPOGRAPHYOPTIONS, TO_ADVANCEDTYPOGRAPHY, 3);
    Forward(EM_SETLANGOPTIONS, 0, kLangOptions);
    if (ITextServices* services = host->GetTextServices())
        services->OnTxPropertyBitsChange(TXTBIT_WORDWRAP, data->WordWrap ? TXTBIT_WORDWRAP : 0);
    host->TxInPlaceActivate(nullptr);
    const DWORD mask = static_cast<DWORD>(Forward(EM_GETEVENTMASK, 0, 0));
    Forward(EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask | kEventMask));
    // 5.
    m_materialPaths.RemoveAll();
    GetMaterialPaths(m_materialPaths);
    if (m_materialPaths.GetSize() == 0) return 0;
    // 6.
    SetupScrolling();
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

void CZVDPlayMRTFEdit::OnTextNotify(DWORD dwCode, void* pData)
{
    if (dwCode != EN_REQUESTRESIZE || !m_textHost.pHost || !pData) return;
    const RECT& asked = static_cast<const REQRESIZE*>(pData)->rc;
    RECT& rc = m_textHost.rcText;
    rc.right = playm::Saturate(static_cast<long long>(rc.left) + asked.right + kResizeMargin);
    rc.bottom = playm::Saturate(static_cast<long long>(rc.top) + asked.bottom + kResizeMargin);
}

void CZVDPlayMRTFEdit::ObjEnter()
{
    CZVDRTFEdit* data = GetRTFData();
    if (data) {
        m_nCurrentText = data->DefaultMtNum;
        if (m_nCurrentText < 0 || m_nCurrentText >= m_materialPaths.GetSize()) m_nCurrentText = 0;
        LoadTextMaterial(m_nCurrentText);
        m_ptScroll = POINT{0, 0};
        m_bScrolling = data->Scroll && data->ScrollAtEnter && data->ScrollTime > kShortestScroll;
    }
    CZVDPlayMObject::ObjEnter();
}

BOOL CZVDPlayMRTFEdit::LoadTextMaterial(int index)
{
    if (index < 0 || index >= m_materialPaths.GetSize() || m_materialPaths[index].IsEmpty()) return 0;
    // A library item is handed over inside StartDownload; keep the new moniker only after.
    IMoniker* moniker = StartDownload(this, m_materialPaths[index], static_cast<DWORD>(index));
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = moniker;
    return 1;
}

BOOL CZVDPlayMRTFEdit::ReadTextMaterial(BOOL bSuccess, IStream* pStream, std::vector<BYTE>& block, DWORD& format)
{
    STATSTG stat{};
    if (!bSuccess || !pStream || FAILED(pStream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > kMaxTextBytes)
        return 0;
    // 1. A text that ends in a trailer giving its own length loses the trailer. The seek to
    // the trailer comes first: a stream shorter than a trailer loads no text.
    ULONGLONG size = stat.cbSize.QuadPart;
    if (size < kTrailerSize) return 0;
    BYTE tail[kTrailerSize] = {};
    LARGE_INTEGER back;
    back.QuadPart = -static_cast<LONGLONG>(kTrailerSize);
    ULONG got = 0;
    if (FAILED(pStream->Seek(back, STREAM_SEEK_END, nullptr)) || FAILED(pStream->Read(tail, kTrailerSize, &got)) ||
        got != kTrailerSize)
        return 0;
    const ULONGLONG length = static_cast<ULONGLONG>(tail[kTrailerLength]) |
                             static_cast<ULONGLONG>(tail[kTrailerLength + 1]) << 8 |
                             static_cast<ULONGLONG>(tail[kTrailerLength + 2]) << 16 |
                             static_cast<ULONGLONG>(tail[kTrailerLength + 3]) << 24;
    if (length == size - kTrailerSize) size = length;
    // 2.
    LARGE_INTEGER start;
    start.QuadPart = 0;
    if (FAILED(pStream->Seek(start, STREAM_SEEK_SET, nullptr))) return 0;
    format = DetectDataFormat(pStream) == ZVDF_RTF ? SF_RTF : SF_TEXT;
    block.resize(static_cast<size_t>(size));
    got = 0;
    return size == 0 || (SUCCEEDED(pStream->Read(block.data(), static_cast<ULONG>(size), &got)) && got == size);
}

void CZVDPlayMRTFEdit::OnTextLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue)
{
    if (!pStream) return;
    std::vector<BYTE> block;
    DWORD format = SF_TEXT;
    const BOOL read = ReadTextMaterial(bSuccess, pStream, block, format);
    // 3.
    if (read) StreamTextIn(block.data(), static_cast<LONG>(block.size()), format);
    pStream->Release();
    if (!read) return;
    // 4.
    m_nCurrentText = static_cast<int>(dwValue);
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    SetupScrolling();
}

void CZVDPlayMRTFEdit::StreamTextIn(const BYTE* data, LONG size, DWORD format)
{
    if (!m_textHost.pHost) return;
    // An empty text still replaces the one shown.
    static const BYTE kNothing = 0;
    tagTextStreamSource source{data ? data : &kNothing, size, 0};
    m_textHost.pHost->StreamInText(&source, format);
}

void CZVDPlayMRTFEdit::SetupScrolling()
{
    CZVDRTFEdit* data = GetRTFData();
    if (!data) return;
    const long long textH = playm::Height(m_textHost.rcText);
    const long long H = playm::Height(data->Location);
    const tagScrollBlock& header = data->ScrollBlock;
    const long long range = static_cast<long long>(header.Max) - header.Min;
    m_scroll.Mask = kScrollMaskAll;
    m_scroll.Min = 0;
    // Without a range there are no proportions to take: the text's own height gives them.
    if (header.AutoInit || range == 0) {
        m_scroll.Pos = 0;
        m_scroll.Page = playm::Saturate(H - kAutoMargin);
        m_nScrollStep = 1;
        m_scroll.Max = playm::Saturate(textH - H + kAutoMargin);
    } else {
        m_scroll.Max = playm::Saturate(textH);
        m_scroll.Page = playm::Saturate(textH * header.Page / range);
        m_scroll.Pos = playm::Saturate(textH * header.Pos / range);
        m_nScrollStep = playm::Saturate(textH * header.Line / range);
    }
    if (!data->ScrollName.IsEmpty()) AttachScrollBar(data->ScrollName);
}

BOOL CZVDPlayMRTFEdit::AttachScrollBar(const CString& name)
{
    CZVDPlayMObject* found = m_pPage ? m_pPage->FindObject(name) : nullptr;
    return AttachScrollBar(found);
}

BOOL CZVDPlayMRTFEdit::AttachScrollBar(CZVDPlayMObject* scrollBar)
{
    if (!dynamic_cast<CZVDPlayMScrollBar*>(scrollBar)) return 0;
    LinkScrollBar(scrollBar);
    return 1;
}

void CZVDPlayMRTFEdit::LinkScrollBar(CZVDPlayMObject* scrollBar)
{
    m_pScrollBar = scrollBar;
    if (auto* bar = dynamic_cast<CZVDPlayMScrollBar*>(scrollBar)) {
        bar->SetTarget(this);
        UpdateScrollBar();
    }
}

void CZVDPlayMRTFEdit::UpdateScrollBar()
{
    auto* bar = dynamic_cast<CZVDPlayMScrollBar*>(m_pScrollBar);
    if (!bar) return;
    tagScrollBlock state = m_scroll;
    state.Mask = kScrollMaskAll;
    bar->SetScrollState(&state, m_nScrollStep, 1);
}

void CZVDPlayMRTFEdit::ScrollTo(long long y)
{
    // A text shorter than the box has a maximum below the minimum: it stays at the top.
    y = std::min<long long>(y, m_scroll.Max);
    y = std::max<long long>(y, m_scroll.Min);
    m_ptScroll.y = playm::Saturate(y);
    m_scroll.Pos = m_ptScroll.y;
    UpdateScrollBar();
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
}

BOOL CZVDPlayMRTFEdit::OnScroll(int /*code*/, int pos)
{
    ScrollTo(pos);
    return 1;
}

BOOL CZVDPlayMRTFEdit::OnKey(int key)
{
    long long y = m_ptScroll.y;
    switch (key) {
    case VK_PRIOR: y -= m_scroll.Page; break;
    case VK_NEXT: y += m_scroll.Page; break;
    case VK_UP: y -= 2LL * m_nScrollStep; break;
    case VK_DOWN: y += 2LL * m_nScrollStep; break;
    default: break;
    }
    ScrollTo(y);
    return key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN;
}

BOOL CZVDPlayMRTFEdit::ExecuteMethod(CString name, void** args)
{
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;
    CZVDRTFEdit* data = GetRTFData();
    if (!data) return 0;
    if (name.CompareNoCase("ShowAt") == 0) {
        long long index = playm::Trunc(NumberArg(args)) - 1;
        if (index != m_nCurrentText) {
            if (index < 0) index = 0;
            if (index < m_materialPaths.GetSize()) LoadTextMaterial(static_cast<int>(index));
        }
        return 1;
    }
    if (name.CompareNoCase("TextScrollStart") == 0) {
        if (data->ScrollTime <= kShortestScroll) data->ScrollTime = kDefaultScrollTime;
        m_bScrolling = 1;
        return 1;
    }
    if (name.CompareNoCase("TextScrollStop") == 0) {
        m_bScrolling = 0;
        return 1;
    }
    if (name.CompareNoCase("TextScrollReset") == 0) {
        m_ptScroll = POINT{0, 0};
        m_bScrolling = 0;
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        return 1;
    }
    if (name.CompareNoCase("TextScrollTime") == 0) {
        data->ScrollTime = static_cast<ULONG>(playm::Trunc(NumberArg(args)));
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        return 1;
    }
    // "LoadText" and "SaveText" are listed but not carried out: a work must not read or
    // write files of its choosing.
    return 0;
}

DWORD CZVDPlayMRTFEdit::Tick(DWORD t)
{
    const DWORD flags = CZVDPlayMObject::Tick(t);
    CZVDRTFEdit* data = GetRTFData();
    if (!data || m_nClockState != ZVD_CLOCK_RUNNING || m_nEffectState != ZVD_EFFECT_SHOWN || !m_bScrolling)
        return flags;
    // 1.
    m_dwScrollElapsed += t - m_dwLastObjectTime;
    // 2.
    if (!data->LoopScroll && m_dwScrollElapsed > data->ScrollTime) {
        m_bScrolling = 0;
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        return flags;
    }
    // 3. A pass of no time has nowhere to go (a script may set it while scrolling).
    if (data->ScrollTime == 0) {
        m_bScrolling = 0;
        return flags;
    }
    const unsigned long long textH = static_cast<unsigned long long>(std::max<long long>(0, playm::Height(m_textHost.rcText)));
    m_ptScroll.y = playm::Saturate(static_cast<long long>(textH * (m_dwScrollElapsed % data->ScrollTime) / data->ScrollTime));
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    return flags;
}

DWORD CZVDPlayMRTFEdit::GetDrawFlags()
{
    CZVDRTFEdit* data = GetRTFData();
    const bool transparent = data && data->Transparent;
    return CZVDPlayMObject::GetDrawFlags() | (transparent ? ZVD_DRAW_NEEDS_BENEATH : ZVD_DRAW_VISIBLE);
}

int CZVDPlayMRTFEdit::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    CZVDRTFEdit* data = GetRTFData();
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (!data || !dc) return 2;
    const RECT& view = m_pCtrl->GetViewRect();
    RECT rc = m_rcCurrent;
    playm::Offset(rc, view.left, view.top);
    POINT saved{0, 0};
    OffsetViewportOrgEx(dc, -view.left, -view.top, &saved);
    if (!data->Transparent) {
        HBRUSH brush = CreateSolidBrush(data->BackColor & 0xFFFFFFu);
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
    }
    if (CTxtWinHost* host = m_textHost.pHost) {
        POINT scroll = m_ptScroll;
        Forward(EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
        host->SetLayoutRect(rc, TRUE);
        RECT text;
        host->GetControlRect(&text);
        host->DrawTo(dc, &text);
    }
    SetViewportOrgEx(dc, saved.x, saved.y, nullptr);
    return 2;
}
