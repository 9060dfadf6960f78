/*
 * Keeps a BSTR in a shared Data block, so copies of the object share one string and the last
 * holder frees it. Constructors put their text in a new block, and joining builds a new string
 * instead of changing a shared one. A missing block and a block with a null BSTR both read as
 * empty, and failed allocations of a BSTR are thrown as _com_error.
 */
#include "platform/com/bstr_t.h"

#include <algorithm>

#include "platform/com/comerror.h"
#include "platform/com/variant_t.h"
#include "platform/text/codepage.h"

namespace {

BSTR CopyOrThrow(const OLECHAR* s, UINT len)
{
    BSTR b = SysAllocStringLen(s, len);
    if (!b) _com_issue_error(E_OUTOFMEMORY);
    return b;
}

}  // namespace

_bstr_t::_bstr_t(const char* gbk)
{
    if (!gbk) return;
    BSTR b = AllocSysString(gbk, std::char_traits<char>::length(gbk));
    if (!b) _com_issue_error(E_OUTOFMEMORY);
    data_ = std::make_shared<Data>(b);
}

_bstr_t::_bstr_t(const CString& gbk)
{
    BSTR b = AllocSysString(gbk);
    if (!b) _com_issue_error(E_OUTOFMEMORY);
    data_ = std::make_shared<Data>(b);
}

_bstr_t::_bstr_t(const OLECHAR* s)
{
    if (!s) return;
    BSTR b = SysAllocString(s);
    if (!b) _com_issue_error(E_OUTOFMEMORY);
    data_ = std::make_shared<Data>(b);
}

_bstr_t::_bstr_t(BSTR s, bool copy)
{
    if (copy) {
        if (s) data_ = std::make_shared<Data>(CopyOrThrow(s, SysStringLen(s)));
    } else if (s) {
        data_ = std::make_shared<Data>(s);
    }
}

_bstr_t::_bstr_t(const _variant_t& v)
{
    if (v.vt == VT_BSTR) {
        // Copying by the stored length keeps embedded NULs, and v goes on owning its own string.
        if (v.bstrVal) data_ = std::make_shared<Data>(CopyOrThrow(v.bstrVal, SysStringLen(v.bstrVal)));
        return;
    }
    _variant_t text;
    HRESULT hr = VariantChangeType(&text, &v, 0, VT_BSTR);
    if (FAILED(hr)) _com_issue_error(hr);
    // Detach takes the converted string out of text, whose destructor would otherwise free it a
    // second time.
    Attach(text.Detach().bstrVal);
}

_bstr_t& _bstr_t::operator=(const char* gbk) { return *this = _bstr_t(gbk); }
_bstr_t& _bstr_t::operator=(const OLECHAR* s) { return *this = _bstr_t(s); }
_bstr_t& _bstr_t::operator=(const _variant_t& v) { return *this = _bstr_t(v); }

_bstr_t& _bstr_t::operator+=(const _bstr_t& s)
{
    *this = *this + s;
    return *this;
}

_bstr_t _bstr_t::operator+(const _bstr_t& s) const
{
    UINT a = length(), b = s.length();
    // When one side is empty the result shares the other's block and nothing is allocated.
    if (b == 0) return *this;
    if (a == 0) return s;
    // Null asks for zeroed, terminated room. For "ab" and "cde" it holds 5 characters, and the
    // second copy starts at index 2.
    BSTR joined = CopyOrThrow(nullptr, a + b);
    std::copy(GetBSTR(), GetBSTR() + a, joined);
    std::copy(s.GetBSTR(), s.GetBSTR() + b, joined + a);
    return _bstr_t(joined, false);
}

_bstr_t::operator const char*() const
{
    if (!data_) return "";
    // Converted once per block and then reused, so writes through the BSTR have to come before the
    // first call.
    if (!data_->gbk) data_->gbk = std::make_unique<std::string>(text::Utf16ToGbk(data_->wide, length()));
    return data_->gbk->c_str();
}

bool _bstr_t::operator==(const _bstr_t& s) const
{
    UINT n = length();
    // Comparing lengths first keeps std::equal inside both strings.
    return n == s.length() && std::equal(GetBSTR(), GetBSTR() + n, s.GetBSTR());
}

bool _bstr_t::operator<(const _bstr_t& s) const
{
    const OLECHAR* a = GetBSTR();
    const OLECHAR* b = s.GetBSTR();
    return std::lexicographical_compare(a, a + length(), b, b + s.length());
}

BSTR* _bstr_t::GetAddress()
{
    // A new block leaves other holders their old string, and frees whatever the callee stores in
    // it.
    data_ = std::make_shared<Data>(nullptr);
    return &data_->wide;
}

BSTR _bstr_t::copy(bool copy) const
{
    if (!copy) return GetBSTR();
    BSTR b = GetBSTR();
    return b ? CopyOrThrow(b, SysStringLen(b)) : nullptr;
}

void _bstr_t::Attach(BSTR s) { data_ = s ? std::make_shared<Data>(s) : nullptr; }

BSTR _bstr_t::Detach()
{
    if (!data_) return nullptr;
    // A sole holder gives its BSTR away; with other holders a copy is made, since they still use
    // the original.
    BSTR b = data_.use_count() == 1 ? data_->wide : copy(true);
    // Cleared so that the block's destructor does not free the string just handed out.
    if (data_.use_count() == 1) data_->wide = nullptr;
    data_.reset();
    return b;
}
