// Character and paragraph formats: the rich-edit records (CHARFORMAT2 in its ANSI and wide
// forms, PARAFORMAT2), the services' own styles, and those styles as document formats.
#pragma once

#include <string>

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include "platform/richedit/richedit.h"

namespace richedit {

// One run's character attributes as the records describe them.
struct CharStyle {
    DWORD effects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;  // CFE_* bits
    LONG twips = 200;                                   // character height
    LONG offset = 0;                                    // baseline offset, twips
    COLORREF color = 0;
    COLORREF back = 0;
    BYTE charset = 1;
    BYTE pitchAndFamily = 0;
    std::u16string face;

    bool operator==(const CharStyle& o) const;
    bool operator!=(const CharStyle& o) const { return !(*this == o); }
};

// A paragraph's attributes, twips.
struct ParaStyle {
    WORD alignment = PFA_LEFT;
    LONG leftIndent = 0;
    LONG rightIndent = 0;
    LONG firstIndent = 0;  // first line, relative to the left indent
    LONG spaceBefore = 0;
    LONG spaceAfter = 0;
};

// A CHARFORMAT2 record given as either form (84 bytes ANSI, 116 bytes wide, told by cbSize)
// in the wide form; false for any other size.
bool ReadCharFormat(const void* record, CHARFORMAT2W* out);
// Fills a record of either form (by its cbSize) with style, masked; false for other sizes.
bool WriteCharFormat(const CharStyle& style, DWORD mask, void* record);
// The fields of cf that its mask names, put into style.
void ApplyCharFormat(CharStyle& style, const CHARFORMAT2W& cf);
CHARFORMAT2W ToCharFormat(const CharStyle& style);
// The masks of what differs between two styles (CFM_* bits).
DWORD DifferingMask(const CharStyle& a, const CharStyle& b);

void ApplyParaFormat(ParaStyle& style, const PARAFORMAT2& pf);
void WriteParaFormat(const ParaStyle& style, PARAFORMAT2* pf);

// The style kept in a document format, with the font (through the face map) and colours
// that draw it at dpi pixels per inch; automatic colours are left to the painter.
QTextCharFormat ToTextFormat(const CharStyle& style, int dpi);
CharStyle FromTextFormat(const QTextCharFormat& format);
// True when the format holds a style (text the services put there).
bool HasStyle(const QTextCharFormat& format);
bool HasStyle(const QTextBlockFormat& format);
QTextBlockFormat ToBlockFormat(const ParaStyle& style, int dpi);
ParaStyle FromBlockFormat(const QTextBlockFormat& format);
// The font that shows style at dpi pixels per inch.
QFont FontOf(const CharStyle& style, int dpi);

}  // namespace richedit
