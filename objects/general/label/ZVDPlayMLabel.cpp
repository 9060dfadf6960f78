/*
 * Plays a label: it records the text once as a picture, replays that picture each frame, and runs
 * the label's own zoom and slide effects. Init measures and records the text and may start loading
 * a fill picture; Tick advances an effect, which sets the work font, the step box and the offset
 * that the region and drawing code share. For the relief and picture-fill modes GetClipRegion has
 * to run before Draw in a frame, because it builds the glyph outline that Draw paints from and
 * then deletes. Script changes rebuild the recording and mark the label for redrawing.
 */
#include "objects/general/label/ZVDPlayMLabel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "objects/general/label/ZVDLabel.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/clip.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/path.h"
#include "platform/gdi/text.h"
#include "player/Blit.h"
#include "player/PicDecoder.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"
#include "player/ZVOCXPlayerScript.h"

namespace {

// Effect speeds count frames of 30 ms.
constexpr uint64_t kStepMs = 30;
// A speed from a damaged file can not wrap the duration round.
constexpr uint64_t kMaxEffectMs = 0x7FFFFFFF;
constexpr COLORREF kShadowColor = 0x808080;
constexpr DWORD kDirtyAndMoved = ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED;

// Zoom anchors by sub type.
enum : UINT {
    kAnchorCentre = 0,
    kAnchorBottomCentre = 1,
    kAnchorTopCentre = 2,
    kAnchorRightMiddle = 3,
    kAnchorLeftMiddle = 4,
};

// Multiplied in 64 bits before the cap: speed 20 gives 600 ms, while speed 100,000,000 gives
// 3,000,000,000 and is cut to 2,147,483,647.
DWORD EffectDuration(const tagEffectParam& param)
{
    const uint64_t ms = static_cast<uint64_t>(param.Speed) * kStepMs;
    return static_cast<DWORD>(std::min(ms, kMaxEffectMs));
}

LONG TruncF(float v) { return playm::ToInt(v); }

// A text a script sets is kept up to this many bytes: more than any label can show, and
// laid out (measured, recorded, outlined) in a few milliseconds.
constexpr size_t kMaxScriptText = 64 * 1024;
// What laying out a byte of text costs, in steps of the script's budget.
constexpr long long kLayoutStepsPerByte = 32;

// The length of the longest start of text (NUL-terminated, code page 936) of at most
// kMaxScriptText bytes that ends at a character's end.
size_t KeptTextLength(const char* text)
{
    // Looks one byte past the limit, so a text of exactly kMaxScriptText bytes still finds its NUL
    // and is kept whole.
    const void* end = std::memchr(text, 0, kMaxScriptText + 1);
    const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - text) : kMaxScriptText + 1;
    if (n <= kMaxScriptText) return n;
    size_t kept = 0;
    for (size_t i = 0; i < kMaxScriptText;) {
        // A byte from 0x81 up leads a two-byte character. With 65,535 single bytes and then a lead
        // byte, i jumps from 65,535 to 65,537 and kept stays at 65,535, so the character is
        // dropped rather than split.
        i += static_cast<unsigned char>(text[i]) >= 0x81 ? 2 : 1;
        if (i <= kMaxScriptText) kept = i;
    }
    return kept;
}

// DrawText with the font selected for the call; the box as DrawText leaves it.
void TextInFont(HDC dc, const LOGFONT& font, const CString& text, RECT& box, UINT format)
{
    HFONT hfont = CreateFontIndirect(&font);
    HGDIOBJ old = SelectObject(dc, hfont);
    DrawText(dc, text.GetString(), text.GetLength(), &box, format);
    // The old font goes back first, as a font must not be deleted while a device context has it
    // selected.
    SelectObject(dc, old);
    DeleteObject(hfont);
}

// A copy of the region moved by (dx, dy).
HRGN Shifted(HRGN rgn, int dx, int dy)
{
    // CombineRgn needs an existing region as its destination, hence the empty one. The caller
    // deletes the copy.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, rgn, nullptr, RGN_COPY);
    OffsetRgn(copy, dx, dy);
    return copy;
}

// A device context for measuring when the control has no back buffer.
class ScratchDC {
public:
    explicit ScratchDC(HDC dc) : own_(dc ? nullptr : CreateCompatibleDC(nullptr)), dc_(dc ? dc : own_) {}
    ~ScratchDC()
    {
        // A device context passed in stays the caller's; only one created here is deleted.
        if (own_) DeleteDC(own_);
    }
    operator HDC() const { return dc_; }

private:
    // Must stay declared before dc_, which is initialised from it; members are initialised in
    // declaration order.
    HDC own_;
    HDC dc_;
};

}  // namespace

CZVDPlayMLabel::CZVDPlayMLabel()
    : m_rcSource{0, 0, 0, 0},
      m_rcOffset{0, 0, 0, 0},
      m_rcStep{0, 0, 0, 0},
      m_workFont(CZVDObjData::DefaultLogFont()),
      m_pFillPicture(nullptr),
      m_dwEnterDuration(0),
      m_nEnterMainType(0),
      m_nEnterSubType(0),
      m_dwExitDuration(0),
      m_nExitMainType(0),
      m_nExitSubType(0),
      m_pMoniker(nullptr),
      m_hOutlineRgn(nullptr),
      m_rcText{0, 0, 0, 0}
{
}

CZVDPlayMLabel::~CZVDPlayMLabel()
{
    // Comes before the fill picture is deleted, since OnFillPictureLoaded decodes into that
    // picture.
    CancelDownloads();
    if (m_hOutlineRgn) DeleteObject(m_hOutlineRgn);
    delete m_pFillPicture;
    if (m_pMoniker) m_pMoniker->Release();
}

// Null when there is no data or it is not a label's, so callers check the result before use.
CZVDLabel* CZVDPlayMLabel::GetLabelData() const { return dynamic_cast<CZVDLabel*>(m_pData); }

// The size comes from the stored Location and the position from m_rcCurrent, so a label that has
// moved keeps its size.
RECT CZVDPlayMLabel::CurrentBox() const
{
    RECT box = {0, 0, 0, 0};
    if (m_pData) box = RECT{0, 0, playm::Saturate(playm::Width(m_pData->Location)), playm::Saturate(playm::Height(m_pData->Location))};
    playm::Offset(box, m_rcCurrent.left, m_rcCurrent.top);
    return box;
}

// Of the label's own format only the single-line bit is taken, so alignment flags do not affect
// the measuring. DT_CALCRECT makes DrawText size the box without drawing.
UINT CZVDPlayMLabel::MeasureFormat() const
{
    const CZVDLabel* data = GetLabelData();
    return ((data ? data->Format : 0) & DT_SINGLELINE) | DT_NOPREFIX | DT_CALCRECT;
}

bool CZVDPlayMLabel::Effect() const
{
    return m_nEffectState == ZVD_EFFECT_ENTER_TRANSITION || m_nEffectState == ZVD_EFFECT_EXIT_TRANSITION;
}

// The step box placed at the effect's offset. With the label at (100, 50), offset (20, 10) and a
// step box of 80 by 30, this gives (120, 60, 200, 90). An opaque label at rest takes its full
// Location size instead, because its recording is framed by the filled box.
RECT CZVDPlayMLabel::DrawnBox() const
{
    const CZVDLabel* data = GetLabelData();
    long long w = playm::Width(m_rcStep), h = playm::Height(m_rcStep);
    if (data && data->BackMode == ZVD_LABEL_BACK_OPAQUE && !Effect()) {
        w = playm::Width(data->Location);
        h = playm::Height(data->Location);
    }
    const RECT R = CurrentBox();
    const long long left = static_cast<long long>(R.left) + m_rcOffset.left;
    const long long top = static_cast<long long>(R.top) + m_rcOffset.top;
    return RECT{playm::Saturate(left), playm::Saturate(top), playm::Saturate(left + w), playm::Saturate(top + h)};
}

// ---------------------------------------------------------------------------------------
// The recorded text.

void CZVDPlayMLabel::BuildTextPicture(BOOL updateTextBox)
{
    CZVDLabel* data = GetLabelData();
    if (!data) return;
    // 1, 2.
    ScratchDC dc(nullptr);
    auto picture = std::make_unique<CTextPicture>();
    // 3.
    const RECT layout = {0, 0, playm::Saturate(playm::Width(data->Location)), playm::Saturate(playm::Height(data->Location))};
    if (data->BackMode == ZVD_LABEL_BACK_OPAQUE) picture->FillRect(layout, data->TextBkColor);
    // 4.
    RECT measured = layout;
    TextInFont(dc, data->LogFont, data->Text, measured, MeasureFormat());
    // The text is recorded in its measured box. Without a filled background that box becomes the
    // recording's frame, which is why DrawnBox uses the step box's size for such labels.
    picture->DrawText(data->Text, measured, data->Format | DT_NOPREFIX, data->LogFont, data->TextColor);
    // 5.
    if (updateTextBox)
        m_rcText = RECT{0, 0, playm::Saturate(playm::Width(measured)), playm::Saturate(playm::Height(measured))};
    // 6.
    m_pTextPicture = std::move(picture);
}

void CZVDPlayMLabel::RefreshTextPicture()
{
    // Dropped first, so the old recording is not held while the new one is built, and none remains
    // when there is no label data.
    m_pTextPicture.reset();
    BuildTextPicture(FALSE);
    m_dwPendingFlags |= kDirtyAndMoved;
}

// ---------------------------------------------------------------------------------------
// Start and the fill picture.

BOOL CZVDPlayMLabel::Init(CZVOCXPlayerCtrl* control)
{
    // 1.
    if (!CZVDPlayMObject::Init(control)) return 0;
    CZVDLabel* data = GetLabelData();
    if (!data) return 0;
    // 2.
    data->LogFont.lfQuality = ANTIALIASED_QUALITY;
    // 3.
    if (data->EnterEffect) {
        // Without an effect, the duration and types keep the zeros the constructor gave them.
        m_dwEnterDuration = EffectDuration(data->EnterEffectParam);
        m_nEnterMainType = data->EnterEffectParam.MainType;
        m_nEnterSubType = data->EnterEffectParam.SubType;
    }
    if (data->ExitEffect) {
        m_dwExitDuration = EffectDuration(data->ExitEffectParam);
        m_nExitMainType = data->ExitEffectParam.MainType;
        m_nExitSubType = data->ExitEffectParam.SubType;
    }
    // 4.
    m_workFont = data->LogFont;
    // Has to precede the assignments below: TRUE makes it fill m_rcText, from which the source and
    // step boxes are copied. Later rebuilds pass FALSE, so m_rcText keeps the size measured here.
    BuildTextPicture(TRUE);
    // 5.
    m_rcSource = m_rcText;
    m_rcOffset = RECT{0, 0, playm::Saturate(playm::Width(data->Location)), playm::Saturate(playm::Height(data->Location))};
    m_rcStep = m_rcText;
    m_nEffectState = ZVD_EFFECT_WAITING;
    // 6. The state first: a library item completes inside StartDownload.
    if (data->DrawMode == ZVD_LABEL_PICTURE_FILL) {
        // The label counts as plain text until its picture has been decoded; OnFillPictureLoaded
        // sets the mode back. An empty path leaves it as text.
        data->DrawMode = ZVD_LABEL_TEXT;
        CString path;
        data->GetMaterialSource(path, 0);
        PlayMResolvePath(m_pCtrl, path);
        if (!path.IsEmpty()) {
            // Kept because the decoder is given the path along with the stream.
            m_strFillPath = path;
            m_nEffectState = ZVD_EFFECT_LOADING;
            if (m_pMoniker) m_pMoniker->Release();
            m_pMoniker = StartDownload(this, path, 0);
            if (!m_pMoniker) return 0;
        }
    }
    // 7.
    return 1;
}

void CZVDPlayMLabel::OnFillPictureLoaded(BOOL bSuccess, IStream* pStream, DWORD /*dwValue*/)
{
    CZVDLabel* data = GetLabelData();
    if (bSuccess && pStream && data) {
        // A picture from an earlier load is emptied and used again, so the pointer stays owned by
        // this object until the destructor.
        if (!m_pFillPicture)
            m_pFillPicture = new PLDIBSection;
        else
            m_pFillPicture->Empty();
        bool decoded = true;
        // A stream that is no picture counts as a failed download: the label keeps waiting.
        try {
            GetPicDecoder().MakeBmpFromStream(pStream, m_strFillPath.GetString(), m_pFillPicture, 32, nullptr);
        } catch (...) {
            // Clears whatever a failed decoding left behind. The draw mode stays as it was, so
            // TileFillPicture is not reached through this load.
            m_pFillPicture->Empty();
            decoded = false;
        }
        if (decoded) {
            m_nEffectState = ZVD_EFFECT_WAITING;
            data->DrawMode = ZVD_LABEL_PICTURE_FILL;
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        }
    }
    // Done on failed loads too: this method gives up the stream's reference whatever the outcome.
    if (pStream) pStream->Release();
}

// ---------------------------------------------------------------------------------------
// Script actions and properties.

BOOL CZVDPlayMLabel::ExecuteMethod(CString name, void** args)
{
    // The base goes first, so a name it handles never reaches the label's own actions.
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;
    CZVDLabel* data = GetLabelData();
    if (name == "SetText") {
        if (data && args && args[0]) {
            const char* text = static_cast<const char*>(args[0]);
            const size_t length = KeptTextLength(text);
            data->Text = CString(text, static_cast<int>(length));
            // Charges the script for the layout in proportion to the bytes kept: 1,000 bytes cost
            // 32,000 steps.
            ZVReportScriptWork(static_cast<long long>(length) * kLayoutStepsPerByte);
            m_pTextPicture.reset();
            BuildTextPicture(FALSE);
            m_dwPendingFlags |= kDirtyAndMoved;
        }
        // The name was recognised, so the call counts as handled even when a missing argument left
        // the text unchanged.
        return 1;
    }
    if (name == "SetTextColor") {
        if (data && args && args[0]) {
            // The argument is a pointer to a double. Going through LONG keeps the bits of a
            // negative number, -1 becoming 0xFFFFFFFF, where converting a negative double straight
            // to an unsigned type is undefined.
            data->TextColor = static_cast<DWORD>(static_cast<LONG>(playm::Trunc(*static_cast<const double*>(args[0]))));
            RefreshTextPicture();
        }
        return 1;
    }
    return 0;
}

BOOL CZVDPlayMLabel::GetProperty(CString name, double** out)
{
    if (CZVDPlayMObject::GetProperty(name, out)) return 1;
    CZVDLabel* data = GetLabelData();
    if (name != "Text" || !data || !out) return 0;
    const size_t length = static_cast<size_t>(data->Text.GetLength());
    // The two extra zeroed bytes end the text. The block is handed out through a double pointer
    // although it holds characters, and being from calloc it has to be released with free.
    char* block = static_cast<char*>(std::calloc(length + 2, 1));
    if (!block) return 0;
    std::memcpy(block, data->Text.GetString(), length);
    *out = reinterpret_cast<double*>(block);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Entering and leaving with the label's own effects.

void CZVDPlayMLabel::ObjEnter()
{
    CZVDLabel* data = GetLabelData();
    m_rcSource = m_rcText;
    m_rcOffset = RECT{0, 0, 0, 0};
    if (data) {
        m_rcOffset = RECT{0, 0, playm::Saturate(playm::Width(data->Location)), playm::Saturate(playm::Height(data->Location))};
        // Undoes the shrunken font a zoom may have left; a slide does not set the font itself and
        // relies on this.
        m_workFont = data->LogFont;
        m_ptPosition = POINT{data->Location.left, data->Location.top};
    }
    // A label that left with a zoom would otherwise come back at its last, shrunk size.
    m_rcStep = m_rcText;
    if (data && data->EnterEffect) {
        // The base's ObjEnter is not called on this path; Tick then drives the effect until
        // DrawTransition marks the label as shown.
        m_nEffectState = ZVD_EFFECT_ENTER_TRANSITION;
        return;
    }
    m_dwEnterDuration = 0;
    m_nEnterMainType = 0;
    m_nEnterSubType = 0;
    CZVDPlayMObject::ObjEnter();
}

void CZVDPlayMLabel::ObjExit()
{
    CZVDLabel* data = GetLabelData();
    // With an effect, the base's ObjExit waits until DrawTransition has made the last step.
    if (data && data->ExitEffect)
        m_nEffectState = ZVD_EFFECT_EXIT_TRANSITION;
    else
        CZVDPlayMObject::ObjExit();
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
}

DWORD CZVDPlayMLabel::Tick(DWORD t)
{
    DWORD flags = CZVDPlayMObject::Tick(t);
    // While the clock is not running no step is made, so an effect keeps its last state.
    if (m_nClockState != ZVD_CLOCK_RUNNING) return flags;
    if (m_nEffectState == ZVD_EFFECT_ENTER_TRANSITION) {
        // Steps follow from the time passed, not from a count of calls, so skipped frames do not
        // lengthen an effect.
        DrawTransition(t - m_dwEnterTime, 1);
        flags |= kDirtyAndMoved;
    } else if (m_nEffectState == ZVD_EFFECT_EXIT_TRANSITION) {
        DrawTransition(t - m_dwExitTime, 0);
        flags |= kDirtyAndMoved;
    }
    return flags;
}

void CZVDPlayMLabel::DrawTransition(DWORD elapsed, DWORD entering)
{
    CZVDLabel* data = GetLabelData();
    if (!data) return;
    const bool enter = entering != 0;
    const DWORD duration = enter ? m_dwEnterDuration : m_dwExitDuration;
    const UINT mainType = enter ? m_nEnterMainType : m_nExitMainType;
    const UINT subType = enter ? m_nEnterSubType : m_nExitSubType;

    // 1. A zero duration is over at its first step.
    float p;
    if (enter)
        p = duration ? std::min(static_cast<float>(elapsed) / static_cast<float>(duration), 1.0f) : 1.0f;
    else
        p = duration ? std::max(1.0f - static_cast<float>(elapsed) / static_cast<float>(duration), 0.0f) : 0.0f;

    // 2.
    if (mainType == ZVD_LABEL_EFFECT_ZOOM) {
        m_workFont.lfHeight = TruncF(static_cast<float>(data->LogFont.lfHeight) * p);
        // GDI reads a height of 0 as its default size, so the text would jump up in size at the
        // small end of the zoom.
        if (m_workFont.lfHeight == 0) m_workFont.lfHeight = -1;
        // A stored width of 0 stays 0, which lets GDI choose the width that suits the scaled
        // height.
        m_workFont.lfWidth = TruncF(static_cast<float>(data->LogFont.lfWidth) * p);
    }

    // 3.
    RECT step = {0, 0, 0, 0};
    ScratchDC dc(m_pCtrl ? m_pCtrl->GetBackDC() : nullptr);
    // Measured anew at each step, since text widths do not scale exactly with the font height.
    TextInFont(dc, m_workFont, data->Text, step, MeasureFormat());
    m_rcStep = RECT{0, 0, playm::Saturate(playm::Width(step)), playm::Saturate(playm::Height(step))};
    m_rcSource = m_rcStep;

    // 4 to 6.
    if (mainType == ZVD_LABEL_EFFECT_ZOOM)
        ZoomStep(subType, enter);
    else if (mainType == ZVD_LABEL_EFFECT_SLIDE)
        SlideStep(subType, p);

    // 7.
    if (enter && p >= 1.0f) {
        m_nEffectState = ZVD_EFFECT_SHOWN;
    } else if (!enter && p <= 0.0f) {
        m_nEffectState = ZVD_EFFECT_GONE;
        // Called on the base by name: the label's own ObjExit would only start the exit effect
        // again.
        CZVDPlayMObject::ObjExit();
    }
}

void CZVDPlayMLabel::ZoomStep(UINT subType, bool entering)
{
    // An unknown anchor leaves the offset unchanged when leaving, but is treated as centred when
    // entering.
    if (!entering && subType > kAnchorLeftMiddle) return;
    const long long w = playm::Width(m_rcStep), h = playm::Height(m_rcStep);
    const POINT text = playm::Centre(m_rcText);
    const POINT step = playm::Centre(m_rcStep);
    // Centred on both axes unless the anchor names an edge.
    long long dx = static_cast<long long>(text.x) - step.x;
    // For a text box of 200 by 40 and a step box of 100 by 20, the centred offset is (50, 10). The
    // bottom anchor makes dy 20 and the right anchor makes dx 100, so the named edge stays put
    // while the text grows or shrinks.
    long long dy = static_cast<long long>(text.y) - step.y;
    if (subType == kAnchorBottomCentre) dy = static_cast<long long>(m_rcText.bottom) - m_rcStep.bottom;
    if (subType == kAnchorTopCentre) dy = static_cast<long long>(m_rcText.top) - m_rcStep.top;
    if (subType == kAnchorRightMiddle) dx = static_cast<long long>(m_rcText.right) - m_rcStep.right;
    if (subType == kAnchorLeftMiddle) dx = static_cast<long long>(m_rcText.left) - m_rcStep.left;
    m_rcOffset = RECT{playm::Saturate(dx), playm::Saturate(dy), playm::Saturate(dx + w), playm::Saturate(dy + h)};
}

// Turns p into a shift and a visible size. Slides from the right or bottom travel the label's full
// width or height; those from the left travel the text's own width. At p = 1 each shift is 0. The
// data is used unchecked here, as DrawTransition has already returned without it.
void CZVDPlayMLabel::SlideStep(UINT subType, float p)
{
    const float W = static_cast<float>(playm::Width(m_pData->Location));
    const float H = static_cast<float>(playm::Height(m_pData->Location));
    const float w = static_cast<float>(playm::Width(m_rcStep));
    const float h = static_cast<float>(playm::Height(m_rcStep));
    // The products are single precision before they are taken from W or H.
    const LONG fromRight = TruncF(W - static_cast<float>(p * W));
    const LONG fromBottom = TruncF(H - static_cast<float>(p * H));
    // With a text 80 wide and p at 0.25 this is 20 - 80 = -60: a quarter of the text shows at the
    // left edge.
    const LONG fromLeft = TruncF(w * p - w);
    const LONG fromTop = TruncF(p * h - h);
    LONG dx = 0, dy = 0;
    float visibleW = W, visibleH = H;
    switch (subType) {
    case 1:  // top
        dy = TruncF(H * (p - 1));
        break;
    case 2:  // right
        // With a label 200 wide and p at 0.25, the text starts at 150 and 50 columns are visible.
        dx = fromRight;
        visibleW = p * W;
        break;
    case 3:  // left
        dx = fromLeft;
        visibleW = w;
        visibleH = h;
        break;
    case 4:  // bottom right
        dx = fromRight;
        dy = fromBottom;
        visibleW = p * W;
        visibleH = p * H;
        break;
    case 5:  // top right
        dx = fromRight;
        dy = fromTop;
        visibleH = h;
        break;
    case 6:  // bottom left
        dx = fromLeft;
        dy = fromBottom;
        visibleW = w;
        break;
    case 7:  // top left
        dx = fromLeft;
        dy = fromTop;
        visibleW = w;
        visibleH = h;
        break;
    // Also taken by sub types outside 1 to 7.
    default:  // bottom
        dy = fromBottom;
        visibleH = p * H;
        break;
    }
    // Left and top carry the text's shift, while right and bottom end the visible part;
    // GetClipRegion cuts a transparent label to this box.
    m_rcOffset = RECT{dx, dy, playm::Saturate(static_cast<long long>(dx) + TruncF(visibleW)),
                      playm::Saturate(static_cast<long long>(dy) + TruncF(visibleH))};
}

// ---------------------------------------------------------------------------------------
// Region, hit test and drawing.

DWORD CZVDPlayMLabel::GetDrawFlags()
{
    const CZVDLabel* data = GetLabelData();
    const UINT mode = data ? data->DrawMode : ZVD_LABEL_TEXT;
    // Only an opaque background covers the whole box; any other value shows what lies beneath.
    const bool beneath = mode == ZVD_LABEL_RELIEF ||
                         (mode != ZVD_LABEL_PICTURE_FILL && data && data->BackMode != ZVD_LABEL_BACK_OPAQUE);
    return CZVDPlayMObject::GetDrawFlags() | (beneath ? ZVD_DRAW_NEEDS_BENEATH : ZVD_DRAW_VISIBLE);
}

// The whole label box responds, gaps between glyphs included, and an effect's offset is ignored.
// PtInRect leaves out the right and bottom edges.
BOOL CZVDPlayMLabel::HitTest(int x, int y)
{
    const RECT box = CurrentBox();
    return m_bVisible && PtInRect(&box, POINT{x, y});
}

// Gives the area this frame may paint, as a region the caller has to delete. Plain text yields a
// rectangle. The relief and picture-fill modes yield the glyph shape with its edges, and leave the
// outline in m_hOutlineRgn for Draw.
HRGN CZVDPlayMLabel::GetClipRegion(int /*unused*/)
{
    CZVDLabel* data = GetLabelData();
    const RECT R = CurrentBox();
    const long long dx = m_rcOffset.left, dy = m_rcOffset.top;
    if (!data) return CreateRectRgn(0, 0, 0, 0);

    if (data->DrawMode != ZVD_LABEL_RELIEF && data->DrawMode != ZVD_LABEL_PICTURE_FILL) {
        RECT box = R;
        // For a box spanning 100 to 300 across, a shift of -60 keeps 100 to 240 and a shift of 150
        // keeps 250 to 300.
        if (dx < 0 || dy < 0) {
            box.right = playm::Saturate(box.right + dx);
            box.bottom = playm::Saturate(box.bottom + dy);
        } else {
            box.left = playm::Saturate(box.left + dx);
            box.top = playm::Saturate(box.top + dy);
        }
        if (data->BackMode == ZVD_LABEL_BACK_TRANSPARENT) {
            // The offset box is relative to the label, so it is moved to the label's position
            // before the two are intersected.
            RECT visible = m_rcOffset;
            playm::Offset(visible, R.left, R.top);
            if (!IntersectRect(&box, &box, &visible)) SetRectEmpty(&box);
        } else if (Effect()) {
            // The opaque box covers what it paints: an effect's step draws the picture at the
            // step box's size, and what the box covered before shows what lies beneath.
            const RECT drawn = DrawnBox();
            if (!IntersectRect(&box, &box, &drawn)) SetRectEmpty(&box);
        }
        return CreateRectRgnIndirect(&box);
    }

    // The outline of the last frame that was never drawn goes now.
    if (m_hOutlineRgn) DeleteObject(m_hOutlineRgn);
    m_hOutlineRgn = nullptr;

    ScratchDC dc(m_pCtrl ? m_pCtrl->GetBackDC() : nullptr);
    HFONT hfont = CreateFontIndirect(&m_workFont);
    HGDIOBJ oldFont = SelectObject(dc, hfont);
    // In opaque mode the path would take in the character cells and not just the glyph outlines.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT at = R;
    playm::Offset(at, dx, dy);
    const UINT format = data->Format | DT_NOPREFIX;
    auto textPath = [&] {
        BeginPath(dc);
        // A fresh copy for each tracing, since DrawText may alter the box it is given.
        RECT box = at;
        DrawText(dc, data->Text.GetString(), data->Text.GetLength(), &box, format);
        EndPath(dc);
    };
    textPath();
    HRGN fill = PathToRegion(dc);
    // PathToRegion uses up the path, so the text is traced a second time for the widened outline.
    textPath();
    WidenPath(dc);
    HRGN widened = PathToRegion(dc);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    DeleteObject(hfont);

    HRGN result = CreateRectRgn(0, 0, 0, 0);
    if (widened) {
        m_hOutlineRgn = widened;
        // The widened path covers the strokes' borders; joining the interior gives the full,
        // slightly thickened glyphs.
        if (fill) CombineRgn(m_hOutlineRgn, m_hOutlineRgn, fill, RGN_OR);
        // The two copies shifted by one pixel make room for the light and shadow edges DrawRelief
        // paints outside the outline.
        HRGN up = Shifted(m_hOutlineRgn, -1, -1);
        HRGN down = Shifted(m_hOutlineRgn, 1, 1);
        CombineRgn(result, m_hOutlineRgn, up, RGN_OR);
        CombineRgn(result, result, down, RGN_OR);
        // Cuts the result to the label's box; the kept outline itself is not cut.
        HRGN box = CreateRectRgnIndirect(&R);
        CombineRgn(result, result, box, RGN_AND);
        DeleteObject(box);
        DeleteObject(up);
        DeleteObject(down);
    }
    if (fill) DeleteObject(fill);
    return result;
}

void CZVDPlayMLabel::DrawRelief(HDC dc, HRGN outline)
{
    const CZVDLabel* data = GetLabelData();
    const struct {
        int shift;
        // The mask clears the top byte, which GDI would otherwise read as a palette flag.
        COLORREF color;
    } edges[] = {{-1, data->HighLightColor & 0xFFFFFF}, {1, kShadowColor}};
    for (const auto& edge : edges) {
        HRGN rim = Shifted(outline, edge.shift, edge.shift);
        // What remains is the part of the shifted copy outside the outline. For a shape covering
        // columns 10 to 14, the shift of -1 leaves column 9 and the shift of 1 leaves column 15.
        // The glyphs' inside is not painted here.
        CombineRgn(rim, rim, outline, RGN_DIFF);
        HBRUSH brush = CreateSolidBrush(edge.color);
        FillRgn(dc, rim, brush);
        DeleteObject(brush);
        DeleteObject(rim);
    }
}

void CZVDPlayMLabel::TileFillPicture(HDC dc, const RECT& box)
{
    PLBmp* back = m_pCtrl ? m_pCtrl->GetBackBuffer() : nullptr;
    if (!back || !m_pFillPicture) return;
    const long long pw = m_pFillPicture->GetWidth(), ph = m_pFillPicture->GetHeight();
    // A size of 0 would divide by zero below and keep the tiling loops from advancing.
    if (pw <= 0 || ph <= 0) return;

    // The outline within what this frame may paint.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 when the device context has a clip region; otherwise the outline alone
    // limits the tiles.
    if (GetClipRgn(dc, clip) == 1)
        CombineRgn(clip, clip, m_hOutlineRgn, RGN_AND);
    else
        CombineRgn(clip, m_hOutlineRgn, nullptr, RGN_COPY);
    RECT area;
    GetRgnBox(clip, &area);
    if (IntersectRect(&area, &area, &box)) {
        // Tiles that miss the clip are skipped; the grid still starts at the box's corner.
        const long long x0 = box.left + (area.left - static_cast<long long>(box.left)) / pw * pw;
        // With the box's top at 100, the area's top at 370 and tiles 64 high, 270 / 64 * 64 is
        // 256, so the first row starts at 356, still on the grid.
        const long long y0 = box.top + (area.top - static_cast<long long>(box.top)) / ph * ph;
        for (long long x = x0; x < area.right; x += pw)
            for (long long y = y0; y < area.bottom; y += ph)
                BlitBitmap(back, static_cast<int>(x), static_cast<int>(y), m_pFillPicture, nullptr, FALSE, 0, clip, 0);
    }
    DeleteObject(clip);
}

int CZVDPlayMLabel::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    CZVDLabel* data = GetLabelData();
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (data && dc) {
        const RECT R = CurrentBox();
        if (data->DrawMode == ZVD_LABEL_RELIEF || data->DrawMode == ZVD_LABEL_PICTURE_FILL) {
            // Without an outline from GetClipRegion these two modes paint nothing.
            if (m_hOutlineRgn) {
                // The fill goes inside the outline first, then the edges around it.
                if (data->DrawMode == ZVD_LABEL_PICTURE_FILL) TileFillPicture(dc, R);
                DrawRelief(dc, m_hOutlineRgn);
            }
        } else if (m_pTextPicture) {
            const RECT box = DrawnBox();
            // An effect's steps scale the glyphs of the text at rest.
            m_pTextPicture->Draw(dc, box.left, box.top, playm::Saturate(playm::Width(box)),
                                 playm::Saturate(playm::Height(box)), !Effect());
        }
    }
    // The outline serves one frame. Clearing the handle keeps the destructor and the next
    // GetClipRegion from deleting it twice.
    if (m_hOutlineRgn) DeleteObject(m_hOutlineRgn);
    m_hOutlineRgn = nullptr;
    return ZVD_DRAW_VISIBLE;
}
