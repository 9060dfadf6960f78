/*
 * Keeps the chain of registered class records and creates objects by class name from it. Static
 * AFX_CLASSINIT objects push records onto the chain, FromName searches it under the same lock, and
 * CreateObject calls the factory stored in the record. Base-class tests follow m_pBaseClass
 * instead and take no lock.
 */
#include "platform/mfc/CObject.h"

#include <cstring>
#include <mutex>

namespace {

// Registrations run before main in every module, and later while a library loads.
std::mutex& ChainLock()
{
    // Created on first use and never destroyed, so it is usable during static construction and
    // destruction in whatever order they run.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

CRuntimeClass* g_firstClass = nullptr;

}  // namespace

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};
static const AFX_CLASSINIT _init_CObject(RUNTIME_CLASS(CObject));

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass)
{
    std::lock_guard<std::mutex> guard(ChainLock());
    // Linking a record a second time could close the chain into a loop, and searches would not
    // end.
    for (CRuntimeClass* c = g_firstClass; c; c = c->m_pNextClass)
        if (c == pNewClass) return;
    pNewClass->m_pNextClass = g_firstClass;
    g_firstClass = pNewClass;
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // Starts at this class, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass) return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (!lpszClassName) return nullptr;
    std::lock_guard<std::mutex> guard(ChainLock());
    for (CRuntimeClass* c = g_firstClass; c; c = c->m_pNextClass)
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

void CObject::Serialize(CArchive&) {}

void CObject::AssertValid() const {}

void CObject::Dump(CDumpContext&) const {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }
