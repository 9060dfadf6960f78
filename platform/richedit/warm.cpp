/*
 * Turns a text into a list of faces, each a font with the distinct characters it has to show, then
 * takes their glyphs one at a time through QRawFont. The constructor only takes the text, default
 * formats and resolution; reading and rendering wait for Run. All progress sits in State, so a Run
 * that stops early goes on from the same face and glyph at the next call.
 */
#include "platform/richedit/warm.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <QRawFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/gdi/dc.h"
#include "platform/richedit/formats.h"
#include "platform/richedit/rtfreader.h"
#include "platform/text/codepage.h"

namespace richedit {

struct TextWarmer::State {
    struct Face {
        QFont font;
        std::set<char32_t> seen;
        QString chars;
        bool made = false;
        QRawFont raw;
        QList<quint32> glyphs;
        qsizetype next = 0;
    };

    std::string data;
    bool rtf = false;
    CharStyle base;
    ParaStyle para;
    // Both resolutions stay at 96 when the host gives no DC to ask.
    int dpiX = 96;
    int dpiY = 96;
    bool read = false;
    std::vector<Face> faces;
    // Index of the face being worked on; once it equals faces.size() nothing is left to do.
    size_t face = 0;
    size_t glyphs = 0;

    void Add(std::map<QString, size_t>& index, const QFont& font, const QString& text)
    {
        // A font met before keeps its entry, so its later runs add to the same face; a new one
        // gets the index that the push_back below fills.
        auto [at, fresh] = index.emplace(font.key(), faces.size());
        if (fresh) faces.push_back(Face{font, {}, {}, false, {}, {}, 0});
        // Taken after the push_back, which may move the elements and leave an earlier reference
        // dangling.
        Face& f = faces[at->second];
        // Whole code points, so a surrogate pair counts as one character. Controls, spaces and
        // repeats are left out: "a b a" adds "ab".
        for (const char32_t c : text.toUcs4())
            if (c > 0x20 && f.seen.insert(c).second) f.chars.append(QString::fromUcs4(&c, 1));
    }

    // The runs of the text as the services would read them, and the characters of each font.
    void Read()
    {
        std::map<QString, size_t> index;
        if (rtf) {
            QTextDocument doc;
            doc.setUndoRedoEnabled(false);
            QTextCursor cursor(&doc);
            cursor.setBlockFormat(ToBlockFormat(para, dpiX));
            cursor.setBlockCharFormat(ToTextFormat(base, dpiY));
            if (ReadRtf(data, cursor, base, para, dpiY, kMaxBytes)) {
                for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
                    for (auto it = block.begin(); !it.atEnd(); ++it)
                        Add(index, it.fragment().charFormat().font(), it.fragment().text());
                rtf = true;
            } else {
                rtf = false;
            }
        }
        // Also reached when ReadRtf failed: the same bytes are then read as plain text in the base
        // font.
        if (!rtf) Add(index, FontOf(base, dpiY), QString::fromStdU16String(text::GbkToUtf16(data)));
        data.clear();
        data.shrink_to_fit();
    }
};

TextWarmer::TextWarmer(std::string data, bool rtf, ITextHost* host) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.rtf = rtf;
    if (data.size() <= kMaxBytes) s.data = std::move(data);
    else s.read = true;  // too long: nothing to do
    // With read set and no faces, the first Run returns true at once.
    if (!host) {
        s.read = true;
        return;
    }
    const CHARFORMAT2W* cf = nullptr;
    if (SUCCEEDED(host->TxGetCharFormat(&cf)) && cf) ApplyCharFormat(s.base, *cf);
    const PARAFORMAT2* pf = nullptr;
    if (SUCCEEDED(host->TxGetParaFormat(&pf)) && pf) ApplyParaFormat(s.para, *pf);
    if (HDC dc = host->TxGetDC()) {
        s.dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
        s.dpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
        host->TxReleaseDC(dc);
    }
}

TextWarmer::~TextWarmer() = default;

size_t TextWarmer::Glyphs() const { return state_->glyphs; }

bool TextWarmer::Run(const std::function<bool()>& stop)
{
    State& s = *state_;
    if (!s.read) {
        s.read = true;
        s.Read();
        if (stop()) return s.face >= s.faces.size();
    }
    while (s.face < s.faces.size()) {
        State::Face& f = s.faces[s.face];
        if (!f.made) {
            // Making the font's engine (finding and opening its face) is a step of its own.
            f.made = true;
            f.raw = QRawFont::fromFont(f.font);
            if (f.raw.isValid()) {
                f.glyphs = f.raw.glyphIndexesForString(f.chars);
                // Different characters can share a glyph, and unique drops only neighbours, hence
                // the sort: 7, 3, 7 becomes 3, 7.
                std::sort(f.glyphs.begin(), f.glyphs.end());
                f.glyphs.erase(std::unique(f.glyphs.begin(), f.glyphs.end()), f.glyphs.end());
            }
            f.chars.clear();
            f.seen.clear();
            if (stop()) return false;
        }
        while (f.next < f.glyphs.size()) {
            // Moves on before the work, so a stop below never repeats a glyph.
            const quint32 glyph = f.glyphs[f.next++];
            if (glyph == 0) continue;  // drawn by a fallback face
            // The advance as laying the line out asks for it, then the picture as the first
            // drawing of it renders it.
            f.raw.advancesForGlyphIndexes(QList<quint32>{glyph});
            f.raw.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
            ++s.glyphs;
            // A stop after the very last glyph still gives false; the next call steps past the
            // face and returns true.
            if (stop()) return false;
        }
        ++s.face;
    }
    return true;
}

}  // namespace richedit
