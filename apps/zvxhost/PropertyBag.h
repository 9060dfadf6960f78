// The parameters the host hands the control before it is shown, as a web page's <param>
// elements reach an embedded control.
#pragma once

#include <atomic>
#include <map>
#include <string>

#include "platform/com/ocidl.h"

class CHostPropertyBag : public IPropertyBag {
public:
    CHostPropertyBag() = default;

    // name and value are GBK text.
    void Set(const std::string& name, const std::string& value);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) override;
    HRESULT Write(LPCOLESTR pszPropName, VARIANT* pVar) override;

private:
    ~CHostPropertyBag() override = default;

    std::atomic<ULONG> refs_{1};
    std::map<std::u16string, std::u16string> values_;  // names without regard to case
};
