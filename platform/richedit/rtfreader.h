// The RTF reader: the part of the format works use (character and paragraph formatting,
// font and colour tables, code-page text, Unicode escapes) read into a text document.
// Pictures, objects' data and other destinations are skipped; an object shows its result.
#pragma once

#include <cstddef>
#include <string>

#include <QTextCursor>

#include "platform/richedit/formats.h"

namespace richedit {

// Reads data at the cursor, whose document is laid out at dpi pixels per inch. Text outside
// any formatting takes base and basePara; at most maxChars characters are read. Groups
// nest at most kRtfMaxDepth deep; deeper ones are skipped. False (and nothing read) when
// data is not RTF; a damaged document reads as far as it goes.
constexpr int kRtfMaxDepth = 128;
bool ReadRtf(const std::string& data, QTextCursor& cursor, const CharStyle& base, const ParaStyle& basePara, int dpi,
             size_t maxChars);

// True when data starts (after white space) with "{\rtf".
bool LooksLikeRtf(const std::string& data);

}  // namespace richedit
