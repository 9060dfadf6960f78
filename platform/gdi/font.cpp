/*
 * Turns LOGFONT records into sized Qt fonts and decodes text bytes for them. CreateFont fills a
 * record for CreateFontIndirect, which registers a Font holding just that record; the first QtFont
 * or Metrics call runs Resolve, which sets up both Qt objects, reusing a matching font from a list
 * of recent results. That list belongs to one thread, whereas the fonts to warm sit in a locked
 * list shared by the process.
 */
#include "platform/gdi/font.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include "platform/text/codepage.h"

namespace gdi {

namespace {

// Heights beyond this come only from damaged records; Qt would rasterise glyphs of any size.
const int kMaxPixelSize = 2048;
// The cell height the platform gives a font of height 0.
const int kDefaultCellHeight = 16;

QString FromGbkBytes(const char* s, size_t n)
{
    const std::u16string u = text::GbkToUtf16(s, n);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

// The cap keeps a name that fills the whole field without a zero byte from being read past its
// end.
QString FromGbk(const char* s) { return FromGbkBytes(s, strnlen(s, LF_FACESIZE)); }

// The fonts resolved last on this thread, by their description: a font made again (each
// draw makes its own) finds its size worked out, and Qt's glyph engines for it still there,
// as Qt lets go of engines that no font holds when its cache grows. Never destroyed: Qt's
// own caches may be gone as the thread ends.
struct ResolvedFont {
    LOGFONT log;
    QFont font;
};
constexpr size_t kResolvedKept = 32;

std::deque<ResolvedFont>& Resolved()
{
    // One list per thread needs no lock, but a font resolved on one thread is worked out again on
    // another.
    thread_local auto* resolved = new std::deque<ResolvedFont>;
    return *resolved;
}

}  // namespace

bool FontsAvailable() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

QString FamilyForFace(const char* face, BYTE pitchAndFamily)
{
    if (face && face[0]) return FromGbk(face);
    // The family bits are tried before the pitch: 0x11 (fixed, roman) gives Times New Roman, while
    // 0x41 (fixed, script) falls through to the pitch test and gives Courier New.
    switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return QStringLiteral("Times New Roman");
    case FF_SWISS: return QStringLiteral("Arial");
    case FF_MODERN: return QStringLiteral("Courier New");
    default: break;
    }
    if ((pitchAndFamily & 0x03) == FIXED_PITCH) return QStringLiteral("Courier New");
    return QString::fromUtf16(u"宋体");
}

void PrepareFontMap()
{
#ifdef ZV_FONTS_CONF
    struct stat st;
    // The file is checked first, as otherwise fontconfig would be pointed at a missing one instead
    // of using its own lookup.
    if (!std::getenv("FONTCONFIG_FILE") && stat(ZV_FONTS_CONF, &st) == 0) setenv("FONTCONFIG_FILE", ZV_FONTS_CONF, 0);
#endif
}

namespace {

std::mutex& WarmLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<LOGFONT>& FontsToWarm()
{
    static auto* fonts = new std::vector<LOGFONT>;
    return *fonts;
}

}  // namespace

void AddFontToWarm(const LOGFONT& log)
{
    std::lock_guard<std::mutex> hold(WarmLock());
    std::vector<LOGFONT>& fonts = FontsToWarm();
    for (const LOGFONT& f : fonts)
        if (std::memcmp(&f, &log, sizeof log) == 0) return;
    // Past 16 fonts a new one is dropped silently and simply loads at its first use.
    if (fonts.size() < 16) fonts.push_back(log);
}

// A Chinese character and a Latin letter: a face without the one loads its fallbacks.
const char16_t kWarmSample[] = u"汉A";

void WarmFonts()
{
    if (!FontsAvailable()) return;
    for (const char16_t* face : {u"宋体", u"Arial"}) {
        QFont f(QString::fromUtf16(face));
        f.setPixelSize(kDefaultCellHeight);
        // Measuring the sample makes Qt load the face and its fallbacks; the width itself is not
        // wanted.
        QFontMetrics(f).horizontalAdvance(QString::fromUtf16(kWarmSample));
    }
    std::vector<LOGFONT> fonts;
    {
        // Copying the list keeps the lock short, so slow font loading does not hold up
        // AddFontToWarm.
        std::lock_guard<std::mutex> hold(WarmLock());
        fonts = FontsToWarm();
    }
    for (const LOGFONT& log : fonts) WarmFont(log);
}

void WarmFont(const LOGFONT& log)
{
    // The temporary Font is gone after this statement, but Resolve has left its result in this
    // thread's list, where a later Font with the same record finds it.
    if (FontsAvailable()) Font(log).Metrics().horizontalAdvance(QString::fromUtf16(kWarmSample));
}

Font::Font(const LOGFONT& log) : Object(OBJ_FONT), log_(log) {}

Font::~Font() = default;

int Font::Describe(int size, void* buffer) const
{
    // A null buffer asks for the size needed; one too small gets 0 and no partial record.
    if (!buffer) return sizeof(LOGFONT);
    if (size < static_cast<int>(sizeof(LOGFONT))) return 0;
    std::memcpy(buffer, &log_, sizeof log_);
    return sizeof(LOGFONT);
}

const QFont& Font::QtFont() const
{
    // Resolve sets font_ and metrics_ together, so whichever accessor is called first also
    // prepares the other.
    if (!font_) Resolve();
    return *font_;
}

const QFontMetrics& Font::Metrics() const
{
    if (!metrics_) Resolve();
    return *metrics_;
}

void Font::Resolve() const
{
    std::deque<ResolvedFont>& resolved = Resolved();
    for (auto it = resolved.begin(); it != resolved.end(); ++it) {
        if (std::memcmp(&it->log, &log_, sizeof log_) != 0) continue;
        font_ = std::make_unique<QFont>(it->font);
        metrics_ = std::make_unique<QFontMetrics>(it->font);
        // The match moves to the front, A B C becoming C A B, so the entry dropped at the limit is
        // the one longest unused. The copies are made first because rotating changes what the
        // iterator refers to.
        if (it != resolved.begin()) std::rotate(resolved.begin(), it, it + 1);
        return;
    }
    QFont f(FamilyForFace(log_.lfFaceName, log_.lfPitchAndFamily));
    // Zero or less becomes 400, and the cap keeps to Qt's highest weight.
    const LONG weight = log_.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(log_.lfWeight, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(log_.lfItalic != 0);
    f.setUnderline(log_.lfUnderline != 0);
    f.setStrikeOut(log_.lfStrikeOut != 0);
    // Text output on the platform places glyphs by their advances alone.
    f.setKerning(false);
    if (log_.lfQuality == NONANTIALIASED_QUALITY) f.setStyleStrategy(QFont::NoAntialias);

    // Negative heights give the character (em) height, positive ones the cell height
    // (ascent + descent), which is found from the face's proportions.
    int pixels;
    if (log_.lfHeight < 0) {
        // Negating INT32_MIN would overflow.
        pixels = log_.lfHeight == INT32_MIN ? kMaxPixelSize : -log_.lfHeight;
    } else {
        const int cell = log_.lfHeight == 0 ? kDefaultCellHeight : log_.lfHeight;
        // The cell size is first tried as a character size to learn the face's proportions. If 16
        // measures 20, then 16 * 16 / 20 = 12.8 rounds to 13; should 13 still measure 17, the loop
        // below steps down to 12 and measures again.
        f.setPixelSize(std::min(cell, kMaxPixelSize));
        const int measured = QFontMetrics(f).height();
        pixels = measured > 0 ? static_cast<int>(std::lround(static_cast<double>(cell) * cell / measured)) : cell;
        // Never let rounding give a cell taller than asked.
        while (pixels > 1) {
            QFont probe(f);
            probe.setPixelSize(std::min(pixels, kMaxPixelSize));
            if (QFontMetrics(probe).height() <= cell) break;
            --pixels;
        }
    }
    // The upper limit matters for large negative heights too, which were not capped above.
    f.setPixelSize(std::clamp(pixels, 1, kMaxPixelSize));

    if (log_.lfWidth > 0) {
        // Measured only now, since the average width depends on the final pixel size. Stretch is a
        // percentage: lfWidth 12 against a natural 8 gives 150.
        const int natural = QFontMetrics(f).averageCharWidth();
        if (natural > 0) {
            const long stretch = std::lround(100.0 * log_.lfWidth / natural);
            f.setStretch(static_cast<int>(std::clamp(stretch, 1L, 4000L)));
        }
    }
    font_ = std::make_unique<QFont>(f);
    metrics_ = std::make_unique<QFontMetrics>(f);
    resolved.push_front(ResolvedFont{log_, f});
    if (resolved.size() > kResolvedKept) resolved.pop_back();
}

bool Font::IsSymbol() const
{
    if (log_.lfCharSet == SYMBOL_CHARSET) return true;
    // The whole name has to match, in either case: "symbol" does, a longer name that begins with
    // it does not.
    return strncasecmp(log_.lfFaceName, "Symbol", LF_FACESIZE) == 0;
}

QString Font::Decode(const char* s, size_t n) const
{
    if (!IsSymbol()) return FromGbkBytes(s, n);
    // The symbol encoding's letters and the few signs it puts on ASCII codes; other bytes
    // keep their Latin-1 meaning.
    static const char16_t upper[26] = {u'Α', u'Β', u'Χ', u'Δ', u'Ε', u'Φ', u'Γ', u'Η', u'Ι', u'ϑ', u'Κ', u'Λ', u'Μ',
                                       u'Ν', u'Ο', u'Π', u'Θ', u'Ρ', u'Σ', u'Τ', u'Υ', u'ς', u'Ω', u'Ξ', u'Ψ', u'Ζ'};
    static const char16_t lower[26] = {u'α', u'β', u'χ', u'δ', u'ε', u'φ', u'γ', u'η', u'ι', u'ϕ', u'κ', u'λ', u'μ',
                                       u'ν', u'ο', u'π', u'θ', u'ρ', u'σ', u'τ', u'υ', u'ϖ', u'ω', u'ξ', u'ψ', u'ζ'};
    QString out;
    out.reserve(static_cast<qsizetype>(n));
    // Here each byte gives exactly one character, unlike GBK, where two bytes can form one. For
    // 'p' the index is 15, which is π.
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char16_t u = c;
        if (c >= 'A' && c <= 'Z') u = upper[c - 'A'];
        else if (c >= 'a' && c <= 'z') u = lower[c - 'a'];
        else if (c == '"') u = u'∀';
        else if (c == '$') u = u'∃';
        else if (c == '\'') u = u'∋';
        else if (c == '*') u = u'∗';
        else if (c == '-') u = u'−';
        else if (c == '@') u = u'≅';
        else if (c == '\\') u = u'∴';
        else if (c == '^') u = u'⊥';
        else if (c == '~') u = u'∼';
        else if (c == 0xB0) u = u'°';
        else if (c == 0xB1) u = u'±';
        else if (c == 0xB4) u = u'×';
        else if (c == 0xB8) u = u'÷';
        else if (c == 0xA5) u = u'∞';
        else if (c == 0xD6) u = u'√';
        else if (c == 0xB7) u = u'•';
        out.append(QChar(u));
    }
    return out;
}

HFONT StockFont(int index)
{
    static const HFONT fonts[] = {
        // SYSTEM_FONT, DEFAULT_GUI_FONT, DEVICE_DEFAULT_FONT, ANSI_VAR_FONT: the Song face the
        // Chinese desktop uses; the fixed fonts: its fixed-pitch cut.
        CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, VARIABLE_PITCH, "宋体"),
        CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "新宋体"),
    };
    // Has to follow fonts, whose handles it looks up. The stock mark makes DeleteObject report
    // success without freeing them.
    static const bool marked = [] {
        for (HFONT f : fonts) LookupAs<Font>(f, OBJ_FONT)->MarkStock();
        return true;
    }();
    (void)marked;
    switch (index) {
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
    case DEVICE_DEFAULT_FONT:
    case ANSI_VAR_FONT:
        return fonts[0];
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        return fonts[1];
    default:
        return nullptr;
    }
}

}  // namespace gdi

HFONT CreateFontIndirect(const LOGFONT* log)
{
    if (!log) return nullptr;
    // A copy lets the last byte be forced to zero, so a longer name is cut to 31 bytes and later
    // readers find a terminator.
    LOGFONT copy = *log;
    copy.lfFaceName[LF_FACESIZE - 1] = '\0';
    return static_cast<HFONT>(gdi::Register(new gdi::Font(copy)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCSTR face)
{
    // Zeroed so that unused face bytes are equal between fonts: Resolve compares whole records and
    // would otherwise miss a match. With a null face the name stays empty and the pitch and family
    // bits choose.
    LOGFONT log{};
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfEscapement = escapement;
    log.lfOrientation = orientation;
    log.lfWeight = weight;
    log.lfItalic = static_cast<BYTE>(italic);
    log.lfUnderline = static_cast<BYTE>(underline);
    log.lfStrikeOut = static_cast<BYTE>(strikeOut);
    log.lfCharSet = static_cast<BYTE>(charSet);
    log.lfOutPrecision = static_cast<BYTE>(outPrecision);
    log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    log.lfQuality = static_cast<BYTE>(quality);
    log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face) std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&log);
}
