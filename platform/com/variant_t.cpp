/*
 * Gives a VARIANT value semantics: constructors set the tag and the matching union member, and the
 * extractors read that member back or convert first. The object holds nothing beyond the VARIANT
 * itself, so ownership follows the tag, and whichever object last holds a string or interface
 * frees it through VariantClear. Copies go through VariantCopy and duplicate what is owned; moves,
 * Attach and Detach copy the raw struct and then reset the source to VT_EMPTY, so one owner
 * remains. Failed HRESULTs in copying and converting pass through Check, which raises them as
 * _com_error.
 */
#include "platform/com/variant_t.h"

#include <utility>

namespace {

void Check(HRESULT hr)
{
    if (FAILED(hr)) _com_issue_error(hr);
}

}  // namespace

_variant_t::_variant_t(const VARIANT& v)
{
    // VariantCopy clears its destination first, so the raw storage must already be a valid
    // VT_EMPTY; otherwise it could free a garbage pointer.
    VariantInit(this);
    Check(VariantCopy(this, &v));
}

// The cast selects the VARIANT overload; without it the constructor would delegate to itself.
_variant_t::_variant_t(const _variant_t& v) : _variant_t(static_cast<const VARIANT&>(v)) {}

_variant_t::_variant_t(_variant_t&& v) noexcept : VARIANT(v) { VariantInit(&v); }

_variant_t::_variant_t(short v, VARTYPE vt)
{
    VariantInit(this);
    // The parameter hides the member vt, hence this->vt. With VT_BOOL, a v of 5 is stored as -1
    // (VARIANT_TRUE).
    if (vt == VT_BOOL) {
        this->vt = VT_BOOL;
        boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (vt == VT_I2) {
        this->vt = VT_I2;
        iVal = v;
    } else {
        _com_issue_error(E_INVALIDARG);
    }
}

_variant_t::_variant_t(unsigned short v)
{
    VariantInit(this);
    vt = VT_UI2;
    uiVal = v;
}

_variant_t::_variant_t(int v, VARTYPE vt)
{
    VariantInit(this);
    if (vt == VT_BOOL) {
        this->vt = VT_BOOL;
        boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (vt == VT_INT || vt == VT_I4) {
        this->vt = vt;
        intVal = v;
    } else {
        _com_issue_error(E_INVALIDARG);
    }
}

_variant_t::_variant_t(unsigned int v, VARTYPE vt)
{
    VariantInit(this);
    if (vt != VT_UINT && vt != VT_UI4) _com_issue_error(E_INVALIDARG);
    this->vt = vt;
    uintVal = v;
}

_variant_t::_variant_t(long v)
{
    VariantInit(this);
    vt = VT_I8;
    llVal = v;
}

_variant_t::_variant_t(unsigned long v)
{
    VariantInit(this);
    vt = VT_UI8;
    ullVal = v;
}

_variant_t::_variant_t(long long v)
{
    VariantInit(this);
    vt = VT_I8;
    llVal = v;
}

_variant_t::_variant_t(unsigned long long v)
{
    VariantInit(this);
    vt = VT_UI8;
    ullVal = v;
}

_variant_t::_variant_t(char v)
{
    VariantInit(this);
    vt = VT_I1;
    cVal = v;
}

_variant_t::_variant_t(unsigned char v)
{
    VariantInit(this);
    vt = VT_UI1;
    bVal = v;
}

_variant_t::_variant_t(float v)
{
    VariantInit(this);
    vt = VT_R4;
    fltVal = v;
}

_variant_t::_variant_t(double v, VARTYPE vt)
{
    VariantInit(this);
    // VT_DATE can share dblVal because DATE is itself a double.
    if (vt != VT_R8 && vt != VT_DATE) _com_issue_error(E_INVALIDARG);
    this->vt = vt;
    dblVal = v;
}

_variant_t::_variant_t(bool v)
{
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
}

_variant_t::_variant_t(const char* gbk) : _variant_t(_bstr_t(gbk)) {}

_variant_t::_variant_t(const CString& gbk) : _variant_t(_bstr_t(gbk)) {}

_variant_t::_variant_t(const OLECHAR* s) : _variant_t(_bstr_t(s)) {}

_variant_t::_variant_t(const _bstr_t& s)
{
    VariantInit(this);
    BSTR b = s.copy(true);
    // A null from copy becomes a zero-length BSTR, so a VT_BSTR built here never holds a null
    // pointer.
    if (!b) b = SysAllocStringLen(nullptr, 0);
    if (!b) _com_issue_error(E_OUTOFMEMORY);
    vt = VT_BSTR;
    bstrVal = b;
}

_variant_t::_variant_t(IUnknown* p, bool addRef)
{
    VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = p;
    // A null pointer keeps the VT_UNKNOWN tag. With addRef false the caller's reference now
    // belongs to this object, whose destructor releases it.
    if (p && addRef) p->AddRef();
}

_variant_t::_variant_t(IDispatch* p, bool addRef)
{
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = p;
    if (p && addRef) p->AddRef();
}

_variant_t& _variant_t::operator=(const _variant_t& v)
{
    if (this != &v) Check(VariantCopy(this, &v));
    return *this;
}

_variant_t& _variant_t::operator=(_variant_t&& v) noexcept
{
    if (this != &v) {
        // Releases the old value before it is overwritten; the self check above keeps a self-move
        // from destroying the value.
        VariantClear(this);
        static_cast<VARIANT&>(*this) = v;
        VariantInit(&v);
    }
    return *this;
}

_variant_t& _variant_t::operator=(const VARIANT& v)
{
    Check(VariantCopy(this, &v));
    return *this;
}

// Converts into a separate object, so the source keeps its type and value even when the conversion
// throws.
_variant_t _variant_t::Converted(VARTYPE type) const
{
    _variant_t out;
    Check(VariantChangeType(&out, this, 0, type));
    return out;
}

// A matching tag is read directly; other types are converted. A VT_R8 of 2.5 gives 2 (half to
// even), while 40000 in a VT_I4 throws DISP_E_OVERFLOW.
_variant_t::operator short() const { return vt == VT_I2 ? iVal : Converted(VT_I2).iVal; }
_variant_t::operator unsigned short() const { return vt == VT_UI2 ? uiVal : Converted(VT_UI2).uiVal; }
_variant_t::operator int() const { return vt == VT_INT || vt == VT_I4 ? intVal : Converted(VT_INT).intVal; }
_variant_t::operator unsigned int() const
{
    return vt == VT_UINT || vt == VT_UI4 ? uintVal : Converted(VT_UINT).uintVal;
}
_variant_t::operator long() const { return vt == VT_I8 ? llVal : Converted(VT_I8).llVal; }
_variant_t::operator unsigned long() const { return vt == VT_UI8 ? ullVal : Converted(VT_UI8).ullVal; }
_variant_t::operator long long() const { return vt == VT_I8 ? llVal : Converted(VT_I8).llVal; }
_variant_t::operator unsigned long long() const { return vt == VT_UI8 ? ullVal : Converted(VT_UI8).ullVal; }
_variant_t::operator char() const { return vt == VT_I1 ? cVal : Converted(VT_I1).cVal; }
_variant_t::operator unsigned char() const { return vt == VT_UI1 ? bVal : Converted(VT_UI1).bVal; }
_variant_t::operator float() const { return vt == VT_R4 ? fltVal : Converted(VT_R4).fltVal; }
_variant_t::operator double() const { return vt == VT_R8 ? dblVal : Converted(VT_R8).dblVal; }
// Tests against zero rather than VARIANT_TRUE, so a boolVal of 1 set by other code also counts as
// true.
_variant_t::operator bool() const { return (vt == VT_BOOL ? boolVal : Converted(VT_BOOL).boolVal) != 0; }
_variant_t::operator _bstr_t() const { return _bstr_t(*this); }

_variant_t::operator IUnknown*() const
{
    _variant_t unk = Converted(VT_UNKNOWN);
    IUnknown* p = unk.punkVal;
    // Emptying the temporary stops its destructor from releasing the reference that p hands to the
    // caller.
    unk.vt = VT_EMPTY;
    unk.punkVal = nullptr;
    return p;
}

void _variant_t::Clear() { Check(VariantClear(this)); }

void _variant_t::ChangeType(VARTYPE type, const _variant_t* src)
{
    // Without src the conversion is in place; VariantChangeType leaves the destination unchanged
    // on failure, so the old value survives the throw.
    Check(VariantChangeType(this, src ? src : this, 0, type));
}

void _variant_t::Attach(VARIANT& v)
{
    // This object is cleared before v is read, so v must not refer to this same object.
    VariantClear(this);
    static_cast<VARIANT&>(*this) = v;
    VariantInit(&v);
}

VARIANT _variant_t::Detach()
{
    // A raw copy without AddRef or a new string; the plain VARIANT returned has no destructor, so
    // the caller must clear it.
    VARIANT v = *this;
    VariantInit(this);
    return v;
}

VARIANT* _variant_t::GetAddress()
{
    // A callee writing through the raw pointer would overwrite an owned value without freeing it,
    // so it is released first.
    VariantClear(this);
    return this;
}

// The new string is complete before the move assignment, so a failed allocation leaves the old
// value in place.
void _variant_t::SetString(const char* gbk) { *this = _variant_t(gbk); }

namespace {
_variant_t MakeMissing()
{
    _variant_t v;
    v.vt = VT_ERROR;
    v.scode = static_cast<SCODE>(0x80020004u);  // DISP_E_PARAMNOTFOUND
    return v;
}
}  // namespace

// Built at run time during start-up, so a static initialiser in another source file may still see
// it zeroed, which reads as VT_EMPTY.
const _variant_t vtMissing = MakeMissing();
