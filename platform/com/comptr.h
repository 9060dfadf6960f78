// _com_ptr_t<I>: counted smart pointer to a COM interface, as the DOM callers use it
// through the IXxxPtr typedefs. Construction or assignment from a pointer of another
// interface queries for I (null when the object does not support it); from I itself or
// a derived interface it just adds a reference. operator-> on a null pointer throws
// _com_error(E_POINTER).
//
//   _COM_SMARTPTR_TYPEDEF(IFoo, IID_IFoo);   // declares InterfaceId<IFoo> and IFooPtr
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "platform/com/comerror.h"
#include "platform/com/objbase.h"
#include "platform/com/unknwn.h"
#include "platform/com/variant.h"

class _variant_t;

template <class I>
class _com_ptr_t {
public:
    typedef I Interface;

    _com_ptr_t() = default;
    _com_ptr_t(I* p) : p_(p)
    {
        if (p_) p_->AddRef();
    }
    // addRef false takes over the caller's reference.
    _com_ptr_t(I* p, bool addRef) : p_(p)
    {
        if (p_ && addRef) p_->AddRef();
    }
    _com_ptr_t(const _com_ptr_t& o) : _com_ptr_t(o.p_) {}
    _com_ptr_t(_com_ptr_t&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class Q>
    _com_ptr_t(Q* p)
    {
        Assign(p);
    }
    template <class Q>
    _com_ptr_t(const _com_ptr_t<Q>& o)
    {
        Assign(o.GetInterfacePtr());
    }
    // Queries the VT_UNKNOWN / VT_DISPATCH value of a variant (null for other types).
    explicit _com_ptr_t(const VARIANT& v)
    {
        if ((v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) && v.punkVal) Assign(v.punkVal);
    }
    // Creates an instance of the class (CoCreateInstance); throws _com_error on failure.
    explicit _com_ptr_t(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL)
    {
        HRESULT hr = CreateInstance(clsid, outer, context);
        if (FAILED(hr)) _com_issue_error(hr);
    }
    ~_com_ptr_t()
    {
        if (p_) p_->Release();
    }

    _com_ptr_t& operator=(I* p)
    {
        if (p) p->AddRef();
        Reset(p);
        return *this;
    }
    _com_ptr_t& operator=(const _com_ptr_t& o) { return *this = o.p_; }
    _com_ptr_t& operator=(_com_ptr_t&& o) noexcept
    {
        if (this != std::addressof(o)) {
            Reset(o.p_);
            o.p_ = nullptr;
        }
        return *this;
    }
    template <class Q>
    _com_ptr_t& operator=(Q* p)
    {
        _com_ptr_t tmp(p);
        return *this = std::move(tmp);
    }
    template <class Q>
    _com_ptr_t& operator=(const _com_ptr_t<Q>& o)
    {
        return *this = o.GetInterfacePtr();
    }

    HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL)
    {
        Reset(nullptr);
        void* p = nullptr;
        HRESULT hr = CoCreateInstance(clsid, outer, context, ZV_UUIDOF(I), &p);
        if (SUCCEEDED(hr)) p_ = static_cast<I*>(p);
        return hr;
    }

    template <class Q>
    HRESULT QueryInterface(REFIID iid, Q*& out) const
    {
        if (!p_) return E_POINTER;
        return p_->QueryInterface(iid, reinterpret_cast<void**>(&out));
    }

    operator I*() const { return p_; }
    I& operator*() const
    {
        if (!p_) _com_issue_error(E_POINTER);
        return *p_;
    }
    I* operator->() const
    {
        if (!p_) _com_issue_error(E_POINTER);
        return p_;
    }
    // Releases the current pointer and gives its address for a raw out parameter.
    I** operator&()
    {
        Reset(nullptr);
        return &p_;
    }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator!() const { return p_ == nullptr; }

    // Same object: equal pointers, or both answer the same IUnknown (one object may hand
    // out different pointers for the same interface through different paths).
    bool operator==(I* p) const { return SameObject(p_, p); }
    bool operator!=(I* p) const { return !SameObject(p_, p); }
    bool operator==(const _com_ptr_t& o) const { return SameObject(p_, o.p_); }
    bool operator!=(const _com_ptr_t& o) const { return !SameObject(p_, o.p_); }
    template <class Q>
    bool operator==(const _com_ptr_t<Q>& o) const
    {
        return SameObject(p_, o.GetInterfacePtr());
    }
    template <class Q>
    bool operator!=(const _com_ptr_t<Q>& o) const
    {
        return !SameObject(p_, o.GetInterfacePtr());
    }

    I* GetInterfacePtr() const { return p_; }
    I*& GetInterfacePtr() { return p_; }
    // Takes over p (addRef false) or adds its own reference.
    void Attach(I* p, bool addRef = false)
    {
        if (p && addRef) p->AddRef();
        Reset(p);
    }
    // Gives up the pointer without releasing it.
    I* Detach()
    {
        I* p = p_;
        p_ = nullptr;
        return p;
    }
    void AddRef()
    {
        if (!p_) _com_issue_error(E_POINTER);
        p_->AddRef();
    }
    void Release()
    {
        if (!p_) _com_issue_error(E_POINTER);
        Reset(nullptr);
    }

private:
    static bool SameObject(IUnknown* a, IUnknown* b)
    {
        if (static_cast<void*>(a) == static_cast<void*>(b)) return true;
        if (!a || !b) return false;
        IUnknown* ua = nullptr;
        IUnknown* ub = nullptr;
        a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
        b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
        bool same = ua && ua == ub;
        if (ua) ua->Release();
        if (ub) ub->Release();
        return same;
    }
    void Reset(I* p)
    {
        I* old = p_;
        p_ = p;
        if (old) old->Release();
    }
    template <class Q>
    void Assign(Q* q)
    {
        I* p = nullptr;
        if constexpr (std::is_convertible<Q*, I*>::value) {
            p = q;
            if (p) p->AddRef();
        } else if (q) {
            void* out = nullptr;
            if (SUCCEEDED(q->QueryInterface(ZV_UUIDOF(I), &out))) p = static_cast<I*>(out);
        }
        Reset(p);
    }

    I* p_ = nullptr;
};

#define _COM_SMARTPTR_TYPEDEF(I, iid) \
    ZV_DEFINE_UUIDOF(I, iid)          \
    typedef _com_ptr_t<I> I##Ptr

typedef _com_ptr_t<IUnknown> IUnknownPtr;
typedef _com_ptr_t<IDispatch> IDispatchPtr;
