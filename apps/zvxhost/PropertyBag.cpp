#include "apps/zvxhost/PropertyBag.h"

#include "platform/text/codepage.h"

namespace {

std::u16string FoldCase(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

}  // namespace

void CHostPropertyBag::Set(const std::string& name, const std::string& value)
{
    values_[FoldCase(text::GbkToUtf16(name))] = text::GbkToUtf16(value);
}

HRESULT CHostPropertyBag::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IPropertyBag) return E_NOINTERFACE;
    *ppv = static_cast<IPropertyBag*>(this);
    AddRef();
    return S_OK;
}

ULONG CHostPropertyBag::Release()
{
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT CHostPropertyBag::Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog*)
{
    if (!pszPropName || !pVar) return E_POINTER;
    auto it = values_.find(FoldCase(pszPropName));
    if (it == values_.end()) return E_INVALIDARG;
    VariantClear(pVar);
    pVar->vt = VT_BSTR;
    pVar->bstrVal = SysAllocStringLen(it->second.data(), static_cast<UINT>(it->second.size()));
    return S_OK;
}

HRESULT CHostPropertyBag::Write(LPCOLESTR pszPropName, VARIANT* pVar)
{
    if (!pszPropName || !pVar) return E_POINTER;
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, pVar, 0, VT_BSTR))) return E_INVALIDARG;
    values_[FoldCase(pszPropName)] = std::u16string(text.bstrVal ? text.bstrVal : u"", SysStringLen(text.bstrVal));
    VariantClear(&text);
    return S_OK;
}
