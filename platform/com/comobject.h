// Reference counting for COM objects of one interface.
#pragma once

#include <atomic>

#include "platform/com/unknwn.h"

// Counts references for Base (one interface); the object starts with one and deletes
// itself at zero. QueryInterface answers IUnknown and Base's own id.
template <class Base>
class ComObject : public Base {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == ZV_UUIDOF(Base)) {
            *ppv = static_cast<Base*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ~ComObject() override = default;

private:
    std::atomic<ULONG> refs_{1};
};

// The same for an object of two interfaces; IUnknown is taken through First.
template <class First, class Second>
class ComObject2 : public First, public Second {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == ZV_UUIDOF(First))
            *ppv = static_cast<First*>(this);
        else if (riid == ZV_UUIDOF(Second))
            *ppv = static_cast<Second*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~ComObject2() = default;

private:
    std::atomic<ULONG> refs_{1};
};
