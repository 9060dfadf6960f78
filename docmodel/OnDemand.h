// Lists and arrays made when something is first put in them: most objects keep none, and
// an empty CList or CArray still costs its header. Reading one that was never made reads
// an empty one; the calls behave as the container's own (an empty head still throws).
#pragma once

#include <memory>

#include "platform/mfc/CArray.h"
#include "platform/mfc/CList.h"
#include "platform/mfc/CString.h"

template <class Container>
class TOnDemand {
public:
    TOnDemand() = default;
    TOnDemand(const TOnDemand&) = delete;
    TOnDemand& operator=(const TOnDemand&) = delete;

    // The container, made if need be, for calls that fill one.
    Container& Made()
    {
        if (!held_) held_ = std::make_unique<Container>();
        return *held_;
    }
    // The container as it stands, an empty one when none was made.
    const Container& Read() const
    {
        static const Container* const none = new Container;
        return held_ ? *held_ : *none;
    }

    INT_PTR GetCount() const { return Read().GetCount(); }
    INT_PTR GetSize() const { return Read().GetSize(); }
    BOOL IsEmpty() const { return Read().IsEmpty(); }
    // Emptied, the container goes.
    void RemoveAll() { held_.reset(); }

protected:
    std::unique_ptr<Container> held_;
};

template <class TYPE, class ARG_TYPE = const TYPE&>
class TOnDemandList : public TOnDemand<CList<TYPE, ARG_TYPE>> {
public:
    // The block size is the list's, which ignores it.
    explicit TOnDemandList(INT_PTR /*nBlockSize*/ = 10) {}
    using TOnDemand<CList<TYPE, ARG_TYPE>>::Made;
    using TOnDemand<CList<TYPE, ARG_TYPE>>::Read;

    TYPE& GetHead() { return Made().GetHead(); }
    const TYPE& GetHead() const { return Read().GetHead(); }
    TYPE& GetTail() { return Made().GetTail(); }
    const TYPE& GetTail() const { return Read().GetTail(); }
    POSITION AddHead(ARG_TYPE newElement) { return Made().AddHead(newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return Made().AddTail(newElement); }
    POSITION GetHeadPosition() const { return Read().GetHeadPosition(); }
    POSITION GetTailPosition() const { return Read().GetTailPosition(); }
    TYPE& GetNext(POSITION& rPosition) { return Made().GetNext(rPosition); }
    const TYPE& GetNext(POSITION& rPosition) const { return Read().GetNext(rPosition); }
    TYPE& GetPrev(POSITION& rPosition) { return Made().GetPrev(rPosition); }
    const TYPE& GetPrev(POSITION& rPosition) const { return Read().GetPrev(rPosition); }
    TYPE& GetAt(POSITION position) { return Made().GetAt(position); }
    const TYPE& GetAt(POSITION position) const { return Read().GetAt(position); }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Made().SetAt(pos, newElement); }
    void RemoveAt(POSITION position) { Made().RemoveAt(position); }
    POSITION FindIndex(INT_PTR nIndex) const { return Read().FindIndex(nIndex); }
};

template <class TYPE, class ARG_TYPE = const TYPE&, class ARRAY = CArray<TYPE, ARG_TYPE>>
class TOnDemandArray : public TOnDemand<ARRAY> {
public:
    using TOnDemand<ARRAY>::Made;
    using TOnDemand<ARRAY>::Read;

    const TYPE& GetAt(INT_PTR nIndex) const { return Read().GetAt(nIndex); }
    TYPE& GetAt(INT_PTR nIndex) { return Made().GetAt(nIndex); }
    const TYPE& operator[](INT_PTR nIndex) const { return Read()[nIndex]; }
    TYPE& operator[](INT_PTR nIndex) { return Made()[nIndex]; }
    INT_PTR Add(ARG_TYPE newElement) { return Made().Add(newElement); }
    void SetSize(INT_PTR nNewSize)
    {
        if (nNewSize == 0)
            this->RemoveAll();
        else
            Made().SetSize(nNewSize);
    }
    // Takes the items of another array (none: this one goes).
    void Copy(const ARRAY& src)
    {
        if (src.IsEmpty())
            this->RemoveAll();
        else
            Made().Copy(src);
    }
};

// A text kept only while it is not empty: most objects leave these texts unset, and an
// empty CString still costs its whole header. Reads see an empty text when none is kept.
class COnDemandString {
public:
    COnDemandString() = default;
    COnDemandString(const COnDemandString& other) { *this = other.Read(); }
    COnDemandString& operator=(const COnDemandString& other) { return *this = other.Read(); }
    COnDemandString& operator=(const CString& text)
    {
        if (text.IsEmpty())
            held_.reset();
        else if (held_)
            *held_ = text;
        else
            held_ = std::make_unique<CString>(text);
        return *this;
    }
    COnDemandString& operator=(const char* text) { return *this = CString(text); }

    const CString& Read() const
    {
        static const CString* const none = new CString;
        return held_ ? *held_ : *none;
    }
    operator const CString&() const { return Read(); }

    bool IsEmpty() const { return !held_; }
    int GetLength() const { return Read().GetLength(); }
    const char* GetString() const { return Read().GetString(); }
    void Empty() { held_.reset(); }

private:
    std::unique_ptr<CString> held_;  // never an empty text
};
