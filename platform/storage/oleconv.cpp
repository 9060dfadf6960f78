/*
 * Converts null-terminated names between GBK and UTF-16; a null pointer gives an empty name.
 */
#include "platform/storage/oleconv.h"

#include "platform/text/codepage.h"

CT2COLE::CT2COLE(const char* gbk)
{
    if (gbk) s_ = text::GbkToUtf16(gbk, std::char_traits<char>::length(gbk));
}

COLE2CT::COLE2CT(LPCOLESTR s)
{
    if (s) s_ = CString(text::Utf16ToGbk(s, std::char_traits<char16_t>::length(s)));
}
