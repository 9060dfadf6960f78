// CList and the typed lists built on it: a doubly-linked list walked by POSITION.
#pragma once

#include <stdexcept>

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/position.h"

// Taking the head or tail of an empty list, or using a NULL position, is a program
// error: it throws std::out_of_range instead of touching memory that is not there.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    // Member order matters: the insert methods brace-initialize a node as next, previous, data.
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    // The block size has no effect, since each node is allocated on its own.
    explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // The reference points into the node, so it dies when that element is removed.
    TYPE& GetHead() { return Need(m_pNodeHead)->data; }
    const TYPE& GetHead() const { return Need(m_pNodeHead)->data; }
    TYPE& GetTail() { return Need(m_pNodeTail)->data; }
    const TYPE& GetTail() const { return Need(m_pNodeTail)->data; }

    TYPE RemoveHead()
    {
        CNode* node = Need(m_pNodeHead);
        // The value is copied out first because Unlink deletes the node that holds it.
        TYPE value = node->data;
        Unlink(node);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* node = Need(m_pNodeTail);
        TYPE value = node->data;
        Unlink(node);
        return value;
    }

    // On an empty list this passes NULL, which InsertBefore takes as "at the head", so the first
    // element needs no special case.
    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(Pos(m_pNodeHead), newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(Pos(m_pNodeTail), newElement); }
    void AddHead(const CList* pNewList)
    {
        if (!pNewList) return;
        CList copy;
        copy.AddTail(pNewList);  // pNewList may be this list
        // Walking backwards keeps the order: putting {1, 2} before {3} adds 2, then 1, and gives
        // {1, 2, 3}.
        for (CNode* n = copy.m_pNodeTail; n; n = n->pPrev) AddHead(n->data);
    }
    void AddTail(const CList* pNewList)
    {
        if (!pNewList) return;
        INT_PTR count = pNewList->m_nCount;  // pNewList may be this list
        CNode* n = pNewList->m_pNodeHead;
        // The count ends the loop, not a null link: when {1, 2} is appended to itself, the links
        // lead on into the new nodes, and stopping after two gives {1, 2, 1, 2}.
        for (INT_PTR i = 0; i < count; ++i, n = n->pNext) AddTail(n->data);
    }
    void RemoveAll()
    {
        while (m_pNodeHead) {
            CNode* next = m_pNodeHead->pNext;
            delete m_pNodeHead;
            m_pNodeHead = next;
        }
        m_pNodeTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return Pos(m_pNodeHead); }
    POSITION GetTailPosition() const { return Pos(m_pNodeTail); }
    // The element at rPosition; rPosition moves to the next (or previous) one, NULL at the end.
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* node = Need(Node(rPosition));
        // The position has moved on before the element is returned, so a caller that kept the old
        // position may remove that element and go on walking.
        rPosition = Pos(node->pNext);
        return node->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* node = Need(Node(rPosition));
        rPosition = Pos(node->pNext);
        return node->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* node = Need(Node(rPosition));
        rPosition = Pos(node->pPrev);
        return node->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* node = Need(Node(rPosition));
        rPosition = Pos(node->pPrev);
        return node->data;
    }

    TYPE& GetAt(POSITION position) { return Need(Node(position))->data; }
    const TYPE& GetAt(POSITION position) const { return Need(Node(position))->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Need(Node(pos))->data = newElement; }
    // The position must still belong to this list, since Need only tests for NULL; afterwards
    // every copy of it is dead.
    void RemoveAt(POSITION position) { Unlink(Need(Node(position))); }

    // A NULL position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        CNode* at = Node(position);
        // The element is copied before any link changes, so a copy that throws leaves the list as
        // it was.
        CNode* node = new CNode{at, at ? at->pPrev : nullptr, TYPE(newElement)};
        if (!at) {
            node->pNext = m_pNodeHead;
            // Without an old head the list was empty, and the new node becomes the tail as well.
            if (m_pNodeHead) m_pNodeHead->pPrev = node;
            else m_pNodeTail = node;
            m_pNodeHead = node;
        } else {
            // No predecessor means that the new node goes in front of the head, so the head has to
            // move.
            if (at->pPrev) at->pPrev->pNext = node;
            else m_pNodeHead = node;
            at->pPrev = node;
        }
        ++m_nCount;
        return Pos(node);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* at = Node(position);
        // Mirror image of InsertBefore: the node takes over the old successor, and the tail moves
        // when there was none.
        CNode* node = new CNode{at ? at->pNext : nullptr, at, TYPE(newElement)};
        if (!at) {
            node->pPrev = m_pNodeTail;
            if (m_pNodeTail) m_pNodeTail->pNext = node;
            else m_pNodeHead = node;
            m_pNodeTail = node;
        } else {
            if (at->pNext) at->pNext->pPrev = node;
            else m_pNodeTail = node;
            at->pNext = node;
        }
        ++m_nCount;
        return Pos(node);
    }

    // The first element equal to searchValue after startAfter (from the head when NULL).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        // The search excludes startAfter itself, so passing the last hit finds the next equal
        // element.
        CNode* node = startAfter ? Node(startAfter)->pNext : m_pNodeHead;
        for (; node; node = node->pNext)
            if (node->data == searchValue) return Pos(node);
        return nullptr;
    }
    // NULL when nIndex is outside the list.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        // This bound keeps the walk below from running off the tail; reaching index n takes n
        // steps from the head.
        if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
        CNode* node = m_pNodeHead;
        while (nIndex--) node = node->pNext;
        return Pos(node);
    }

private:
    // A POSITION is the node's address, so it survives inserting and removing other elements.
    static POSITION Pos(CNode* node) { return reinterpret_cast<POSITION>(node); }
    static CNode* Node(POSITION pos) { return reinterpret_cast<CNode*>(pos); }
    static CNode* Need(CNode* node)
    {
        if (!node) throw std::out_of_range("CList: no element");
        return node;
    }
    // Joins the neighbours, or moves the head or tail where there is no neighbour; removing the
    // only element sets both ends to null. The node must not be null.
    void Unlink(CNode* node)
    {
        if (node->pPrev) node->pPrev->pNext = node->pNext;
        else m_pNodeHead = node->pNext;
        if (node->pNext) node->pNext->pPrev = node->pPrev;
        else m_pNodeTail = node->pPrev;
        delete node;
        --m_nCount;
    }

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;
};

// Holds bare pointers: removing an element frees the node, not what the pointer refers to. The
// same goes for CObList.
class CPtrList : public CList<void*, void*> {
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CObList : public CList<CObject*, CObject*> {
public:
    explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CStringList : public CList<CString, const CString&> {
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
