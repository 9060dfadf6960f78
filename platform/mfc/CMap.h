// CMap and the typed maps built on it: a hash table with the platform's hashing and
// bucket layout, so that GetStartPosition/GetNextAssoc visit entries in the platform's
// order (bucket by bucket, the newest entry of a bucket first).
#pragma once

#include <stdexcept>
#include <type_traits>

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/position.h"

namespace zvmfc {
// Depends on the template argument, so the static_assert in HashKey fires only when an unsupported
// key type is used.
template <class>
inline constexpr bool kNoHashKey = false;
}

// The platform's key hashes: strings by hash = hash * 33 + each (signed) character,
// integers and pointers by their value shifted right by 4. Specialize for other keys.
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key)
{
    using K = std::decay_t<ARG_KEY>;
    // This test comes before the pointer branch; otherwise char pointers would be hashed by
    // address, and equal texts in different buffers would not match.
    if constexpr (std::is_convertible_v<K, const char*>) {
        const char* s = key;
        // "ab" gives 97, then 97 * 33 + 98 = 3299; larger values wrap around. A null string hashes
        // to 0 like an empty one.
        UINT hash = 0;
        if (s)
            while (*s) hash = (hash << 5) + hash + static_cast<UINT>(static_cast<int>(static_cast<signed char>(*s++)));
        return hash;
    } else if constexpr (std::is_pointer_v<K>) {
        return static_cast<UINT>(reinterpret_cast<uintptr_t>(key) >> 4);
    } else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>) {
        // The keys 0 to 15 all hash to 0 and share a bucket, while 32 hashes to 2.
        return static_cast<UINT>(static_cast<uintptr_t>(key) >> 4);
    } else {
        static_assert(zvmfc::kNoHashKey<K>, "specialize HashKey for this key type");
        return 0;
    }
}

// Entries store a KEY, but callers pass an ARG_KEY, which is what gets hashed and compared. The
// two types therefore need an operator== between them, and equal keys must have equal hashes.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
    struct CAssoc {
        CAssoc* pNext;
        // The full hash is kept so that iteration and resizing can work out the bucket without
        // hashing the key again.
        UINT nHashValue;
        KEY key;
        VALUE value;
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        UINT bucket, hash;
        CAssoc* assoc = GetAssocAt(key, bucket, hash);
        // On a miss rValue keeps whatever the caller had in it.
        if (!assoc) return FALSE;
        rValue = assoc->value;
        return TRUE;
    }
    // The value of key, added (value-initialized) when missing.
    VALUE& operator[](ARG_KEY key)
    {
        UINT bucket, hash;
        CAssoc* assoc = GetAssocAt(key, bucket, hash);
        if (assoc) return assoc->value;
        // The table is allocated on the first insertion. It gets the size GetAssocAt has just
        // used, so the bucket computed above still applies.
        if (!m_pHashTable) InitHashTable(m_nHashTableSize);
        assoc = new CAssoc{m_pHashTable[bucket], hash, KEY(key), VALUE()};
        m_pHashTable[bucket] = assoc;
        ++m_nCount;
        return assoc->value;
    }
    // An existing entry keeps its key object and its place in the order; only the value is
    // replaced.
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key)
    {
        if (!m_pHashTable) return FALSE;
        UINT bucket = HashKey<ARG_KEY>(key) % m_nHashTableSize;
        // link is the address of the pointer that leads to the entry, so the first entry of a
        // bucket and a later one are unlinked by the same assignment.
        for (CAssoc** link = &m_pHashTable[bucket]; *link; link = &(*link)->pNext) {
            if ((*link)->key == key) {
                CAssoc* assoc = *link;
                *link = assoc->pNext;
                delete assoc;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    // The bucket count is kept, so the next insertion allocates a table of the same size.
    void RemoveAll()
    {
        if (m_pHashTable) {
            for (UINT i = 0; i < m_nHashTableSize; ++i) {
                for (CAssoc* assoc = m_pHashTable[i]; assoc;) {
                    CAssoc* next = assoc->pNext;
                    delete assoc;
                    assoc = next;
                }
            }
            delete[] m_pHashTable;
            m_pHashTable = nullptr;
        }
        m_nCount = 0;
    }

    // The start is a marker, not an entry; the first GetNextAssoc call searches for the first
    // filled bucket.
    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    // The entry at rNextPosition; rNextPosition moves to the next one, NULL after the last.
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        if (!rNextPosition || !m_pHashTable) throw std::out_of_range("CMap: no entry");
        CAssoc* assoc = reinterpret_cast<CAssoc*>(rNextPosition);
        if (rNextPosition == BEFORE_START_POSITION) {
            assoc = nullptr;
            for (UINT i = 0; i < m_nHashTableSize && !assoc; ++i) assoc = m_pHashTable[i];
            if (!assoc) throw std::out_of_range("CMap: no entry");
        }
        // The successor is found before returning, so the caller may remove the entry just
        // received, but not the one rNextPosition now refers to.
        CAssoc* next = assoc->pNext;
        // At the end of a chain the search goes on in the next bucket: hash 40 with 17 buckets
        // lies in bucket 6, so it starts at 7.
        for (UINT i = assoc->nHashValue % m_nHashTableSize + 1; !next && i < m_nHashTableSize; ++i)
            next = m_pHashTable[i];
        rNextPosition = reinterpret_cast<POSITION>(next);
        rKey = assoc->key;
        rValue = assoc->value;
    }

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // Sets the bucket count (a prime a little above the expected count works best); the
    // entries, if any, are spread into the new buckets.
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE)
    {
        // The size is a divisor in every bucket computation, so it must not be 0.
        if (nHashSize == 0) nHashSize = 17;
        CAssoc** old = m_pHashTable;
        UINT oldSize = m_nHashTableSize;
        m_nHashTableSize = nHashSize;
        m_pHashTable = nullptr;
        // With bAllocNow FALSE and no table yet, only the size is recorded. An existing table is
        // rebuilt in either case, because its entries sit in buckets of the old size.
        if (bAllocNow || old) {
            m_pHashTable = new CAssoc*[nHashSize]();
            // Re-linked oldest first within each old bucket keeps newest-first order.
            for (UINT i = 0; old && i < oldSize; ++i) {
                CAssoc* chain = nullptr;
                // A chain C, B, A is turned into A, B, C here; pushing those onto the front of
                // their new buckets turns them round again.
                for (CAssoc* a = old[i]; a;) {
                    CAssoc* next = a->pNext;
                    a->pNext = chain;
                    chain = a;
                    a = next;
                }
                for (CAssoc* a = chain; a;) {
                    CAssoc* next = a->pNext;
                    UINT bucket = a->nHashValue % nHashSize;
                    a->pNext = m_pHashTable[bucket];
                    m_pHashTable[bucket] = a;
                    a = next;
                }
            }
        }
        // Only the old bucket array goes; the entries were moved, not copied, so references to
        // their values stay good.
        delete[] old;
    }

private:
    // Fills in the hash and bucket even when the key is missing, which lets operator[] insert
    // without hashing twice.
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nBucket, UINT& nHash) const
    {
        nHash = HashKey<ARG_KEY>(key);
        nBucket = nHash % m_nHashTableSize;
        if (!m_pHashTable) return nullptr;
        for (CAssoc* assoc = m_pHashTable[nBucket]; assoc; assoc = assoc->pNext)
            if (assoc->key == key) return assoc;
        return nullptr;
    }

    // Null until the first insertion or an allocating InitHashTable, and again after RemoveAll.
    CAssoc** m_pHashTable = nullptr;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
};

// Looked up by C string but stored as CString, so an entry does not depend on the caller's buffer.
// The pointers held as values are not deleted with their entries.
class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
public:
    explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
public:
    explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
public:
    explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
