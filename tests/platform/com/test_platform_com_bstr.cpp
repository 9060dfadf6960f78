// BSTRs are length-prefixed UTF-16; _bstr_t shares them and gives their text in GBK, the
// system's code page, so GBK text round-trips through the DOM's strings byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/bstr_t.h"
#include "platform/com/comerror.h"

namespace test_platform_com_bstr {

// 镕 is E9 46 and 堃 is 88 D2 in GBK; neither exists in GB2312.
const char kGbk[] = "\xE9\x46\x88\xD2 \xD6\xD0\xCE\xC4 abc";
// The same text as kGbk in UTF-16: its 13 bytes become 9 units, as each Chinese character shrinks
// from two bytes to one unit.
const char16_t kWide[] = u"\x9555\x5803 \x4E2D\x6587 abc";

TEST(Bstr, AllocationKeepsLengthAndEmbeddedNuls)
{
    // The array has no terminator of its own, so the length 3 has to be given; a scan for the end
    // would stop at the nul after 'a'.
    const OLECHAR text[] = {u'a', 0, u'b'};
    BSTR b = SysAllocStringLen(text, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    // Two bytes a unit, the terminator not counted: 3 * 2 = 6.
    EXPECT_EQ(SysStringByteLen(b), 6u);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[3], 0);  // always terminated
    // Takes the address because the new text may be a new allocation; the old value of b must not
    // be used afterwards.
    EXPECT_TRUE(SysReAllocString(&b, u"longer text"));
    EXPECT_EQ(SysStringLen(b), 11u);
    SysFreeString(b);

    // A null BSTR stands for the empty string: its length is 0 and freeing it does nothing.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
    // Without a source the length is still reserved, so the terminator sits at index 4.
    BSTR zeros = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(zeros[0], 0);
    EXPECT_EQ(zeros[4], 0);
    SysFreeString(zeros);
}

TEST(Bstr, GbkTextRoundTrips)
{
    BSTR b = AllocSysString(CString(kGbk));
    ASSERT_NE(b, nullptr);
    // Built with the stored length, so a surplus or missing unit fails the comparison too.
    EXPECT_EQ(std::u16string(b, SysStringLen(b)), std::u16string(kWide));
    EXPECT_EQ(CStringFromBSTR(b).str(), std::string(kGbk));
    SysFreeString(b);
}

TEST(BstrT, ConvertsBetweenGbkAndUtf16)
{
    _bstr_t fromGbk(kGbk);
    // GetBSTR lends the pointer: fromGbk still owns the string, so it is not freed here.
    EXPECT_EQ(std::u16string(fromGbk.GetBSTR(), fromGbk.length()), std::u16string(kWide));
    EXPECT_STREQ(static_cast<const char*>(fromGbk), kGbk);

    _bstr_t fromWide(kWide);
    EXPECT_STREQ(static_cast<const char*>(fromWide), kGbk);
    EXPECT_TRUE(fromGbk == fromWide);
    EXPECT_TRUE(fromWide == kGbk);

    // A character GBK cannot hold comes back as '?', never as a broken byte.
    _bstr_t thai(u"a\x0E01" "b");
    // The literal above is in two pieces because a 'b' straight after the escape would be read as
    // one more hex digit.
    EXPECT_STREQ(static_cast<const char*>(thai), "a?b");

    _bstr_t fromCString{CString(kGbk)};
    EXPECT_TRUE(fromCString == fromGbk);
}

TEST(BstrT, EmptyIsNeverANullText)
{
    _bstr_t empty;
    EXPECT_EQ(empty.GetBSTR(), nullptr);
    EXPECT_STREQ(static_cast<const char*>(empty), "");
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_TRUE(!empty);
    EXPECT_TRUE(empty == _bstr_t(""));
    // The cast chooses the constructor for narrow text, which a bare nullptr would not settle.
    EXPECT_STREQ(static_cast<const char*>(_bstr_t(static_cast<const char*>(nullptr))), "");
}

TEST(BstrT, CopiesShareAndDetachHandsOver)
{
    _bstr_t a("abc");
    _bstr_t b = a;
    EXPECT_EQ(a.GetBSTR(), b.GetBSTR());
    BSTR own = b.Detach();  // shared: the caller gets its own copy
    EXPECT_NE(own, a.GetBSTR());
    EXPECT_EQ(b.GetBSTR(), nullptr);
    EXPECT_EQ(std::u16string(own), u"abc");
    SysFreeString(own);

    BSTR copy = a.copy();
    EXPECT_NE(copy, a.GetBSTR());
    SysFreeString(copy);

    _bstr_t c;
    *c.GetAddress() = SysAllocString(u"out");
    // c owns what was written through its address, so there is no SysFreeString for it.
    EXPECT_STREQ(static_cast<const char*>(c), "out");

    EXPECT_STREQ(static_cast<const char*>(a + _bstr_t("def")), "abcdef");
    a += "!";
    EXPECT_STREQ(static_cast<const char*>(a), "abc!");
    // b has held nothing since Detach; the assignment fills it again.
    EXPECT_STREQ(static_cast<const char*>(b = a), "abc!");
    EXPECT_TRUE(_bstr_t("a") < _bstr_t("b"));
}

TEST(ComError, CarriesCodeMessageAndDescription)
{
    try {
        _com_issue_errorex(E_FAIL, "line 3: bad");
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_FAIL);
        EXPECT_STREQ(e.ErrorMessage(), "Unspecified error");
        EXPECT_STREQ(static_cast<const char*>(e.Description()), "line 3: bad");
    }
    // A code without a known text falls back to its hexadecimal form. The cast is there because
    // the value lies above the range of a signed 32-bit HRESULT.
    _com_error unknown(static_cast<HRESULT>(0x80041234u));
    EXPECT_STREQ(unknown.ErrorMessage(), "Unknown error 0x80041234");
}

}  // namespace test_platform_com_bstr
