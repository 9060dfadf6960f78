// CArray and the typed arrays built on it: a growable array with the platform's
// operations (index-based, grow steps, insert and remove in the middle).
#pragma once

#include <new>
#include <stdexcept>
#include <utility>

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

// Indexes outside the array are program errors: they throw std::out_of_range instead of
// touching memory that is not there.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;
    ~CArray() override { RemoveAll(); }

    INT_PTR GetSize() const { return m_nSize; }
    INT_PTR GetCount() const { return m_nSize; }
    BOOL IsEmpty() const { return m_nSize == 0; }
    INT_PTR GetUpperBound() const { return m_nSize - 1; }

    // New elements are value-initialized (zero for numbers and pointers). nGrowBy -1 keeps
    // the current step; 0 or more sets it (0: a step that grows with the size).
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0) throw std::out_of_range("CArray::SetSize");
        if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
        if (nNewSize > m_nMaxSize) Reserve(GrownCapacity(nNewSize));
        for (INT_PTR i = m_nSize; i < nNewSize; ++i) new (&m_pData[i]) TYPE();
        for (INT_PTR i = nNewSize; i < m_nSize; ++i) m_pData[i].~TYPE();
        m_nSize = nNewSize;
    }
    void RemoveAll()
    {
        for (INT_PTR i = 0; i < m_nSize; ++i) m_pData[i].~TYPE();
        ::operator delete(m_pData);
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
    }
    void FreeExtra()
    {
        if (m_nSize != m_nMaxSize) Reallocate(m_nSize);
    }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_pData[Checked(nIndex)] = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    const TYPE* GetData() const { return m_pData; }
    TYPE* GetData() { return m_pData; }

    // Grows the array when nIndex is at or past the end.
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0) throw std::out_of_range("CArray::SetAtGrow");
        if (nIndex >= m_nSize) {
            TYPE copy(newElement);  // newElement may live in this array
            SetSize(nIndex + 1);
            m_pData[nIndex] = std::move(copy);
        } else {
            m_pData[nIndex] = newElement;
        }
    }
    // Returns the new element's index.
    INT_PTR Add(ARG_TYPE newElement)
    {
        INT_PTR index = m_nSize;
        SetAtGrow(index, newElement);
        return index;
    }
    // Returns the index of the first appended element.
    INT_PTR Append(const CArray& src)
    {
        INT_PTR old = m_nSize;
        if (&src == this) {
            INT_PTR n = m_nSize;
            SetSize(old + n);
            for (INT_PTR i = 0; i < n; ++i) m_pData[old + i] = m_pData[i];
        } else {
            SetSize(old + src.m_nSize);
            for (INT_PTR i = 0; i < src.m_nSize; ++i) m_pData[old + i] = src.m_pData[i];
        }
        return old;
    }
    void Copy(const CArray& src)
    {
        if (&src == this) return;
        SetSize(src.m_nSize);
        for (INT_PTR i = 0; i < src.m_nSize; ++i) m_pData[i] = src.m_pData[i];
    }

    // Inserts nCount copies at nIndex; an index past the end grows the array first.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0) throw std::out_of_range("CArray::InsertAt");
        if (nCount == 0) return;
        TYPE copy(newElement);  // newElement may live in this array
        if (nIndex >= m_nSize) {
            SetSize(nIndex + nCount);
        } else {
            INT_PTR old = m_nSize;
            SetSize(old + nCount);
            for (INT_PTR i = old - 1; i >= nIndex; --i) m_pData[i + nCount] = std::move(m_pData[i]);
        }
        for (INT_PTR i = 0; i < nCount; ++i) m_pData[nIndex + i] = copy;
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (!pNewArray) return;
        if (nStartIndex < 0) throw std::out_of_range("CArray::InsertAt");
        INT_PTR n = pNewArray->m_nSize;
        if (n == 0) return;
        CArray copy;
        copy.Copy(*pNewArray);  // pNewArray may be this array
        InsertAt(nStartIndex, copy.m_pData[0], n);
        for (INT_PTR i = 0; i < n; ++i) m_pData[nStartIndex + i] = copy.m_pData[i];
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > m_nSize) throw std::out_of_range("CArray::RemoveAt");
        for (INT_PTR i = nIndex + nCount; i < m_nSize; ++i) m_pData[i - nCount] = std::move(m_pData[i]);
        SetSize(m_nSize - nCount);
    }

protected:
    TYPE* m_pData = nullptr;
    INT_PTR m_nSize = 0;
    INT_PTR m_nMaxSize = 0;
    INT_PTR m_nGrowBy = 0;

private:
    INT_PTR Checked(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nSize) throw std::out_of_range("CArray index");
        return nIndex;
    }
    // At least the set step (or size / 8 kept between 4 and 1024, as the platform grows),
    // and at least half the capacity so that a long run of Add stays linear.
    INT_PTR GrownCapacity(INT_PTR nNewSize) const
    {
        if (m_nMaxSize == 0 && m_nGrowBy == 0) return nNewSize;
        INT_PTR step = m_nGrowBy;
        if (step == 0) {
            step = m_nSize / 8;
            step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
        }
        if (step < m_nMaxSize / 2) step = m_nMaxSize / 2;
        INT_PTR grown = m_nMaxSize + step;
        return nNewSize > grown ? nNewSize : grown;
    }
    void Reserve(INT_PTR capacity)
    {
        if (capacity > m_nMaxSize) Reallocate(capacity);
    }
    void Reallocate(INT_PTR capacity)
    {
        TYPE* data = capacity ? static_cast<TYPE*>(::operator new(sizeof(TYPE) * static_cast<size_t>(capacity)))
                              : nullptr;
        for (INT_PTR i = 0; i < m_nSize; ++i) {
            new (&data[i]) TYPE(std::move(m_pData[i]));
            m_pData[i].~TYPE();
        }
        ::operator delete(m_pData);
        m_pData = data;
        m_nMaxSize = capacity;
    }
};

class CStringArray : public CArray<CString, const CString&> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CWordArray : public CArray<WORD, WORD> {};
class CPtrArray : public CArray<void*, void*> {};
class CObArray : public CArray<CObject*, CObject*> {};
