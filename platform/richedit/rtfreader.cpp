/*
 * Parses RTF in one forward pass and inserts its text, with formats, at a Qt cursor. Run tells
 * braces, control words and plain bytes apart; a stack of groups holds the style, code page and
 * destination in force. Bytes of text gather in bytes_, are decoded into run_, and reach the
 * document when the style changes or a paragraph ends. Both buffers lag behind the input, so
 * pending bytes must be flushed before a word or brace changes the group they belong to. Font and
 * colour tables are collected on the way and looked up by later words.
 */
#include "platform/richedit/rtfreader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

#include "platform/richedit/codepages.h"

namespace richedit {
namespace {

// Decides what Byte does with a group's content. kObject drops an embedded object's own content
// but lets a result group inside it become text again.
enum class Dest { kText, kSkip, kFontTable, kColorTable, kObject };

// The state that braces scope: '{' copies it and '}' discards the copy, so a change made inside a
// group ends with it.
struct Group {
    CharStyle style;
    ParaStyle para;
    int codePage = 1252;
    int uc = 1;
    Dest dest = Dest::kText;
};

struct FontEntry {
    // Kept undecoded until SelectFont, when the font's character set and code page are known.
    std::string name;  // bytes, in the font's own code page
    int charset = 1;
    int codePage = 0;  // given by the font itself; 0 for the one of its character set
    BYTE pitchAndFamily = 0;
};

// Destinations whose content is not text.
const char* const kSkipped[] = {
    "annotation", "atnid", "author", "bkmkend", "bkmkstart", "colorschememapping", "comment", "company",
    "creatim", "datastore", "doccomm", "falt", "filetbl", "fldinst", "footer", "footerf", "footerl", "footerr",
    "footnote", "generator", "header", "headerf", "headerl", "headerr", "info", "keywords", "latentstyles",
    "listoverridetable", "listtable", "mmathPr", "nonshppict", "objclass", "objdata", "operator", "panose",
    "pict", "pntext", "pntxta", "pntxtb", "printim", "private", "revtbl", "revtim", "rsidtbl", "shpinst",
    "sn", "sp", "sv", "stylesheet", "subject", "template", "themedata", "title", "xmlnstbl", "wgrffmtfilter",
    "userprops",
};

// Exact, case-sensitive match. Word asks this only for the first word of a group.
bool IsSkipped(const std::string& word)
{
    for (const char* s : kSkipped)
        if (word == s) return true;
    return false;
}

// Bounds the memory a font table can take; numbers already in the table can still be redefined
// past it.
constexpr size_t kMaxFonts = 4096;

// Twips from an RTF count, kept to what formats can hold.
LONG Twips(long long n) { return static_cast<LONG>(std::clamp<long long>(n, -31680, 31680)); }

// Holds references to the data and the cursor, so both must outlive it.
class Reader {
public:
    Reader(const std::string& data, QTextCursor& cursor, const CharStyle& base, const ParaStyle& basePara, int dpi,
           size_t maxChars)
        : data_(data), cursor_(cursor), base_(base), basePara_(basePara), dpi_(dpi), maxChars_(maxChars)
    {
        // This bottom group stands for the caller's formatting. Close never pops it, so Top()
        // always has something to return.
        Group g;
        g.style = base;
        g.para = basePara;
        // Bytes that no code page or font of the document claims are in the character set
        // of the text they become (GB2312 for the hosts' default font).
        g.codePage = CodePageOfCharset(base.charset, defaultCodePage_);
        stack_.push_back(g);
        runStyle_ = base;
    }

    void Run()
    {
        while (pos_ < data_.size()) {
            const unsigned char c = static_cast<unsigned char>(data_[pos_]);
            if (c == '{') {
                ++pos_;
                Open();
            } else if (c == '}') {
                ++pos_;
                Close();
            } else if (c == '\\') {
                ++pos_;
                Control();
            } else if (c == '\r' || c == '\n') {
                // Raw line ends only wrap the source; paragraph breaks come from control words.
                ++pos_;
            } else {
                ++pos_;
                if (c == '\t') {
                    Word("tab", false, 0);
                } else {
                    Byte(c);
                    // A double-byte character's trail byte may be '{', '}' or '\\': it is text.
                    if (pos_ < data_.size() && InText() && IsLeadByte(Top().codePage, c))
                        Byte(static_cast<unsigned char>(data_[pos_++]));
                }
            }
        }
        // Bytes first: decoding them adds to the run that the next call inserts.
        FlushBytes();
        FlushRun();
        cursor_.setBlockFormat(ToBlockFormat(Top().para, dpi_));
    }

private:
    Group& Top() { return stack_.back(); }
    bool InText() { return overflow_ == 0 && Top().dest == Dest::kText; }

    void Open()
    {
        // Bytes read so far belong to the outer group and must be decoded under it.
        FlushBytes();
        skip_ = 0;
        groupStart_ = true;
        if (overflow_ > 0 || static_cast<int>(stack_.size()) >= kRtfMaxDepth) {
            // Groups past the depth limit are only counted, so that their closing braces still
            // match; their text is dropped.
            ++overflow_;
            return;
        }
        Group g = Top();
        // Groups inside an object are skipped unless the word "result" turns them back to text.
        if (g.dest == Dest::kObject) g.dest = Dest::kSkip;
        stack_.push_back(g);
    }

    void Close()
    {
        // Must come before the pop: the bytes take the style of the group that is ending.
        FlushBytes();
        skip_ = 0;
        star_ = groupStart_ = false;
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (Top().dest == Dest::kFontTable) EndFont();
        // "{\rtf1 a}" takes the stack from 1 to 2 and back to 1, which stops Run; anything after
        // that brace isn't read.
        if (stack_.size() > 1) stack_.pop_back();
        if (stack_.size() <= 1) pos_ = data_.size();  // the document's own group has ended
    }

    // Entered with pos_ just past the backslash. Letters make a control word with an optional
    // number; any other character is a symbol of its own.
    void Control()
    {
        if (pos_ >= data_.size()) return;
        const unsigned char c = static_cast<unsigned char>(data_[pos_]);
        if (std::isalpha(c)) {
            std::string word;
            while (pos_ < data_.size() && std::isalpha(static_cast<unsigned char>(data_[pos_]))) {
                // Letters past 32 are dropped but still consumed, so the tail of a long word
                // doesn't turn into text.
                if (word.size() < 32) word.push_back(data_[pos_]);
                ++pos_;
            }
            bool hasNumber = false;
            bool negative = false;
            long long n = 0;
            if (pos_ < data_.size() && data_[pos_] == '-') {
                negative = true;
                ++pos_;
            }
            while (pos_ < data_.size() && std::isdigit(static_cast<unsigned char>(data_[pos_]))) {
                hasNumber = true;
                // Growth stops at twelve digits, so n can't overflow; further digits are consumed
                // and ignored. The clamp below then brings it into 32-bit range.
                if (n < 100000000000LL) n = n * 10 + (data_[pos_] - '0');
                ++pos_;
            }
            n = std::clamp<long long>(negative ? -n : n, -2147483647LL, 2147483647LL);
            // One space belongs to the control word as its delimiter; a second one is text.
            if (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
            if (word == "bin") {
                // Binary data, braces and backslashes included, is never read as RTF.
                FlushBytes();
                star_ = groupStart_ = false;
                // Limited to the bytes left, so an overlong count ends at the end of the data.
                if (hasNumber && n > 0) pos_ += std::min<size_t>(static_cast<size_t>(n), data_.size() - pos_);
                return;
            }
            Word(word, hasNumber, n);
            return;
        }
        ++pos_;
        // Hex escapes don't flush, since a double-byte character may be spelled as two of them:
        // \'d6\'d0 in code page 936 must be decoded together to give U+4E2D.
        if (c != '\'') FlushBytes();
        // '*' leaves the flag up, so the word after it still counts as the first of its group.
        if (c != '*') groupStart_ = false;
        switch (c) {
        case '\'': {
            int value = 0;
            for (int i = 0; i < 2; ++i) {
                if (pos_ >= data_.size() || !std::isxdigit(static_cast<unsigned char>(data_[pos_]))) return;
                const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(data_[pos_++])));
                // \'e9 gives 14 * 16 + 9 = 233. An escape without two hex digits yields no byte.
                value = value * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
            }
            // Goes through Byte, so an escape can also be part of a font name or count as dropped
            // fallback.
            Byte(static_cast<unsigned char>(value));
            return;
        }
        case '*':
            // Only at the start of a group does it mark an optional destination.
            star_ = groupStart_;
            return;
        case '~': Text(u"\u00A0"); return;
        case '_': Text(u"-"); return;
        case '-': return;  // optional hyphen
        case '\r':
        // A backslash before a line end means the same as \par.
        case '\n': Word("par", false, 0); return;
        default:
            if (c == '\\' || c == '{' || c == '}') Byte(c);
            return;
        }
    }

    void Word(const std::string& w, bool hasNumber, long long n)
    {
        // Text before the word is decoded and styled before the word can change anything.
        FlushBytes();
        const bool star = star_;
        const bool atStart = groupStart_;
        // Both marks hold for one word only, hence the copies taken above.
        star_ = groupStart_ = false;
        Group& g = Top();
        // Destinations.
        if (w == "fonttbl") {
            // Inner groups inherit this destination, so each font may sit in braces of its own.
            g.dest = Dest::kFontTable;
            return;
        }
        if (w == "colortbl") {
            g.dest = Dest::kColorTable;
            red_ = green_ = blue_ = 0;
            colorSeen_ = false;
            return;
        }
        if (w == "object") {
            // Inside skipped content an object stays skipped.
            if (g.dest == Dest::kText) g.dest = Dest::kObject;
            return;
        }
        if (w == "result") {
            // Looks at the parent because Open has already marked this group as skipped.
            if (stack_.size() > 1 && stack_[stack_.size() - 2].dest == Dest::kObject) g.dest = Dest::kText;
            return;
        }
        // A destination word opens its group; met later in a group it is an unknown word.
        if ((atStart && IsSkipped(w)) || (star && !Known(w))) {
            // A starred word is skipped unless Known lists it, which drops unknown extensions
            // whole.
            g.dest = Dest::kSkip;
            return;
        }
        if (g.dest == Dest::kFontTable) {
            FontWord(w, hasNumber, n);
            return;
        }
        if (g.dest == Dest::kColorTable) {
            // Any component, even 0, marks the entry as a real colour rather than an automatic
            // one.
            if (w == "red") red_ = static_cast<int>(std::clamp<long long>(n, 0, 255)), colorSeen_ = true;
            else if (w == "green") green_ = static_cast<int>(std::clamp<long long>(n, 0, 255)), colorSeen_ = true;
            else if (w == "blue") blue_ = static_cast<int>(std::clamp<long long>(n, 0, 255)), colorSeen_ = true;
            return;
        }
        if (w == "u") {
            if (InText()) Text(std::u16string(1, static_cast<char16_t>(n < 0 ? n + 65536 : n)));
            skip_ = g.uc;
            return;
        }
        skip_ = 0;
        // A toggle without a number switches on: \b and \b1 set bold, \b0 clears it.
        const bool on = !hasNumber || n != 0;
        CharStyle& s = g.style;
        ParaStyle& p = g.para;
        auto flag = [&](DWORD bit, bool set) { s.effects = set ? (s.effects | bit) : (s.effects & ~bit); };
        if (w == "rtf" || w == "ansi" || w == "pc" || w == "pca" || w == "mac") {
            const int cp = w == "ansi" ? 1252 : w == "pc" ? 437 : w == "pca" ? 850 : w == "mac" ? 10000 : 0;
            if (cp) defaultCodePage_ = cp, g.codePage = cp;
        } else if (w == "ansicpg") {
            // A number out of range keeps the earlier default, which the group then takes.
            if (n > 0 && n < 65536) defaultCodePage_ = static_cast<int>(n);
            g.codePage = defaultCodePage_;
        } else if (w == "deff") {
            // Only remembered; the font is looked up when \plain asks for it, by which time the
            // font table can have been read.
            defaultFont_ = n;
        } else if (w == "uc") {
            g.uc = static_cast<int>(std::clamp<long long>(n, 0, 8));
        } else if (w == "plain") {
            // Back to the caller's style, then to the document's default font if the table has it.
            s = base_;
            SelectFont(defaultFont_);
        } else if (w == "b") {
            flag(CFE_BOLD, on);
        } else if (w == "i") {
            flag(CFE_ITALIC, on);
        } else if (w == "ulnone") {
            flag(CFE_UNDERLINE, false);
        } else if (w.compare(0, 2, "ul") == 0 && w != "ulc") {
            flag(CFE_UNDERLINE, on);
        } else if (w == "strike") {
            flag(CFE_STRIKEOUT, on);
        } else if (w == "super") {
            // The two scripts exclude each other; \super0 clears both.
            flag(CFE_SUBSCRIPT, false), flag(CFE_SUPERSCRIPT, on);
        } else if (w == "sub") {
            flag(CFE_SUPERSCRIPT, false), flag(CFE_SUBSCRIPT, on);
        } else if (w == "nosupersub") {
            flag(CFE_SUBSCRIPT | CFE_SUPERSCRIPT, false);
        } else if (w == "fs") {
            // RTF counts half-points, ten twips each: \fs24 is 12 points, 240 twips. A missing or
            // non-positive size counts as 24, and the limits give 20 to 32760 twips, the range
            // ClampTwips keeps.
            s.twips = static_cast<LONG>(std::clamp<long long>(hasNumber && n > 0 ? n : 24, 2, 3276) * 10);
        } else if (w == "f") {
            SelectFont(n);
        } else if (w == "cf") {
            SetColor(n, &s.color, CFE_AUTOCOLOR);
        } else if (w == "cb" || w == "highlight") {
            SetColor(n, &s.back, CFE_AUTOBACKCOLOR);
        } else if (w == "pard") {
            p = basePara_;
        } else if (w == "ql") {
            p.alignment = PFA_LEFT;
        } else if (w == "qc") {
            p.alignment = PFA_CENTER;
        } else if (w == "qr") {
            p.alignment = PFA_RIGHT;
        } else if (w == "qj") {
            p.alignment = PFA_JUSTIFY;
        } else if (w == "li") {
            p.leftIndent = Twips(n);
        } else if (w == "ri") {
            p.rightIndent = Twips(n);
        } else if (w == "fi") {
            p.firstIndent = Twips(n);
        } else if (w == "sb") {
            p.spaceBefore = Twips(std::max(0LL, n));
        } else if (w == "sa") {
            p.spaceAfter = Twips(std::max(0LL, n));
        } else if (w == "par" || w == "sect" || w == "page" || w == "row") {
            // Paragraph doesn't look at the destination itself, so the check here keeps breaks in
            // skipped groups out of the document.
            if (InText()) Paragraph();
        } else if (w == "line") {
            // A line separator breaks the line without starting a new block.
            Text(u"\u2028");
        } else if (w == "tab" || w == "cell") {
            // With \row ending a paragraph, a table comes out as lines of tab-separated cells.
            Text(u"\t");
        } else if (w == "emdash") {
            Text(u"\u2014");
        } else if (w == "endash") {
            Text(u"\u2013");
        } else if (w == "bullet") {
            Text(u"\u2022");
        } else if (w == "lquote") {
            Text(u"\u2018");
        } else if (w == "rquote") {
            Text(u"\u2019");
        } else if (w == "ldblquote") {
            Text(u"\u201C");
        } else if (w == "rdblquote") {
            Text(u"\u201D");
        } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
            Text(u" ");
        }
    }

    // Control words of a "\*" group that carry text here.
    static bool Known(const std::string& w) { return w == "fldrslt" || w == "result"; }

    void FontWord(const std::string& w, bool hasNumber, long long n)
    {
        if (w == "f") {
            EndFont();
            fontIndex_ = n;
            // A new number is refused once the table is full; its words and name bytes are then
            // ignored.
            inFont_ = fonts_.size() < kMaxFonts || fonts_.count(n);
            if (inFont_) fonts_[n] = FontEntry{};
        } else if (!inFont_) {
            return;
        } else if (w == "fcharset") {
            fonts_[fontIndex_].charset = static_cast<int>(std::clamp<long long>(n, 0, 255));
        } else if (w == "cpg") {
            if (n > 0 && n < 65536) fonts_[fontIndex_].codePage = static_cast<int>(n);
        } else if (w == "fprq") {
            // Pitch fills the low bits and family the high four, so the words may come in either
            // order: \froman with \fprq2 gives 0x12.
            fonts_[fontIndex_].pitchAndFamily = static_cast<BYTE>((fonts_[fontIndex_].pitchAndFamily & 0xF0) | (n & 3));
        } else {
            // The order matters: an entry's index shifted left by four is the LOGFONT family
            // value.
            static const char* const families[] = {"fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor"};
            for (int i = 0; i < 6; ++i)
                if (w == families[i])
                    fonts_[fontIndex_].pitchAndFamily =
                        static_cast<BYTE>((fonts_[fontIndex_].pitchAndFamily & 0x0F) | (i << 4));
        }
    }

    // A font's name ends at ';' or with its group.
    void EndFont() { inFont_ = false; }

    void SelectFont(long long n)
    {
        Group& g = Top();
        auto it = fonts_.find(n);
        if (it == fonts_.end()) {
            // An unknown font leaves the style's face alone and only returns the code page to the
            // default.
            g.codePage = defaultCodePage_;
            return;
        }
        const FontEntry& f = it->second;
        g.style.charset = static_cast<BYTE>(f.charset);
        g.style.pitchAndFamily = f.pitchAndFamily;
        // A code page the font states itself wins over the one of its character set.
        const int cp = f.codePage ? f.codePage : CodePageOfCharset(f.charset, defaultCodePage_);
        // Code page 42 applies to the font's text only; the name is decoded as 1252.
        std::u16string face = DecodeCodePage(cp == 42 ? 1252 : cp, f.name);
        // Leaves room for the terminator in the fixed-size name of a format record.
        if (face.size() >= LF_FACESIZE) face.resize(LF_FACESIZE - 1);
        g.style.face = face;
        g.codePage = cp;
    }

    void SetColor(long long n, COLORREF* target, DWORD autoBit)
    {
        CharStyle& s = Top().style;
        // Index 0, an index outside the table and an empty entry all mean automatic. After
        // "\colortbl;\red255\green0\blue0;" \cf0 is automatic and \cf1 is red.
        if (n <= 0 || n >= static_cast<long long>(colors_.size()) || colors_[n].first) {
            s.effects |= autoBit;
            return;
        }
        s.effects &= ~autoBit;
        *target = colors_[n].second;
    }

    // Sends one content byte where its group's destination wants it: a font name, a colour entry
    // or the pending text.
    void Byte(unsigned char c)
    {
        groupStart_ = false;
        Group& g = Top();
        if (overflow_ > 0) return;
        if (g.dest == Dest::kFontTable) {
            if (c == ';') EndFont();
            else if (inFont_ && fonts_[fontIndex_].name.size() < 256) fonts_[fontIndex_].name.push_back(static_cast<char>(c));
            return;
        }
        if (g.dest == Dest::kColorTable) {
            if (c == ';' && colors_.size() < 4096) {
                // An entry is complete at its ';'. One with no component before it is stored as
                // automatic, which keeps later indexes in step.
                colors_.emplace_back(!colorSeen_, RGB(red_, green_, blue_));
                red_ = green_ = blue_ = 0;
                colorSeen_ = false;
            }
            return;
        }
        if (g.dest != Dest::kText) return;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        // Keeps bytes_ in a single code page, as it is decoded in one go.
        if (!bytes_.empty() && bytesCodePage_ != g.codePage) FlushBytes();
        bytesCodePage_ = g.codePage;
        bytes_.push_back(static_cast<char>(c));
    }

    void FlushBytes()
    {
        if (bytes_.empty()) return;
        const std::u16string text = DecodeCodePage(bytesCodePage_, bytes_);
        bytes_.clear();
        Text(text);
    }

    // Adds decoded text to the current run, first inserting that run if its style differs from the
    // group's.
    void Text(const std::u16string& text)
    {
        if (!InText() || text.empty()) return;
        if (Top().style != runStyle_) FlushRun();
        runStyle_ = Top().style;
        for (char16_t u : text) {
            // The limit counts UTF-16 units over the whole read; the excess is dropped without an
            // error.
            if (count_ >= maxChars_) return;
            run_.push_back(u);
            ++count_;
        }
    }

    void FlushRun()
    {
        if (run_.empty()) return;
        // Uses the style the run was gathered under, as the group on top may have changed since.
        cursor_.insertText(QString::fromStdU16String(run_), ToTextFormat(runStyle_, dpi_));
        run_.clear();
    }

    void Paragraph()
    {
        // The text must be in the document before the break, or it would land in the next
        // paragraph.
        FlushRun();
        if (count_ >= maxChars_) return;
        // A break counts as one character toward the limit.
        ++count_;
        // Paragraph properties in force at the break apply to the paragraph that ends; the new one
        // starts with the same until \pard or another word changes them.
        cursor_.setBlockFormat(ToBlockFormat(Top().para, dpi_));
        cursor_.insertBlock(ToBlockFormat(Top().para, dpi_), ToTextFormat(Top().style, dpi_));
    }

    const std::string& data_;
    QTextCursor& cursor_;
    const CharStyle base_;
    const ParaStyle basePara_;
    const int dpi_;
    const size_t maxChars_;
    size_t pos_ = 0;
    std::vector<Group> stack_;
    int overflow_ = 0;  // groups open beyond the depth limit
    // Set by \* and used up by the next control word.
    bool star_ = false;
    bool groupStart_ = false;  // nothing read yet since the last '{'
    int skip_ = 0;  // characters still to drop after \u
    int defaultCodePage_ = 1252;
    long long defaultFont_ = 0;
    std::map<long long, FontEntry> fonts_;
    // Meaningful only while inFont_ is set.
    long long fontIndex_ = 0;
    bool inFont_ = false;
    std::vector<std::pair<bool, COLORREF>> colors_;  // (automatic, colour)
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSeen_ = false;
    std::string bytes_;
    int bytesCodePage_ = 1252;
    std::u16string run_;
    CharStyle runStyle_;
    size_t count_ = 0;
};

}  // namespace

// Leading white space is allowed. Data that is empty or shorter than the signature compares
// unequal and gives false.
bool LooksLikeRtf(const std::string& data)
{
    size_t i = 0;
    while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i]))) ++i;
    return data.compare(i, 5, "{\\rtf") == 0;
}

// Returns false, with the document untouched, only when the signature is absent. Damaged or
// cut-off RTF still returns true, with whatever text could be read.
bool ReadRtf(const std::string& data, QTextCursor& cursor, const CharStyle& base, const ParaStyle& basePara, int dpi,
             size_t maxChars)
{
    if (!LooksLikeRtf(data)) return false;
    Reader reader(data, cursor, base, basePara, dpi, maxChars);
    reader.Run();
    return true;
}

}  // namespace richedit
