/*
 * Moves face names between a CString and the fixed field of the font structures, for the Face
 * exchange.
 */
#include "docmodel/XMLSerializers.h"

#include <cstring>

#include "platform/text/codepage.h"

namespace xmlrecords {

void CopyFaceName(char (&field)[LF_FACESIZE], const CString& face)
{
    const std::string& s = face.str();
    size_t n = 0;
    while (n < s.size()) {
        size_t len = text::CharLength(s.data(), n, s.size());
        // Stops before a character that would not fit whole, which leaves a zero byte at the end.
        if (n + len > LF_FACESIZE - 1) break;
        n += len;
    }
    std::memset(field, 0, LF_FACESIZE);
    std::memcpy(field, s.data(), n);
}

CString FaceText(const char (&field)[LF_FACESIZE])
{
    size_t n = 0;
    while (n < LF_FACESIZE && field[n]) ++n;
    return CString(field, static_cast<int>(n));
}

}  // namespace xmlrecords
