// The text services over a Qt text document: editing by window messages, RTF and plain
// streams, drawing into device contexts, notifications to the host.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "platform/com/comobject.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/font.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/syscolor.h"
#include "platform/richedit/formats.h"
#include "platform/richedit/rtfreader.h"
#include "platform/richedit/textserv.h"
#include "platform/text/codepage.h"
#include "platform/ui/cursor.h"
#include "platform/ui/keystate.h"

// Runs an edit control without a window: the host passes messages to TxSendMessage, which edits a
// QTextDocument through one cursor that is both caret and selection. Text edits end in Changed,
// which redraws, places the caret and tells the host; plain caret moves end in Moved. Window and
// document coordinates differ by the format rectangle's corner and the scroll offset, and code
// that measures first calls Layout with the current width. Property bits, limits and rectangles
// are asked of the host when needed, so the host must already hold new values when it reports a
// change. TxDraw paints the same document into a device context.
const IID IID_ITextHost = {0xC5BDD8D0, 0xD26E, 0x11CE, {0xA8, 0x9E, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};
const IID IID_ITextServices = {0x8D33F740, 0xCF58, 0x11CE, {0xA8, 0x9D, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};

namespace {

using richedit::CharStyle;
using richedit::ParaStyle;

// What one EM_STREAMIN reads at most; a callback that never ends is cut off there.
constexpr size_t kMaxStreamBytes = size_t(64) << 20;
// Size of the buffer lent to the stream callback; StreamIn also uses it to cap the count the
// callback reports.
constexpr LONG kStreamChunk = 4096;
// Counted in UTF-16 units (16 Mi of them); it bounds the search for the terminating zero in
// FromWide.
constexpr size_t kMaxWideText = size_t(16) << 20;
// The bits that Bits() asks the host for. A bit missing here reads as 0 there, so code that tests
// a further bit needs it added to this mask.
constexpr DWORD kAllBits = TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_READONLY | TXTBIT_USEPASSWORD |
                           TXTBIT_HIDESELECTION | TXTBIT_AUTOWORDSEL | TXTBIT_WORDWRAP;

// A null pointer gives an empty string, so messages that carry no text act as if they carried an
// empty one.
QString FromWide(const WCHAR* s)
{
    QString out;
    if (!s) return out;
    for (size_t i = 0; s[i] && i < kMaxWideText; ++i) out.append(QChar(static_cast<char16_t>(s[i])));
    return out;
}

// COLORREF keeps red in its low byte (0x000000FF is pure red), the reverse of Qt's packed order,
// so the parts are taken out one by one. The result is opaque.
QColor ColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Line ends of any kind as paragraph marks ("\r\n" is one), vertical tab as a line break;
// a single-line text ends at its first line end.
QString Normalize(const QString& in, bool multiLine)
{
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator) {
            // In a single-line control the rest is dropped rather than joined: "ab\r\ncd" becomes
            // "ab".
            if (!multiLine) break;
            // Steps over the "\n" of a pair, so "a\r\n\r\nb" gives two marks, not four. "\n\r" is
            // not a pair and gives two.
            if (c == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n') ++i;
            out.append(QChar::ParagraphSeparator);
        } else if (c == u'\v' || c == QChar::LineSeparator) {
            if (!multiLine) break;
            out.append(QChar::LineSeparator);
        } else if (c != QChar(0)) {
            // Zero characters are dropped, so text from a stream cannot carry one into the
            // document.
            out.append(c);
        }
    }
    return out;
}

// Keeps the document, its one cursor and the formats that new text takes. Character positions are
// document positions in UTF-16 units, with a paragraph mark counting as one, so the positions in
// selection messages, the lengths and the text from TxGetText agree.
class TextServices final : public ComObject<ITextServices> {
public:
    // Calls back into the host, which must therefore be ready to answer before the services are
    // made. The order matters: Refresh turns formats into pixels with the resolution read here,
    // and SetText uses the formats Refresh reads. Without a device context the resolution stays at
    // 96.
    explicit TextServices(ITextHost* host) : host_(host), cursor_(&doc_)
    {
        // Qt would otherwise leave a margin round the text. Hit testing, caret placement and
        // drawing take document point (0, 0) to be the corner of the format rectangle.
        doc_.setDocumentMargin(0);
        doc_.setUndoRedoEnabled(false);
        if (HDC dc = host_->TxGetDC()) {
            dpiX_ = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
            dpiY_ = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
            host_->TxReleaseDC(dc);
        }
        Refresh();
        SetText(QString(), false);
    }

    HRESULT TxSendMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HRESULT TxDraw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC dc, HDC targetDc,
                   const RECT* bounds, const RECT* metafileBounds, LPRECT update, BOOL (*pfnContinue)(DWORD),
                   DWORD continueData, LONG viewId) override;
    HRESULT OnTxSetCursor(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC dc, HDC targetDc,
                          const RECT* client, INT x, INT y) override;
    // The caret needs both focus and activation, and these may come in either order; UpdateCaret
    // does nothing until both are there. The rectangle passed in is not used, as the host is asked
    // for it at each measurement.
    HRESULT OnTxInPlaceActivate(const RECT* client) override
    {
        active_ = true;
        UpdateCaret();
        Invalidate();
        return S_OK;
    }
    HRESULT OnTxInPlaceDeactivate() override
    {
        active_ = false;
        // The caret is hidden only when focus is held, since without focus it was not shown.
        if (focus_) host_->TxShowCaret(FALSE);
        Invalidate();
        return S_OK;
    }
    HRESULT TxGetText(BSTR* text) override;
    HRESULT TxSetText(LPCWSTR text) override
    {
        // Text set this way raises no EN_CHANGE, unlike WM_SETTEXT, but a changed size can still
        // lead to a resize request.
        SetText(FromWide(text), false);
        return S_OK;
    }
    // Only the mask is used; the new values are read back from the host by Refresh and Bits.
    HRESULT OnTxPropertyBitsChange(DWORD mask, DWORD bits) override
    {
        Refresh();
        // Leaving rich text flattens the runs to the default format, since plain text has one
        // format throughout.
        if ((mask & TXTBIT_RICHTEXT) && !(Bits() & TXTBIT_RICHTEXT)) ApplyToAll(default_);
        if (mask & TXTBIT_CHARFORMATCHANGE) {
            // Rich text that has content keeps its own formats when the default changes; plain or
            // empty text follows the new default.
            if (!(Bits() & TXTBIT_RICHTEXT) || doc_.isEmpty()) ApplyToAll(default_);
        }
        Invalidate();
        return S_OK;
    }

private:
    ~TextServices() = default;

    // Asked anew on each call, so nothing here can go stale. The result code is not looked at: a
    // host that fails without writing leaves 0, which means plain, single-line and editable.
    DWORD Bits()
    {
        DWORD bits = 0;
        host_->TxGetPropertyBits(kAllBits, &bits);
        return bits;
    }
    size_t MaxLength()
    {
        DWORD max = 0;
        // The limit used when the host gives none.
        if (FAILED(host_->TxGetMaxLength(&max))) max = 32767;
        return max;
    }
    // Qt counts the end mark of the last paragraph, which is no part of the text: "abc" counts 4
    // and has length 3, an empty document counts 1 and has length 0.
    size_t Length() const { return static_cast<size_t>(std::max(0, doc_.characterCount() - 1)); }
    int End() const { return static_cast<int>(Length()); }
    // A negative position means the end of the text, and one past the end is pulled back: in "abc"
    // both -1 and 10 give 3.
    int ClampPos(LONG cp) const { return cp < 0 ? End() : std::min<int>(cp, End()); }

    // Default formats and layout options from the host.
    void Refresh()
    {
        // When the host fails or gives no record, the format from the previous call stays.
        const CHARFORMAT2W* cf = nullptr;
        if (SUCCEEDED(host_->TxGetCharFormat(&cf)) && cf) {
            // Starts from a blank style because applying a record changes only what it names;
            // otherwise parts of the former default would linger.
            default_ = CharStyle{};
            richedit::ApplyCharFormat(default_, *cf);
        }
        const PARAFORMAT2* pf = nullptr;
        if (SUCCEEDED(host_->TxGetParaFormat(&pf)) && pf) {
            para_ = ParaStyle{};
            richedit::ApplyParaFormat(para_, *pf);
        }
        const DWORD bits = Bits();
        QTextOption option;
        // Wrapping needs both bits, so a single-line control does not wrap even when the host asks
        // for it.
        option.setWrapMode((bits & TXTBIT_WORDWRAP) && (bits & TXTBIT_MULTILINE) ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                                                 : QTextOption::NoWrap);
        // 720 twips, half an inch: 48 pixels at 96 dots per inch.
        option.setTabStopDistance(MulDiv(720, dpiX_, 1440));
        doc_.setDefaultTextOption(option);
        doc_.setDefaultFont(richedit::FontOf(default_, dpiY_));
    }

    // Where the text lies in the host window: the client rectangle (or bounds) less the
    // view inset. Sides are held far outside any window, so that no size overflows.
    QRect FormatRect(const RECT* bounds)
    {
        RECT client{0, 0, 0, 0};
        if (bounds) client = *bounds;
        else host_->TxGetClientRect(&client);
        RECT inset{0, 0, 0, 0};
        host_->TxGetViewInset(&inset);
        // Two sides held within 2^29 of zero differ by at most 2^30, so the width and height below
        // still fit an int.
        static constexpr long long kSideLimit = 1LL << 29;
        auto side = [](long long edge, long long insetBy) {
            return static_cast<int>(std::clamp(edge + insetBy, -kSideLimit, kSideLimit));
        };
        // Insets are HIMETRIC, 2540 to the inch: 254 at 96 dots per inch is 9.6, rounded to 10
        // pixels.
        const int left = side(client.left, MulDiv(inset.left, dpiX_, 2540));
        const int top = side(client.top, MulDiv(inset.top, dpiY_, 2540));
        // Widened before the sign is turned, so the negation cannot overflow. The right and bottom
        // insets move their sides inwards.
        const int right = side(client.right, -static_cast<long long>(MulDiv(inset.right, dpiX_, 2540)));
        const int bottom = side(client.bottom, -static_cast<long long>(MulDiv(inset.bottom, dpiY_, 2540)));
        // Insets larger than the rectangle give an empty size instead of a negative one.
        return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
    }
    // Sets the wrap width. Line positions, caret places and hits depend on it, so it goes before
    // any measurement; at least one pixel is kept so that an empty rectangle still gives a usable
    // layout.
    void Layout(const QRect& format) { doc_.setTextWidth(std::max(1, format.width())); }

    // Text that carries no style of its own is read as having the default.
    CharStyle StyleOf(const QTextCharFormat& f) const
    {
        return richedit::HasStyle(f) ? richedit::FromTextFormat(f) : default_;
    }
    // A format set on an empty selection comes first, then the default for an empty document, then
    // the format Qt reports at the cursor, which is normally that of the character before it.
    CharStyle InsertionStyle() const
    {
        if (pendingValid_) return pending_;
        if (doc_.isEmpty()) return default_;
        return StyleOf(cursor_.charFormat());
    }

    // Replaces formats instead of merging them, using a cursor of its own so that the user's
    // selection stays. Paragraph marks get the format too, as an empty paragraph has no run to
    // hold one.
    void ApplyToAll(const CharStyle& style)
    {
        QTextCursor all(&doc_);
        all.select(QTextCursor::Document);
        all.setCharFormat(richedit::ToTextFormat(style, dpiY_));
        all.setBlockCharFormat(richedit::ToTextFormat(style, dpiY_));
    }

    // Puts text at the cursor as far as the maximum length allows; false when nothing fit.
    bool InsertAt(QTextCursor& c, const QString& raw, const CharStyle& style)
    {
        // Normalized before it is measured, so that "\r\n" uses up one character of the limit and
        // not two.
        QString text = Normalize(raw, (Bits() & TXTBIT_MULTILINE) != 0);
        const size_t selected = static_cast<size_t>(c.selectionEnd() - c.selectionStart());
        // The selection is about to be replaced, so its characters do not count against the limit.
        const size_t kept = Length() - selected;
        const size_t max = MaxLength();
        // Guards the unsigned subtraction when the text is already over the limit. With 10
        // characters, 3 selected and a limit of 8, 7 are kept and 1 may go in.
        const size_t room = kept < max ? max - kept : 0;
        if (static_cast<size_t>(text.size()) > room) text.truncate(static_cast<qsizetype>(room));
        if (text.isEmpty() && selected == 0) return false;
        // With nothing to insert, or no room for it, the selection is still deleted, and the
        // result is true because the text changed.
        if (text.isEmpty()) c.removeSelectedText();
        else c.insertText(text, richedit::ToTextFormat(style, dpiY_));
        return true;
    }

    // Replaces the whole text and puts the caret at its start. notify governs EN_CHANGE only.
    // Read-only is not tested, so an owner can fill a read-only control.
    void SetText(const QString& text, bool notify)
    {
        // Clearing also loses the paragraph format, so it is set again below before the text goes
        // in; the paragraphs that the text opens then take it over.
        doc_.clear();
        cursor_ = QTextCursor(&doc_);
        cursor_.setBlockFormat(richedit::ToBlockFormat(para_, dpiX_));
        cursor_.setBlockCharFormat(richedit::ToTextFormat(default_, dpiY_));
        InsertAt(cursor_, text, default_);
        cursor_.setPosition(0);
        pendingValid_ = false;
        scroll_ = QPoint();
        Changed(notify);
    }

    // After the text changed: redraw, caret, and the owner's notifications.
    void Changed(bool notifyChange)
    {
        // A pending format is for the next insertion only. Typed text still keeps it, since the
        // characters just inserted now carry it.
        pendingValid_ = false;
        Invalidate();
        UpdateCaret();
        // Comes after the caret and redraw calls, so a handler that queries the control finds it
        // up to date.
        if (notifyChange && (eventMask_ & ENM_CHANGE)) Notify(EN_CHANGE, nullptr);
        RequestResize(false);
    }

    // Notices raised while the host is handling one are dropped, not queued: if an EN_CHANGE
    // handler replaces text, the text changes but no second EN_CHANGE is sent. data may point to
    // the caller's stack, so the host must read it during the call.
    void Notify(DWORD code, void* data)
    {
        if (notifying_) return;  // an owner that changes the text from its handler
        notifying_ = true;
        host_->TxNotify(code, data);
        notifying_ = false;
    }

    // always is set when the owner asks by message; otherwise a request goes out only when the
    // size differs from the last one.
    void RequestResize(bool always)
    {
        if (!(eventMask_ & ENM_REQUESTRESIZE)) return;
        const QRect format = FormatRect(nullptr);
        Layout(format);
        const bool wraps = doc_.defaultTextOption().wrapMode() != QTextOption::NoWrap;
        // Wrapped text takes the full width and only its height varies; unwrapped text asks for
        // the width of its longest line, rounded up so that no part of a pixel is cut off.
        const int width = wraps ? format.width() : static_cast<int>(std::ceil(doc_.idealWidth()));
        const int height = static_cast<int>(std::ceil(doc_.documentLayout()->documentSize().height()));
        const QSize size(width, height);
        // Also ends the loop in which an owner resizes on request and thereby causes the same size
        // to be worked out again. requested_ starts at (-1, -1), which no real size equals, so the
        // first request goes out.
        if (!always && size == requested_) return;
        requested_ = size;
        REQRESIZE request{};
        request.nmhdr.code = EN_REQUESTRESIZE;
        request.rc = RECT{0, 0, width, height};
        Notify(EN_REQUESTRESIZE, &request);
    }

    // A null rectangle stands for the whole view.
    void Invalidate() { host_->TxInvalidateRect(nullptr, FALSE); }

    // The caret's rectangle in document coordinates.
    QRect CaretRect()
    {
        Layout(FormatRect(nullptr));
        const int pos = cursor_.position();
        const QTextBlock block = doc_.findBlock(pos);
        QTextLayout* layout = block.layout();
        // Used when the paragraph has no laid-out line to take a height from.
        const int height = QFontMetrics(richedit::FontOf(InsertionStyle(), dpiY_)).height();
        if (!layout || layout->lineCount() == 0) return QRect(0, 0, 1, height);
        // A layout counts from the start of its paragraph: caret 13 in a paragraph at 10 is 3.
        const int rel = pos - block.position();
        QTextLine line = layout->lineForTextPosition(rel);
        if (!line.isValid()) line = layout->lineAt(layout->lineCount() - 1);
        const QPointF at = layout->position();
        const int x = static_cast<int>(std::floor(at.x() + line.cursorToX(rel)));
        // The height is that of the line, so the caret grows with the tallest run on it.
        return QRect(x, static_cast<int>(at.y() + line.y()), 1, static_cast<int>(std::ceil(line.height())));
    }

    void UpdateCaret()
    {
        if (!focus_ || !active_) return;
        // Goes first because it may change scroll_, which the caret position below subtracts.
        EnsureVisible();
        const QRect caret = CaretRect();
        const QRect format = FormatRect(nullptr);
        // Made anew each time, since the height can differ from line to line.
        host_->TxCreateCaret(nullptr, 1, caret.height());
        // From document to window: with the format rectangle at 10, the caret at 50 and a scroll
        // of 20, it lands at 40. HitPosition does the reverse.
        host_->TxSetCaretPos(format.left() + caret.left() - scroll_.x(), format.top() + caret.top() - scroll_.y());
        host_->TxShowCaret(!cursor_.hasSelection());
    }

    // Keeps the caret in view where the host asks for automatic scrolling.
    void EnsureVisible()
    {
        DWORD bars = 0;
        host_->TxGetScrollBars(&bars);
        // Without either flag the view stays where EM_SETSCROLLPOS put it, even when the caret is
        // outside.
        if (!(bars & (ES_AUTOHSCROLL | ES_AUTOVSCROLL))) return;
        const QRect format = FormatRect(nullptr);
        const QRect caret = CaretRect();
        if (bars & ES_AUTOHSCROLL) {
            // Scrolls just far enough: with a width of 100 and the caret at 130, the offset
            // becomes 31 and the caret stands in the last visible column, 99.
            if (caret.left() < scroll_.x()) scroll_.setX(caret.left());
            else if (caret.left() >= scroll_.x() + format.width()) scroll_.setX(caret.left() - format.width() + 1);
        }
        if (bars & ES_AUTOVSCROLL) {
            // QRect::bottom is the last row inside, so a caret ending at row 119 in a height of
            // 100 gives an offset of 20 and ends on visible row 99.
            if (caret.top() < scroll_.y()) scroll_.setY(caret.top());
            else if (caret.bottom() >= scroll_.y() + format.height()) scroll_.setY(caret.bottom() - format.height() + 1);
        }
    }

    // EM_HIDESELECTION hides the selection whatever the focus; otherwise it is shown with focus,
    // and without focus unless the host sets TXTBIT_HIDESELECTION.
    bool ShowSelection()
    {
        if (hideSelection_) return false;
        return focus_ || !(Bits() & TXTBIT_HIDESELECTION);
    }

    // To be called after the cursor moved without a text change. A pending format belonged to the
    // old place and is dropped.
    void Moved()
    {
        pendingValid_ = false;
        UpdateCaret();
        Invalidate();
    }

    int HitPosition(int x, int y)
    {
        const QRect format = FormatRect(nullptr);
        Layout(format);
        const QPointF at(x - format.left() + scroll_.x(), y - format.top() + scroll_.y());
        // A fuzzy hit gives the nearest position for points beside the text, as when a drag leaves
        // the window.
        const int hit = doc_.documentLayout()->hitTest(at, Qt::FuzzyHit);
        // With no hit at all, a point above the text means its start and any other its end.
        return hit < 0 ? (at.y() < 0 ? 0 : End()) : ClampPos(hit);
    }

    HRESULT KeyDown(WPARAM key);
    HRESULT Char(WORD unit);
    void TypeText(const QString& text);
    LRESULT StreamIn(WPARAM format, EDITSTREAM* stream);
    LRESULT SetCharFormat(WPARAM scope, const void* record);
    LRESULT GetCharFormat(WPARAM scope, void* record);
    void Draw(gdi::DeviceContext& d, const RECT& client, const QRect& format, const RECT* update);

    // Kept without taking a reference, so the host must outlive the services.
    ITextHost* host_;
    // Must stay ahead of cursor_, which is built on it and has to be destroyed first.
    QTextDocument doc_;
    // Its position is the caret and its anchor the other end of the selection.
    QTextCursor cursor_;
    // The style of text that has none of its own and of text put into an empty document.
    CharStyle default_;
    ParaStyle para_;
    CharStyle pending_;  // the format of the next typed text, set on an empty selection
    bool pendingValid_ = false;
    int dpiX_ = 96;
    int dpiY_ = 96;
    // Starts at 0, so EN_CHANGE and EN_REQUESTRESIZE are not sent until the owner sets a mask.
    DWORD eventMask_ = 0;
    DWORD typography_ = 0;
    DWORD langOptions_ = 0;
    bool focus_ = false;
    bool active_ = false;
    // True from button down until button up or loss of focus; mouse moves select only meanwhile.
    bool dragging_ = false;
    bool hideSelection_ = false;
    bool notifying_ = false;
    // The document point, in pixels, shown at the corner of the format rectangle.
    QPoint scroll_;
    QSize requested_{-1, -1};
};

// S_FALSE marks a message that is not handled here, so the host can treat it in its own way.
// result may be null; otherwise it is written for unhandled messages too, as 0.
HRESULT TextServices::TxSendMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT r = 0;
    HRESULT hr = S_OK;
    // Stops typed characters here, and KeyDown makes its own test for Delete. WM_SETTEXT,
    // EM_REPLACESEL and EM_STREAMIN are not held back, as they come from the owner and not the
    // keyboard.
    const bool readOnly = (Bits() & TXTBIT_READONLY) != 0;
    switch (message) {
    case WM_SETTEXT:
        SetText(FromWide(reinterpret_cast<const WCHAR*>(lParam)), true);
        r = 1;
        break;
    case WM_GETTEXTLENGTH: r = static_cast<LRESULT>(Length()); break;
    case WM_KEYDOWN:
        hr = KeyDown(wParam);
        // The owner sees an unused key both in the return value and in the message result.
        if (hr == S_MSG_KEY_IGNORED) r = S_MSG_KEY_IGNORED;
        break;
    case WM_KEYUP: hr = S_FALSE; break;
    case WM_CHAR:
        if (wParam >= 0x80 && wParam <= 0xFF) break;  // a lone lead byte: the pair comes as WM_IME_CHAR
        // Values above 0xFF are taken as one UTF-16 unit.
        if (!readOnly) hr = Char(static_cast<WORD>(wParam));
        break;
    case WM_IME_CHAR:
        if (readOnly) break;
        // A double-byte character has its lead byte in the high half: 0xC4E3 becomes the bytes C4
        // E3, which GBK reads as U+4F60.
        if (wParam > 0xFF) {
            const char pair[2] = {static_cast<char>((wParam >> 8) & 0xFF), static_cast<char>(wParam & 0xFF)};
            TypeText(QString::fromStdU16String(text::GbkToUtf16(pair, 2)));
        } else if (wParam < 0x80) {
            hr = Char(static_cast<WORD>(wParam));
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const int at = HitPosition(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // Shift extends from the old anchor. A double click does not, since the word selected next
        // replaces the selection anyway.
        cursor_.setPosition(at, (wParam & MK_SHIFT) && message == WM_LBUTTONDOWN ? QTextCursor::KeepAnchor
                                                                                 : QTextCursor::MoveAnchor);
        if (message == WM_LBUTTONDBLCLK) cursor_.select(QTextCursor::WordUnderCursor);
        dragging_ = true;
        // With the mouse captured, moves and the button release reach the control from outside it
        // as well.
        host_->TxSetCapture(TRUE);
        Moved();
        break;
    }
    case WM_MOUSEMOVE:
        // The button state is tested too, so a drag whose release never arrived does not go on
        // selecting.
        if (dragging_ && (wParam & MK_LBUTTON)) {
            cursor_.setPosition(HitPosition(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), QTextCursor::KeepAnchor);
            Moved();
        }
        break;
    case WM_LBUTTONUP:
        if (dragging_) {
            dragging_ = false;
            host_->TxSetCapture(FALSE);
        }
        break;
    case WM_SETFOCUS:
        focus_ = true;
        UpdateCaret();
        Invalidate();
        break;
    case WM_KILLFOCUS:
        // Tested before focus_ is cleared, as it tells whether a caret can be showing.
        if (focus_ && active_) host_->TxShowCaret(FALSE);
        focus_ = false;
        dragging_ = false;
        Invalidate();
        break;
    case WM_SYSCOLORCHANGE: Invalidate(); break;
    case EM_STREAMIN: r = StreamIn(wParam, reinterpret_cast<EDITSTREAM*>(lParam)); break;
    case EM_EXSETSEL:
    case EM_SETSEL: {
        LONG from = static_cast<LONG>(wParam), to = static_cast<LONG>(lParam);
        if (message == EM_EXSETSEL) {
            const CHARRANGE* range = reinterpret_cast<const CHARRANGE*>(lParam);
            if (!range) break;
            from = range->cpMin;
            to = range->cpMax;
        }
        if (from < 0) from = to = End();  // no selection, caret at the end
        // The anchor goes to the first value and the caret to the second, so a reversed range
        // leaves the caret at its lower end. A negative second value is the end: 0 and -1 select
        // everything.
        cursor_.setPosition(ClampPos(from));
        cursor_.setPosition(ClampPos(to), QTextCursor::KeepAnchor);
        Moved();
        r = cursor_.selectionEnd();
        break;
    }
    case EM_EXGETSEL:
        if (CHARRANGE* range = reinterpret_cast<CHARRANGE*>(lParam)) {
            range->cpMin = cursor_.selectionStart();
            range->cpMax = cursor_.selectionEnd();
        }
        break;
    case EM_REPLACESEL:
        if (InsertAt(cursor_, FromWide(reinterpret_cast<const WCHAR*>(lParam)), InsertionStyle())) Changed(true);
        break;
    case EM_SETCHARFORMAT: r = SetCharFormat(wParam, reinterpret_cast<const void*>(lParam)); break;
    case EM_GETCHARFORMAT: r = GetCharFormat(wParam, reinterpret_cast<void*>(lParam)); break;
    case EM_SETPARAFORMAT:
        if (const PARAFORMAT2* pf = reinterpret_cast<const PARAFORMAT2*>(lParam)) {
            // Works on a copy so that the selection is left as it was.
            QTextCursor c = cursor_;
            const int last = c.selectionEnd();
            c.setPosition(c.selectionStart());
            // Takes in each paragraph the selection touches, even one it only reaches the start
            // of: in "ab", mark, "cd", the range 0 to 3 formats both. Without a selection it is
            // the caret's paragraph.
            for (QTextBlock b = c.block(); b.isValid() && b.position() <= last; b = b.next()) {
                ParaStyle style = richedit::FromBlockFormat(b.blockFormat());
                if (!richedit::HasStyle(b.blockFormat())) style = para_;
                richedit::ApplyParaFormat(style, *pf);
                QTextCursor(b).setBlockFormat(richedit::ToBlockFormat(style, dpiX_));
            }
            // Formatting can change the size, so layout-dependent state is brought up to date, but
            // it does not count as a change of text.
            Changed(false);
            r = 1;
        }
        break;
    case EM_GETPARAFORMAT:
        if (PARAFORMAT2* pf = reinterpret_cast<PARAFORMAT2*>(lParam)) {
            // Reports the caret's paragraph only, even when the selection spans several.
            const QTextBlockFormat f = cursor_.block().blockFormat();
            richedit::WriteParaFormat(richedit::HasStyle(f) ? richedit::FromBlockFormat(f) : para_, pf);
            r = static_cast<LRESULT>(pf->dwMask);
        }
        break;
    case EM_SETEVENTMASK:
        // The former mask is returned so that an owner can put it back later.
        r = static_cast<LRESULT>(eventMask_);
        eventMask_ = static_cast<DWORD>(lParam);
        break;
    case EM_GETEVENTMASK: r = static_cast<LRESULT>(eventMask_); break;
    case EM_REQUESTRESIZE: RequestResize(true); break;
    case EM_SETTYPOGRAPHYOPTIONS:
        // lParam names the bits to change and wParam gives their values: from 01, with wParam 10
        // and lParam 11, the result is 10.
        typography_ = (typography_ & ~static_cast<DWORD>(lParam)) | (static_cast<DWORD>(wParam) & static_cast<DWORD>(lParam));
        r = 1;
        break;
    case EM_GETTYPOGRAPHYOPTIONS: r = static_cast<LRESULT>(typography_); break;
    case EM_SETLANGOPTIONS:
        langOptions_ = static_cast<DWORD>(lParam);
        r = 1;
        break;
    case EM_GETLANGOPTIONS: r = static_cast<LRESULT>(langOptions_); break;
    case EM_SETSCROLLPOS:
        if (const POINT* p = reinterpret_cast<const POINT*>(lParam)) {
            const QPoint next(std::max<LONG>(0, p->x), std::max<LONG>(0, p->y));
            if (next != scroll_) {
                scroll_ = next;
                Invalidate();
            }
            r = 1;
        }
        break;
    case EM_GETSCROLLPOS:
        if (POINT* p = reinterpret_cast<POINT*>(lParam)) {
            *p = POINT{scroll_.x(), scroll_.y()};
            r = 1;
        }
        break;
    case EM_HIDESELECTION:
        hideSelection_ = wParam != 0;
        Invalidate();
        break;
    default: hr = S_FALSE; break;
    }
    if (result) *result = r;
    return hr;
}

HRESULT TextServices::KeyDown(WPARAM key)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const auto mode = shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    // Up, Down, Home and End go by laid-out lines, so the lines must match the present width
    // before the cursor moves.
    Layout(FormatRect(nullptr));
    // Answers S_OK even when the cursor cannot go further, so an arrow key at the end of the text
    // still counts as used.
    auto move = [&](QTextCursor::MoveOperation op, int n = 1) {
        cursor_.movePosition(op, mode, n);
        Moved();
        return S_OK;
    };
    // Without Shift, a sideways key on a selection puts the caret at that side of it and does not
    // move one further.
    auto collapse = [&](bool toStart) {
        cursor_.setPosition(toStart ? cursor_.selectionStart() : cursor_.selectionEnd());
        Moved();
        return S_OK;
    };
    switch (key) {
    case VK_LEFT:
        if (cursor_.hasSelection() && !shift) return collapse(true);
        return move(control ? QTextCursor::PreviousWord : QTextCursor::Left);
    case VK_RIGHT:
        if (cursor_.hasSelection() && !shift) return collapse(false);
        return move(control ? QTextCursor::NextWord : QTextCursor::Right);
    case VK_UP: return move(QTextCursor::Up);
    case VK_DOWN: return move(QTextCursor::Down);
    case VK_HOME: return move(control ? QTextCursor::Start : QTextCursor::StartOfLine);
    case VK_END: return move(control ? QTextCursor::End : QTextCursor::EndOfLine);
    case VK_PRIOR:
    case VK_NEXT: {
        const int line = std::max(1, QFontMetrics(richedit::FontOf(InsertionStyle(), dpiY_)).height());
        // A page is the number of whole lines of the current font that fit: a height of 100 with
        // lines of 16 gives 6.
        const int lines = std::max(1, FormatRect(nullptr).height() / line);
        return move(key == VK_PRIOR ? QTextCursor::Up : QTextCursor::Down, lines);
    }
    case VK_DELETE:
        if (Bits() & TXTBIT_READONLY) return S_OK;
        // Nothing lies after the caret, so no change is reported.
        if (!cursor_.hasSelection() && cursor_.position() >= End()) return S_OK;
        if (cursor_.hasSelection()) cursor_.removeSelectedText();
        else cursor_.deleteChar();
        Changed(true);
        return S_OK;
    case VK_BACK:
    case VK_TAB:
        return S_OK;  // done by the character that follows
    // A single-line control has no use for Return, so the owner is told it may act on the key.
    case VK_RETURN: return (Bits() & TXTBIT_MULTILINE) ? S_OK : S_MSG_KEY_IGNORED;
    default: return S_MSG_KEY_IGNORED;
    }
}

// Read-only must be tested by the caller, as this method edits without asking.
HRESULT TextServices::Char(WORD unit)
{
    if (unit == '\b') {
        // A selection is deleted as a whole; at the start of the text Backspace does nothing and
        // sends no notice.
        if (cursor_.hasSelection()) cursor_.removeSelectedText();
        else if (cursor_.position() > 0) cursor_.deletePreviousChar();
        else return S_OK;
        Changed(true);
        return S_OK;
    }
    if (unit == '\r' || unit == '\n') {
        // In a single-line control the character is swallowed.
        if (Bits() & TXTBIT_MULTILINE) TypeText(QString(QChar::ParagraphSeparator));
        return S_OK;
    }
    // Other control characters, such as the 0x03 that Ctrl+C produces, are taken without effect.
    if (unit == '\t' || unit >= 0x20) TypeText(QString(QChar(static_cast<char16_t>(unit))));
    return S_OK;
}

void TextServices::TypeText(const QString& text)
{
    if (text.isEmpty()) return;
    if (InsertAt(cursor_, text, InsertionStyle())) Changed(true);
}

// Collects the whole stream before touching the document. A callback error is passed on in
// dwError, but what arrived before it is still inserted.
LRESULT TextServices::StreamIn(WPARAM format, EDITSTREAM* stream)
{
    if (!stream || !stream->pfnCallback) return 0;
    std::string data;
    BYTE chunk[kStreamChunk];
    stream->dwError = 0;
    // Tested between chunks, so the total can pass the limit by less than one chunk.
    while (data.size() < kMaxStreamBytes) {
        LONG got = 0;
        const DWORD error = stream->pfnCallback(stream->dwCookie, chunk, kStreamChunk, &got);
        if (error) {
            stream->dwError = error;
            break;
        }
        if (got <= 0) break;
        // A callback that claims more than it was offered cannot cause a read past the end of the
        // chunk.
        data.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(std::min(got, kStreamChunk)));
    }

    if (format & SFF_SELECTION) {
        // Removed before the length is taken, so the room it frees is open to the new text.
        cursor_.removeSelectedText();
    } else {
        doc_.clear();
        cursor_ = QTextCursor(&doc_);
        cursor_.setBlockFormat(richedit::ToBlockFormat(para_, dpiX_));
        cursor_.setBlockCharFormat(richedit::ToTextFormat(default_, dpiY_));
        scroll_ = QPoint();
    }
    // Also the base for the return value, so it must be read after the old text is gone and before
    // the new text comes in.
    const size_t kept = Length();
    const size_t max = MaxLength();
    const size_t room = kept < max ? max - kept : 0;
    bool read = false;
    // The low two bits choose the format, the flags lie above them. Data that is not RTF leaves
    // the document untouched and goes on to be read as plain text.
    if ((format & 0x3) == SF_RTF) read = richedit::ReadRtf(data, cursor_, default_, para_, dpiY_, room);
    if (!read) {
        QString text;
        if (format & SF_UNICODE) {
            std::u16string wide;
            // Little-endian pairs: bytes 41 00 give U+0041. An odd last byte is dropped. The
            // unsigned casts stop bytes from 0x80 up from spreading their sign into the other
            // half.
            for (size_t i = 0; i + 1 < data.size(); i += 2)
                wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                                     static_cast<unsigned char>(data[i + 1]) << 8));
            text = QString::fromStdU16String(wide);
        } else {
            text = QString::fromStdU16String(text::GbkToUtf16(data));
        }
        InsertAt(cursor_, text, default_);
    }
    // In plain mode RTF gives its text only; its formats are replaced by the default.
    if (!(Bits() & TXTBIT_RICHTEXT)) ApplyToAll(default_);
    // After a full load the caret goes to the start; after an insertion it stays behind the new
    // text.
    if (!(format & SFF_SELECTION)) cursor_.setPosition(0);
    Changed(true);
    const size_t after = Length();
    // Counts characters added to the document, not bytes read.
    return static_cast<LRESULT>(after >= kept ? after - kept : 0);
}

// Has three targets: the default format (with the whole text for SCF_ALL or plain mode), the
// selected runs, or the pending format when nothing is selected. Returns 0 when the record cannot
// be read. It sends no EN_CHANGE, but may ask for a new size.
LRESULT TextServices::SetCharFormat(WPARAM scope, const void* record)
{
    CHARFORMAT2W cf;
    if (!richedit::ReadCharFormat(record, &cf)) return 0;
    const bool rich = (Bits() & TXTBIT_RICHTEXT) != 0;
    // SCF_DEFAULT is 0, so it is compared as a whole where SCF_ALL can be tested as a bit. Plain
    // text has one format, so there any scope leads here.
    if ((scope & SCF_ALL) || !rich || scope == SCF_DEFAULT) {
        richedit::ApplyCharFormat(default_, cf);
        doc_.setDefaultFont(richedit::FontOf(default_, dpiY_));
        if ((scope & SCF_ALL) || !rich) {
            // Each run keeps what the record does not name.
            QTextCursor c(&doc_);
            for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
                for (auto it = b.begin(); !it.atEnd(); ++it) {
                    const QTextFragment f = it.fragment();
                    CharStyle s = StyleOf(f.charFormat());
                    richedit::ApplyCharFormat(s, cf);
                    c.setPosition(f.position());
                    c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
                    c.setCharFormat(richedit::ToTextFormat(s, dpiY_));
                }
                // The paragraph's own character format is changed as well, which is what an empty
                // paragraph goes by.
                CharStyle s = StyleOf(b.charFormat());
                richedit::ApplyCharFormat(s, cf);
                QTextCursor(b).setBlockCharFormat(richedit::ToTextFormat(s, dpiY_));
            }
        }
    } else if (cursor_.hasSelection()) {
        QTextCursor c(&doc_);
        const int from = cursor_.selectionStart(), to = cursor_.selectionEnd();
        for (QTextBlock b = doc_.findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                // Cuts the run to the selected part: a run from 0 to 10 under a selection of 4 to
                // 7 is changed from 4 to 7 only.
                const int s0 = std::max(from, f.position()), s1 = std::min(to, f.position() + f.length());
                if (s0 >= s1) continue;
                CharStyle s = StyleOf(f.charFormat());
                richedit::ApplyCharFormat(s, cf);
                c.setPosition(s0);
                c.setPosition(s1, QTextCursor::KeepAnchor);
                c.setCharFormat(richedit::ToTextFormat(s, dpiY_));
            }
        }
    } else {
        CharStyle s = InsertionStyle();
        richedit::ApplyCharFormat(s, cf);
        pending_ = s;
        pendingValid_ = true;
        // Returns here because the common end below would clear the pending format just set.
        return 1;
    }
    pendingValid_ = false;
    Invalidate();
    RequestResize(false);
    return 1;
}

LRESULT TextServices::GetCharFormat(WPARAM scope, void* record)
{
    if (scope == SCF_DEFAULT) {
        if (!richedit::WriteCharFormat(default_, CFM_ALL | CFM_BACKCOLOR, record)) return 0;
        return static_cast<LRESULT>(CFM_ALL | CFM_BACKCOLOR);
    }
    // The selection's format; the mask names what is the same all through it.
    const int from = cursor_.selectionStart(), to = cursor_.selectionEnd();
    // With no selection this is the answer, so a format just set on the caret is reported back
    // before anything is typed.
    CharStyle first = InsertionStyle();
    DWORD mask = CFM_ALL | CFM_BACKCOLOR;
    if (from < to) {
        bool any = false;
        for (QTextBlock b = doc_.findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                // Runs that only touch an end of the selection are not part of it.
                if (f.position() + f.length() <= from || f.position() >= to) continue;
                const CharStyle s = StyleOf(f.charFormat());
                // The first run is the measure and later ones only take bits away: bold followed
                // by plain clears the bold bit. Comparing with the first is enough, since runs
                // that all equal it equal each other.
                if (!any) first = s, any = true;
                else mask &= ~richedit::DifferingMask(first, s);
            }
        }
    }
    if (!richedit::WriteCharFormat(first, mask, record)) return 0;
    return static_cast<LRESULT>(mask);
}

HRESULT TextServices::TxGetText(BSTR* text)
{
    if (!text) return E_INVALIDARG;
    *text = nullptr;
    // Raw text keeps Qt's paragraph and line separators apart, which its plain text would both
    // turn into "\n".
    const QString raw = doc_.toRawText();
    std::u16string out;
    out.reserve(static_cast<size_t>(raw.size()));
    for (QChar c : raw) {
        if (c == QChar::ParagraphSeparator) out.push_back(u'\r');
        else if (c == QChar::LineSeparator) out.push_back(u'\v');
        else out.push_back(c.unicode());
    }
    // Empty text succeeds with a null string, which COM treats as an empty BSTR.
    if (out.empty()) return S_OK;
    *text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(out.data()), static_cast<UINT>(out.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT TextServices::OnTxSetCursor(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, const RECT* client, INT x, INT y)
{
    RECT area{0, 0, 0, 0};
    if (client) area = *client;
    else host_->TxGetClientRect(&area);
    // PtInRect leaves out the right and bottom edges, so a point on them gets the arrow.
    const bool inText = PtInRect(&area, POINT{x, y}) != 0;
    host_->TxSetCursor(LoadCursor(nullptr, inText ? IDC_IBEAM : IDC_ARROW), inText ? TRUE : FALSE);
    return S_OK;
}

// Uses only the context, the bounds and the update rectangle; the other arguments are ignored.
// View insets are taken off bounds when given, so the text can be drawn elsewhere than in the
// host's client rectangle.
HRESULT TextServices::TxDraw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC dc, HDC, const RECT* bounds, const RECT*,
                             LPRECT update, BOOL (*)(DWORD), DWORD, LONG)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    if (!d) return E_INVALIDARG;
    RECT client{0, 0, 0, 0};
    if (bounds) client = *bounds;
    else host_->TxGetClientRect(&client);
    Draw(*d, client, FormatRect(&client), update);
    return S_OK;
}

// Draws onto the context's surface within the client rectangle: the background when
// opaque, then the text, selection and caret. Qt paints onto an opaque copy of the pixels;
// the pixels it changed go back with alpha 255, as GDI text output writes them, and the
// others keep theirs (a transparent host leaves the back buffer's alpha alone).
void TextServices::Draw(gdi::DeviceContext& d, const RECT& client, const QRect& format, const RECT* update)
{
    gdi::Surface* surface = d.Target();
    if (!surface) return;
    QRegion limit = d.Clip().intersected(d.ToDevice(client));
    if (update) limit = limit.intersected(d.ToDevice(*update));
    if (limit.isEmpty()) return;
    Layout(format);

    // Stays opaque when the host does not set a style.
    TXTBACKSTYLE back = TXTBACK_OPAQUE;
    host_->TxGetBackStyle(&back);
    if (back == TXTBACK_OPAQUE) {
        // Filled on the surface itself and before the copy is taken, so the background is not
        // mistaken for painted text in the comparison at the end.
        const uint32_t pixel = gdi::ColorToPixel(host_->TxGetSysColor(COLOR_WINDOW));
        for (const QRect& r : limit)
            for (int y = r.top(); y <= r.bottom(); ++y) std::fill_n(surface->Line(y) + r.left(), r.width(), pixel);
    }

    const QRect box = limit.boundingRect();
    QImage work(box.size(), QImage::Format_RGB32);
    for (int y = 0; y < box.height(); ++y) {
        const uint32_t* from = surface->Line(box.top() + y) + box.left();
        uint32_t* to = reinterpret_cast<uint32_t*>(work.scanLine(y));
        // Full alpha lets text edges blend with the colours already there.
        for (int x = 0; x < box.width(); ++x) to[x] = from[x] | 0xFF000000u;
    }
    // The state just before painting, against which the last loop finds the touched pixels.
    const QImage before = work.copy();
    {
        // Lives in a block of its own so that painting has ended before the pixels of work are
        // read.
        QPainter p(&work);
        p.setClipRegion(limit.translated(-box.topLeft()));
        // Where document point (0, 0) falls in work: with the text at device (20, 10), the box at
        // (15, 5) and a scroll of (0, 30), it is (5, -25).
        const QPoint origin = d.ToDevice(format.left(), format.top()) - box.topLeft() - scroll_;
        p.translate(origin);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, ColorOf(host_->TxGetSysColor(COLOR_WINDOWTEXT)));
        // The visible box in document coordinates, so the layout can pass over paragraphs outside
        // it.
        context.clip = QRectF(box.translated(-box.topLeft() - origin));
        if (cursor_.hasSelection() && ShowSelection()) {
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = cursor_;
            selection.format.setBackground(ColorOf(host_->TxGetSysColor(COLOR_HIGHLIGHT)));
            selection.format.setForeground(ColorOf(host_->TxGetSysColor(COLOR_HIGHLIGHTTEXT)));
            context.selections.append(selection);
        }
        doc_.documentLayout()->draw(&p, context);
        if (focus_ && active_ && !cursor_.hasSelection()) {
            const CharStyle style = InsertionStyle();
            // Text of automatic colour has no colour of its own, so the caret takes the window
            // text colour, as the text does.
            const COLORREF color =
                (style.effects & CFE_AUTOCOLOR) ? host_->TxGetSysColor(COLOR_WINDOWTEXT) : style.color;
            p.fillRect(CaretRect(), ColorOf(color));
        }
    }
    for (const QRect& r : limit) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uint32_t* was = reinterpret_cast<const uint32_t*>(before.constScanLine(y - box.top())) + (r.left() - box.left());
            const uint32_t* now = reinterpret_cast<const uint32_t*>(work.constScanLine(y - box.top())) + (r.left() - box.left());
            uint32_t* out = surface->Line(y) + r.left();
            // A pixel painted in the very colour it had counts as untouched.
            for (int x = 0; x < r.width(); ++x)
                if (now[x] != was[x]) out[x] = now[x] | 0xFF000000u;
        }
    }
}

}  // namespace

// The result is nulled before the other checks, so a failing call does not leave the caller an old
// pointer. The constructor already calls into host.
HRESULT CreateTextServices(IUnknown* outer, ITextHost* host, IUnknown** services)
{
    if (!services) return E_POINTER;
    *services = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!host) return E_INVALIDARG;
    if (!gdi::FontsAvailable()) return E_FAIL;
    *services = new TextServices(host);
    return S_OK;
}
