// CComPtr<T>: the template smart pointer of the class library, for interfaces held as
// members. Unlike _com_ptr_t it never throws; failures come back as HRESULTs.
#pragma once

#include <memory>

#include "platform/com/objbase.h"
#include "platform/com/unknwn.h"

template <class T>
class CComPtr {
public:
    CComPtr() = default;
    CComPtr(T* q) : p(q)
    {
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& o) : CComPtr(o.p) {}
    CComPtr(CComPtr&& o) noexcept : p(o.p) { o.p = nullptr; }
    ~CComPtr() { Release(); }

    CComPtr& operator=(T* q)
    {
        if (q) q->AddRef();
        T* old = p;
        p = q;
        if (old) old->Release();
        return *this;
    }
    CComPtr& operator=(const CComPtr& o) { return *this = o.p; }
    CComPtr& operator=(CComPtr&& o) noexcept
    {
        if (this != std::addressof(o)) {
            Release();
            p = o.p;
            o.p = nullptr;
        }
        return *this;
    }

    operator T*() const { return p; }
    T& operator*() const { return *p; }
    T* operator->() const { return p; }
    // The address for a raw out parameter; the pointer must be null.
    T** operator&() { return &p; }
    bool operator!() const { return p == nullptr; }
    bool operator==(T* q) const { return p == q; }
    bool operator!=(T* q) const { return p != q; }

    void Release()
    {
        T* old = p;
        p = nullptr;
        if (old) old->Release();
    }
    void Attach(T* q)
    {
        Release();
        p = q;
    }
    T* Detach()
    {
        T* q = p;
        p = nullptr;
        return q;
    }
    // Gives the caller its own reference.
    HRESULT CopyTo(T** out) const
    {
        if (!out) return E_POINTER;
        *out = p;
        if (p) p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** out) const
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!p) return E_POINTER;
        return p->QueryInterface(ZV_UUIDOF(Q), reinterpret_cast<void**>(out));
    }
    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL)
    {
        Release();
        return ::CoCreateInstance(clsid, outer, context, ZV_UUIDOF(T), reinterpret_cast<void**>(&p));
    }
    // Same object: both pointers answer the same IUnknown.
    bool IsEqualObject(IUnknown* other) const
    {
        if (!p && !other) return true;
        if (!p || !other) return false;
        IUnknown* a = nullptr;
        IUnknown* b = nullptr;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
        bool same = a == b;
        if (a) a->Release();
        if (b) b->Release();
        return same;
    }

    T* p = nullptr;
};
