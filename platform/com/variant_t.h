// _variant_t: a VARIANT that cleans up after itself, with typed constructors and
// extractors. Extractors convert with VariantChangeType and throw _com_error on failure
// (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW), as the DOM callers expect.
//
// Integer widths are those of the original platform: int is VT_INT, unsigned int VT_UINT;
// long and unsigned long (64 bits here) are VT_I8 and VT_UI8 so no value is cut. Ask
// for VT_I4 / VT_UI4 explicitly with the (value, vt) constructors.
#pragma once

#include "platform/com/bstr_t.h"
#include "platform/com/comerror.h"
#include "platform/com/variant.h"

template <class I>
class _com_ptr_t;

class _variant_t : public VARIANT {
public:
    _variant_t() { VariantInit(this); }
    _variant_t(const VARIANT& v);
    _variant_t(const _variant_t& v);
    _variant_t(_variant_t&& v) noexcept;
    // vt may be VT_I2 or VT_BOOL (any non-zero value is VARIANT_TRUE).
    _variant_t(short v, VARTYPE vt = VT_I2);
    _variant_t(unsigned short v);
    // vt may be VT_INT, VT_I4 or VT_BOOL.
    _variant_t(int v, VARTYPE vt = VT_INT);
    // vt may be VT_UINT or VT_UI4.
    _variant_t(unsigned int v, VARTYPE vt = VT_UINT);
    _variant_t(long v);
    _variant_t(unsigned long v);
    _variant_t(long long v);
    _variant_t(unsigned long long v);
    _variant_t(char v);
    _variant_t(unsigned char v);
    _variant_t(float v);
    // vt may be VT_R8 or VT_DATE.
    _variant_t(double v, VARTYPE vt = VT_R8);
    _variant_t(bool v);
    // VT_BSTR from GBK text, UTF-16 text or a _bstr_t.
    _variant_t(const char* gbk);
    _variant_t(const CString& gbk);
    _variant_t(const OLECHAR* s);
    _variant_t(const _bstr_t& s);
    // VT_UNKNOWN / VT_DISPATCH; addRef false takes over the caller's reference.
    _variant_t(IUnknown* p, bool addRef = true);
    _variant_t(IDispatch* p, bool addRef = true);
    template <class I>
    _variant_t(const _com_ptr_t<I>& p) : _variant_t(static_cast<IUnknown*>(p.GetInterfacePtr()), true)
    {
    }
    ~_variant_t() { VariantClear(this); }

    _variant_t& operator=(const _variant_t& v);
    _variant_t& operator=(_variant_t&& v) noexcept;
    _variant_t& operator=(const VARIANT& v);

    // Converted copies of the value (VariantChangeType); throw _com_error on failure.
    operator short() const;
    operator unsigned short() const;
    operator int() const;
    operator unsigned int() const;
    operator long() const;
    operator unsigned long() const;
    operator long long() const;
    operator unsigned long long() const;
    operator char() const;
    operator unsigned char() const;
    operator float() const;
    operator double() const;
    operator bool() const;
    operator _bstr_t() const;
    // A new reference the caller releases (null for VT_EMPTY).
    operator IUnknown*() const;

    void Clear();
    // Converts in place (or from src); throws _com_error on failure.
    void ChangeType(VARTYPE vt, const _variant_t* src = nullptr);
    // Takes the value of v (v becomes VT_EMPTY).
    void Attach(VARIANT& v);
    // Gives the value to the caller; this becomes VT_EMPTY.
    VARIANT Detach();
    VARIANT& GetVARIANT() { return *this; }
    // Clears and gives the address for a raw out parameter.
    VARIANT* GetAddress();
    void SetString(const char* gbk);

private:
    _variant_t Converted(VARTYPE vt) const;
};

// A VT_ERROR value standing for an omitted optional argument.
extern const _variant_t vtMissing;
