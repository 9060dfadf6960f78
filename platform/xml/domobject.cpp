// Nodes: tree walking, editing, text, attributes and selection by tag name.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

#include <libxml/tree.h>
#include <libxml/dict.h>

#include "platform/xml/domimpl.h"
#include "platform/xml/plaindump.h"
#include "platform/xml/xmlstring.h"

namespace xmldom {
namespace {

const char* Str(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
// The pointer is borrowed from s and is valid only while that string lives unchanged. A temporary
// passed here lasts until the end of the full expression, which is enough for a libxml2 call that
// copies the text.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// The node kinds the DOM shows; DTD and entity nodes stay invisible.
bool Visible(xmlNodePtr n)
{
    switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return true;
    default: return false;
    }
}

// These kinds carry content instead of children. The child methods answer "none" for them, and
// SetText turns to SetData.
bool TextLike(xmlNodePtr n)
{
    return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE || n->type == XML_COMMENT_NODE ||
           n->type == XML_PI_NODE;
}

// The search begins with n itself, so callers pass a first child or a next sibling. Null in gives
// null out.
xmlNodePtr FirstVisible(xmlNodePtr n)
{
    while (n && !Visible(n)) n = n->next;
    return n;
}

xmlNodePtr LastVisible(xmlNodePtr n)
{
    while (n && !Visible(n)) n = n->prev;
    return n;
}

// Next node of a pre-order walk of root's subtree (root itself excluded), or null.
xmlNodePtr NextInSubtree(xmlNodePtr cur, xmlNodePtr root, bool descend = true)
{
    // Only elements (and the root) are entered: DTD and entity nodes hold declarations.
    if (descend && cur->children && (cur == root || cur->type == XML_ELEMENT_NODE)) return cur->children;
    while (cur != root && !cur->next) cur = cur->parent;
    // The climb ends at root without looking at root->next, so the walk cannot leak into the
    // siblings of a subtree that is still linked.
    if (cur == root || !cur) return nullptr;
    return cur->next;
}

// Walks the subtree until it meets a node with an object, so the cost grows with the subtree.
// XmlTree::HolderInside uses it only when many node objects are alive.
bool HasHolder(xmlNodePtr root)
{
    if (root->_private) return true;
    for (xmlNodePtr cur = NextInSubtree(root, root); cur; cur = NextInSubtree(cur, root))
        if (cur->_private) return true;
    return false;
}

// For a node in the document this ends at the document node itself, which libxml2 sets as parent
// of the top-level nodes. For a cut-out subtree it ends at that subtree's root.
xmlNodePtr Top(xmlNodePtr n)
{
    while (n->parent) n = n->parent;
    return n;
}

// Links by hand because xmlAddChild may merge a text node into its neighbour and free it, which
// would leave a DomObject pointing at freed memory. The child must already be unlinked and belong
// to the same document, and before, when given, must be a child of parent.
void Link(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr before)
{
    child->parent = parent;
    if (before) {
        child->next = before;
        // before->prev is read here and used for the left neighbour before it is overwritten at
        // the end of the branch.
        child->prev = before->prev;
        if (before->prev)
            before->prev->next = child;
        else
            parent->children = child;
        before->prev = child;
    } else {
        child->next = nullptr;
        child->prev = parent->last;
        if (parent->last)
            parent->last->next = child;
        else
            parent->children = child;
        parent->last = child;
    }
}

// Whether text (NUL-terminated) starts with the len bytes of q and ends there.
inline bool SameText(const char* text, const char* q, size_t len)
{
    size_t i = 0;
    for (; i < len; ++i) {
        // Stopping at a NUL in text keeps the loop inside text even when q has a NUL byte at the
        // same position.
        char c = text[i];
        if (c != q[i] || c == 0) return false;
    }
    // Without this a prefix would match: for text "Items" and q "Item" the four bytes agree, but
    // text[4] is 's', so the answer is false.
    return text[i] == 0;
}

inline bool NameIs(xmlNodePtr n, const char* q, size_t len)
{
    const char* local = Str(n->name);
    if (!local) return false;
    if (n->ns && n->ns->prefix) {
        const char* prefix = Str(n->ns->prefix);
        size_t pl = std::strlen(prefix);
        // The length test comes first so that neither memcmp nor q[pl] reads past q. For prefix
        // "a" and local name "b", q "a:b" has len 3 and pl 1: q[1] is the colon, and the remaining
        // one byte is compared with "b".
        return len > pl && std::memcmp(q, prefix, pl) == 0 && q[pl] == ':' &&
               SameText(local, q + pl + 1, len - pl - 1);
    }
    // A node made here without a namespace may have a colon inside its own name. It is compared
    // whole, so it answers to the same text as a node with a real prefix.
    return SameText(local, q, len);
}

bool NameIs(xmlNodePtr n, const std::string& q) { return NameIs(n, q.data(), q.size()); }

// FNV-1a over the bytes of a name.
constexpr uint32_t kNameHashSeed = 2166136261u;

// Takes the running hash as h, so a name can be hashed in pieces. The multiplication wraps modulo
// 2^32, as FNV-1a intends.
uint32_t HashNameBytes(uint32_t h, const char* s, size_t len)
{
    for (size_t i = 0; i < len; ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
    return h;
}

// The hash of the name NameIs compares with (prefix:local).
uint32_t HashNodeName(xmlNodePtr n)
{
    uint32_t h = kNameHashSeed;
    // Hashing "a", ":" and "b" one after another gives the same value as hashing "a:b" in one
    // call. ChildIndex::Find does the latter, so the two must stay in step or lookups miss.
    if (n->ns && n->ns->prefix) {
        const char* prefix = Str(n->ns->prefix);
        h = HashNameBytes(h, prefix, std::strlen(prefix));
        h = HashNameBytes(h, ":", 1);
    }
    const char* local = Str(n->name);
    return HashNameBytes(h, local, std::strlen(local));
}

// libxml2's test of a name; names of ASCII letters, digits and "_-.:" that start with a
// letter, "_" or ":" pass without it (the test's own first step).
struct NameBytes {
    // Two independent bits per byte. Every start byte is also a follow byte; digits, "-" and "."
    // are follow bytes only.
    enum : uint8_t { kStart = 1, kFollow = 2 };
    uint8_t kind[256] = {};
    constexpr NameBytes()
    {
        for (int c = 0; c < 256; ++c) {
            const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
            const bool follow = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
            kind[c] = static_cast<uint8_t>((start ? kStart : 0) | (follow ? kFollow : 0));
        }
    }
};

// Built at compile time. Bytes from 0x80 up have kind 0, so names with non-ASCII letters go on to
// libxml2's full test.
constexpr NameBytes kNameBytes;

bool ValidName(const char* q, size_t len)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(q);
    // The kinds of all bytes after the first, taken together without a branch per byte.
    uint8_t follow = NameBytes::kFollow;
    // The kFollow bit survives only if every byte has it. In "a b" the space has kind 0, so follow
    // drops to 0 and the full test decides.
    for (size_t i = 1; i < len; ++i) follow &= kNameBytes.kind[p[i]];
    // For a single byte the loop above does not run and follow keeps its initial bit, so the start
    // test alone decides.
    if (len > 0 && (kNameBytes.kind[p[0]] & NameBytes::kStart) && follow) return true;
    // xmlValidateName needs a NUL-terminated string, hence the copy. The 0 means that blanks
    // around the name are not accepted.
    return xmlValidateName(X(std::string(q, len)), 0) == 0;
}

// A plain tag name (or "*"), never an expression.
bool PlainName(const char* q, size_t len, bool& any)
{
    // "*" is not a valid XML name, so it is recognised before the name test. The output is set on
    // every path, and callers may rely on it after a false return too.
    any = len == 1 && q[0] == '*';
    return any || (len > 0 && ValidName(q, len));
}

// "name", "*", "name//name", "name//*".
struct TagPattern {
    // Without "//" only inner is used. In "A//B" outer is "A" and inner is "B": B elements with an
    // A above them.
    bool nested = false;
    std::string outer, inner;
    bool outerAny = false, innerAny = false;
};

bool ParsePattern(BSTR s, TagPattern& p)
{
    std::string text = ToUtf8(s);
    size_t split = text.find("//");
    auto valid = [](const std::string& n, bool& any) {
        any = n == "*";
        // An empty part is refused, so "//B" and "A//" both fail.
        return any || (!n.empty() && xmlValidateName(X(n), 0) == 0);
    };
    if (split == std::string::npos) {
        p.inner = text;
        return valid(p.inner, p.innerAny);
    }
    p.nested = true;
    p.outer = text.substr(0, split);
    // Only the first "//" splits. "A//B//C" leaves "B//C" as the inner part, which is no valid
    // name because of the slashes, so deeper patterns are rejected.
    p.inner = text.substr(split + 2);
    return valid(p.outer, p.outerAny) && valid(p.inner, p.innerAny);
}

// A text node of the UTF-8 text in doc. A short text is kept inside the node, in the two
// pointers a text node leaves unused, as libxml2's compact parse keeps it (its frees and
// edits know the form): one allocation less for most attribute values and key texts.
xmlNodePtr NewText(xmlDocPtr doc, const char* text, size_t len)
{
    static_assert(offsetof(xmlNode, nsDef) == offsetof(xmlNode, properties) + sizeof(void*),
                  "the two pointers a short text is kept in");
    // With 8-byte pointers the space inside the node is 16 bytes, so texts of up to 15 bytes plus
    // the NUL fit. A 16-byte text is left to libxml2, which allocates a copy.
    if (len >= 2 * sizeof(void*)) return xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(text), static_cast<int>(len));
    xmlNodePtr t = xmlNewDocTextLen(doc, nullptr, 0);
    if (!t) return nullptr;
    xmlChar* inside = reinterpret_cast<xmlChar*>(&t->properties);
    std::memcpy(inside, text, len);
    inside[len] = 0;
    // content now points into the node itself, so the text lives exactly as long as the node and
    // must not be passed to xmlFree.
    t->content = inside;
    return t;
}

xmlAttrPtr FindAttribute(xmlNodePtr element, const char* name, size_t len)
{
    // An xmlAttr begins with the same fields as an xmlNode up to doc and ns, and NameIs reads only
    // name and ns, so the cast is enough to compare attribute names.
    for (xmlAttrPtr a = element->properties; a; a = a->next)
        if (NameIs(reinterpret_cast<xmlNodePtr>(a), name, len)) return a;
    return nullptr;
}

xmlAttrPtr FindAttribute(xmlNodePtr element, const std::string& name)
{
    return FindAttribute(element, name.data(), name.size());
}

std::string Content(xmlNodePtr n)
{
    // xmlNodeGetContent returns a copy that the caller must free. A null result becomes an empty
    // string.
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? Str(c) : "";
    xmlFree(c);
    return s;
}

// The text of a node as the DOM shows it: the content of a text-like node, else the
// texts of all descendant text and CDATA nodes joined. A lone text node's content is
// handed back in place; otherwise the text is put into joined and null returned.
const char* TextOf(xmlNodePtr node, std::string& joined)
{
    // The pointer returned in the single-text case belongs to the node and is valid only until
    // that node is changed or freed. Callers pass an empty joined, since it is left untouched when
    // there is no text at all.
    if (TextLike(node)) {
        joined = Content(node);
        return nullptr;
    }
    auto isText = [](xmlNodePtr n) {
        return (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content;
    };
    xmlNodePtr only = nullptr;
    bool many = false;
    for (xmlNodePtr cur = NextInSubtree(node, node); cur; cur = NextInSubtree(cur, node)) {
        if (!isText(cur)) continue;
        if (!only && !many) {
            only = cur;
            continue;
        }
        // The second text moves the first one into joined. For "a", "b", "c", only is "a" after
        // the first; the second makes joined "ab" and clears only; the third makes it "abc". The
        // flag many stops the third from being taken for a first.
        if (only) {
            joined = Str(only->content);
            only = nullptr;
            many = true;
        }
        joined += Str(cur->content);
    }
    return only ? Str(only->content) : nullptr;
}

HRESULT NewList(std::vector<IXMLDOMNode*>&& nodes, IXMLDOMNodeList** out)
{
    if (!out) {
        // The references in nodes have been handed to this function, so they are dropped even when
        // no list can be returned.
        for (IXMLDOMNode* n : nodes) n->Release();
        return E_POINTER;
    }
    *out = new DomNodeList(std::move(nodes));
    return S_OK;
}

}  // namespace

std::string QualifiedName(xmlNodePtr n)
{
    std::string q;
    if (n->ns && n->ns->prefix) {
        q = Str(n->ns->prefix);
        q += ':';
    }
    if (n->name) q += Str(n->name);
    return q;
}

// ---- ChildIndex ----

bool ChildIndex::Build(xmlNodePtr parent, size_t elements, uint64_t generation)
{
    // At most half full, so that a probe for a missing name ends soon.
    size_t size = 16;
    while (size < 2 * elements) size *= 2;
    // A table of the right size is reused for a rebuild. The size is a power of two so that mask_
    // can replace a modulo: 8 elements give 16 slots, 9 give 32.
    if (!slots_ || mask_ + 1 != size) {
        slots_.reset(new (std::nothrow) Slot[size]);
        if (!slots_) {
            mask_ = 0;
            // Generation 0 matches no tree, since a tree's count starts at 1, so a failed index
            // cannot pass for a current one.
            generation_ = 0;
            return false;
        }
        mask_ = size - 1;
    }
    // A reused table still holds the nodes of the former build, which may be gone by now.
    std::fill(slots_.get(), slots_.get() + size, Slot{nullptr, 0});
    elements_ = 0;
    // Walking in document order matters: Add keeps the first node it sees of a name, and that has
    // to be the first child.
    for (xmlNodePtr c = parent->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !c->name) continue;
        Add(c);
    }
    generation_ = generation;
    return true;
}

void ChildIndex::Add(xmlNodePtr c)
{
    // Repeated names are counted as well, so elements_ is an upper bound of the slots in use and
    // the table may grow sooner than strictly needed.
    ++elements_;
    uint32_t h = HashNodeName(c);
    // The joined string is only built for a prefixed name; other names are compared in place.
    std::string qualified = c->ns && c->ns->prefix ? QualifiedName(c) : std::string();
    const char* q = qualified.empty() ? Str(c->name) : qualified.c_str();
    size_t len = qualified.empty() ? std::strlen(q) : qualified.size();
    // Linear probing: hash 0x2B with mask 15 starts at slot 11, goes on to 12 if another name sits
    // there, and wraps from 15 to 0. It ends because at least half the slots stay empty.
    size_t i = h & mask_;
    // A later child of a name already held is never the first of it.
    while (slots_[i].node && !(slots_[i].hash == h && NameIs(slots_[i].node, q, len))) i = (i + 1) & mask_;
    // The probe stopped either at an empty slot, which c takes, or at an earlier child of the same
    // name, which stays.
    if (!slots_[i].node) slots_[i] = Slot{c, h};
}

// The child must already be linked under parent: when the table has to grow, Build walks the
// children again and picks the new one up there. With 16 slots and 8 elements the ninth asks for
// 18, so a table of 32 is built.
bool ChildIndex::Append(xmlNodePtr parent, xmlNodePtr child)
{
    if (child->type != XML_ELEMENT_NODE || !child->name) return true;
    // Kept at most half full.
    if (2 * (elements_ + 1) > mask_ + 1) return Build(parent, elements_ + 1, generation_);
    Add(child);
    return true;
}

xmlNodePtr ChildIndex::Find(const char* name, size_t len) const
{
    // The stored hash rules out most other names cheaply, and NameIs settles equal hashes.
    // Reaching an empty slot proves that the name is absent. The table must have been built
    // before.
    uint32_t h = HashNameBytes(kNameHashSeed, name, len);
    for (size_t i = h & mask_; slots_[i].node; i = (i + 1) & mask_)
        if (slots_[i].hash == h && NameIs(slots_[i].node, name, len)) return slots_[i].node;
    return nullptr;
}

// ---- XmlTree ----

XmlTree::XmlTree(xmlDocPtr doc) : doc_(doc) {}

XmlTree::~XmlTree()
{
    // Node objects each hold a reference on the tree, so none is left at this point. The detached
    // subtrees go first, because freeing a node consults the document's dictionary to see which
    // strings it owns.
    for (xmlNodePtr n : detached_) xmlFreeNode(n);
    xmlFreeDoc(doc_);
}

void XmlTree::Release()
{
    if (--refs_ == 0) delete this;
}

// Past this many node objects, a subtree's nodes are asked instead.
constexpr size_t kFewHolders = 16;

void XmlTree::Held(DomObject* object)
{
    // Puts the object at the head of a doubly linked list, so that both joining and leaving cost
    // the same however many objects are alive.
    object->heldNext_ = held_;
    if (held_) held_->heldPrev_ = object;
    held_ = object;
    ++heldCount_;
}

void XmlTree::Unheld(DomObject* object)
{
    // An object without a predecessor is the head, so held_ has to move on to the next one.
    if (object->heldPrev_)
        object->heldPrev_->heldNext_ = object->heldNext_;
    else
        held_ = object->heldNext_;
    if (object->heldNext_) object->heldNext_->heldPrev_ = object->heldPrev_;
    object->heldPrev_ = object->heldNext_ = nullptr;
    --heldCount_;
}

bool XmlTree::HolderInside(xmlNodePtr root) const
{
    if (root->_private) return true;
    // Both ways give the same answer at different costs. The walk below costs the number of
    // holders times their depth, while HasHolder costs the size of the subtree.
    if (heldCount_ > kFewHolders) return HasHolder(root);
    // Each held node climbs its parents; meeting root on the way means that it lies inside the
    // subtree.
    for (const DomObject* o = held_; o; o = o->heldNext_)
        for (xmlNodePtr n = o->node_; n; n = n->parent)
            if (n == root) return true;
    return false;
}

void XmlTree::Detached(xmlNodePtr root)
{
    // root must already be unlinked, because xmlFreeNode frees the whole subtree without repairing
    // its former neighbours. With a holder inside, the root is remembered until HolderGone or the
    // destructor frees it.
    if (HolderInside(root))
        detached_.insert(root);
    else
        xmlFreeNode(root);
}

void XmlTree::Attached(xmlNodePtr root) { detached_.erase(root); }

void XmlTree::HolderGone(xmlNodePtr node)
{
    if (detached_.empty()) return;  // every node is in the document
    // The climb has to come first, as node itself may be freed by the call below and must not be
    // used by the caller afterwards.
    xmlNodePtr top = Top(node);
    if (top != reinterpret_cast<xmlNodePtr>(doc_)) FreeIfUnheld(top);
}

void XmlTree::FreeIfUnheld(xmlNodePtr root)
{
    auto it = detached_.find(root);
    // A root that is not in the set is not a detached subtree known to this tree, so it is left
    // alone.
    if (it == detached_.end() || HolderInside(root)) return;
    // The entry is removed before the free; left behind, the destructor would free the same node
    // again.
    detached_.erase(it);
    Changed();
    xmlFreeNode(root);
}

// ---- DomObject: identity ----

DomObject::DomObject(DomObject* document, XmlTree* tree, xmlNodePtr node)
    : document_(document), tree_(tree), node_(node)
{
    tree_->AddRef();
    // Only node objects enter themselves in _private and in the tree's list. A document object has
    // no owner document and is found through WrapObject's document argument instead.
    if (document_) {
        document_->AddRef();
        node_->_private = this;
        tree_->Held(this);
    }
}

DomObject::~DomObject()
{
    if (document_) {
        // The object must be out of _private and out of the list before HolderGone asks for
        // holders; otherwise it would find itself and the subtree would not be freed.
        node_->_private = nullptr;
        tree_->Unheld(this);
        tree_->HolderGone(node_);
    }
    // Comes after HolderGone, which still needs the tree. After a reload this can be an older tree
    // than the document's, kept alive by just such references.
    tree_->Release();
    if (document_) document_->Release();
}

DomObject* DomObject::NewDocument()
{
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!doc) return nullptr;
    // Element and attribute names are kept once, as a parsed document keeps them; a
    // document built by the archive repeats a few dozen names over and over.
    doc->dict = xmlDictCreate();
    XmlTree* tree = new XmlTree(doc);
    DomObject* obj = new DomObject(nullptr, tree, reinterpret_cast<xmlNodePtr>(doc));
    // The tree starts with one reference and the object adds its own. Dropping the first leaves
    // obj as the sole owner.
    tree->Release();
    return obj;
}

DomObject* DomObject::WrapObject(DomObject* document, XmlTree* tree, xmlNodePtr node)
{
    if (!node) return nullptr;
    if (node->type == XML_DOCUMENT_NODE) {
        // The document node of an older tree (before a reload) has no object any more.
        if (node != reinterpret_cast<xmlNodePtr>(document->tree_->Doc())) return nullptr;
        // The document node is represented by the document object itself, so it is counted and
        // returned instead of being wrapped.
        document->AddRef();
        return document;
    }
    if (!Visible(node)) return nullptr;
    // An object already attached to the node is reused, which is what keeps one object per node. A
    // new one starts with a count of 1, so both paths give the caller exactly one reference.
    if (node->_private) {
        DomObject* obj = static_cast<DomObject*>(node->_private);
        obj->AddRef();
        return obj;
    }
    return new DomObject(document, tree, node);
}

IXMLDOMNode* DomObject::Wrap(DomObject* document, XmlTree* tree, xmlNodePtr node)
{
    DomObject* obj = WrapObject(document, tree, node);
    return obj ? obj->AsNode() : nullptr;
}

// The cast yields null for another implementation of the interface, which callers answer with
// E_INVALIDARG.
DomObject* DomObject::From(IUnknown* p) { return p ? dynamic_cast<DomObject*>(p) : nullptr; }

IXMLDOMNode* DomObject::AsNode()
{
    // The node interface is reachable through several base classes at different addresses. Using
    // one fixed path per kind gives every caller the same pointer, as COM identity by pointer
    // comparison requires.
    if (IsDocument()) return static_cast<IXMLDOMDocument*>(this);
    return static_cast<IXMLDOMElement*>(this);
}

HRESULT DomObject::WrapOut(xmlNodePtr node, IXMLDOMNode** out)
{
    // A null or invisible node ends as S_FALSE with a null result, so callers can pass the outcome
    // of a search straight in.
    if (!out) return E_POINTER;
    *out = Wrap(Owner(), tree_, node);
    return *out ? S_OK : S_FALSE;
}

HRESULT DomObject::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The class implements all the interfaces at once, so the node's type decides which ones may
    // be asked for: a text node refuses IXMLDOMElement, for example.
    xmlElementType t = node_->type;
    if (riid == IID_IUnknown || riid == IID_IXMLDOMNode)
        *ppv = AsNode();
    else if (riid == IID_IXMLDOMElement && t == XML_ELEMENT_NODE)
        *ppv = static_cast<IXMLDOMElement*>(this);
    else if (riid == IID_IXMLDOMText && (t == XML_TEXT_NODE || t == XML_CDATA_SECTION_NODE))
        *ppv = static_cast<IXMLDOMText*>(this);
    else if (riid == IID_IXMLDOMProcessingInstruction && t == XML_PI_NODE)
        *ppv = static_cast<IXMLDOMProcessingInstruction*>(this);
    else if (riid == IID_IXMLDOMDocument && IsDocument())
        *ppv = static_cast<IXMLDOMDocument*>(this);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG DomObject::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG DomObject::Release()
{
    // The count is kept in a local, since no member may be read once the object has deleted
    // itself.
    long n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

// ---- IXMLDOMNode ----

HRESULT DomObject::get_nodeName(BSTR* name)
{
    if (!name) return E_POINTER;
    switch (node_->type) {
    case XML_ELEMENT_NODE:
    case XML_PI_NODE: return ToBstrOut(QualifiedName(node_).c_str(), name);
    case XML_TEXT_NODE: return ToBstrOut("#text", name);
    case XML_CDATA_SECTION_NODE: return ToBstrOut("#cdata-section", name);
    case XML_COMMENT_NODE: return ToBstrOut("#comment", name);
    default: return ToBstrOut("#document", name);
    }
}

HRESULT DomObject::get_nodeValue(VARIANT* value)
{
    if (!value) return E_POINTER;
    // VariantInit does not free what the variant held before, so the caller passes one without
    // content of its own.
    VariantInit(value);
    if (!TextLike(node_)) {
        value->vt = VT_NULL;
        return S_FALSE;
    }
    value->bstrVal = ToBstr(Content(node_).c_str());
    if (!value->bstrVal) return E_OUTOFMEMORY;
    // The type is set last: if the allocation fails, the variant is still VT_EMPTY and holds
    // nothing to free.
    value->vt = VT_BSTR;
    return S_OK;
}

HRESULT DomObject::put_nodeValue(VARIANT value)
{
    if (!TextLike(node_)) return E_FAIL;
    VARIANT text;
    VariantInit(&text);
    // Converts into a variant of its own, so numbers and other convertible types are accepted and
    // the caller's value is not altered. The copy is cleared whether or not put_data succeeds.
    HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    hr = put_data(text.bstrVal);
    VariantClear(&text);
    return hr;
}

HRESULT DomObject::get_nodeType(DOMNodeType* type)
{
    if (!type) return E_POINTER;
    switch (node_->type) {
    case XML_ELEMENT_NODE: *type = NODE_ELEMENT; break;
    case XML_TEXT_NODE: *type = NODE_TEXT; break;
    case XML_CDATA_SECTION_NODE: *type = NODE_CDATA_SECTION; break;
    case XML_PI_NODE: *type = NODE_PROCESSING_INSTRUCTION; break;
    case XML_COMMENT_NODE: *type = NODE_COMMENT; break;
    case XML_DOCUMENT_NODE: *type = NODE_DOCUMENT; break;
    default: *type = NODE_INVALID; break;
    }
    return S_OK;
}

HRESULT DomObject::get_parentNode(IXMLDOMNode** parent)
{
    if (!parent) return E_POINTER;
    *parent = nullptr;
    // The root of a detached subtree and a new node have no parent and give S_FALSE.
    if (IsDocument() || !node_->parent) return S_FALSE;
    return WrapOut(node_->parent, parent);
}

HRESULT DomObject::get_childNodes(IXMLDOMNodeList** children)
{
    std::vector<IXMLDOMNode*> nodes;
    if (!TextLike(node_)) {
        // Each Wrap adds a reference, which passes to the list. DTD nodes wrap to null and are
        // skipped.
        for (xmlNodePtr c = node_->children; c; c = c->next)
            if (IXMLDOMNode* n = Wrap(Owner(), tree_, c)) nodes.push_back(n);
    }
    return NewList(std::move(nodes), children);
}

HRESULT DomObject::get_firstChild(IXMLDOMNode** child)
{
    if (!child) return E_POINTER;
    *child = nullptr;
    if (TextLike(node_)) return S_FALSE;
    return WrapOut(FirstVisible(node_->children), child);
}

HRESULT DomObject::get_lastChild(IXMLDOMNode** child)
{
    if (!child) return E_POINTER;
    *child = nullptr;
    if (TextLike(node_)) return S_FALSE;
    return WrapOut(LastVisible(node_->last), child);
}

HRESULT DomObject::get_previousSibling(IXMLDOMNode** sibling)
{
    if (!sibling) return E_POINTER;
    *sibling = nullptr;
    // For a document object node_ is an xmlDoc behind a cast, and a document has no siblings to
    // offer.
    if (IsDocument()) return S_FALSE;
    return WrapOut(LastVisible(node_->prev), sibling);
}

HRESULT DomObject::get_nextSibling(IXMLDOMNode** sibling)
{
    if (!sibling) return E_POINTER;
    *sibling = nullptr;
    if (IsDocument()) return S_FALSE;
    return WrapOut(FirstVisible(node_->next), sibling);
}

HRESULT DomObject::Insert(IXMLDOMNode* newChild, xmlNodePtr ref, xmlNodePtr replaced, IXMLDOMNode** out)
{
    if (out) *out = nullptr;
    DomObject* child = From(newChild);
    // Comparing trees, not documents, also refuses nodes held from before the document was
    // reloaded. All checks come before the first change, so a refused call leaves the tree as it
    // was.
    if (!child || child->IsDocument() || child->tree_ != tree_) return E_INVALIDARG;
    xmlNodePtr parent = node_;
    xmlNodePtr c = child->node_;
    if (parent->type != XML_ELEMENT_NODE && parent->type != XML_DOCUMENT_NODE) return E_FAIL;
    if (ref && ref->parent != parent) return E_INVALIDARG;
    // Climbs from this node to the top. Meeting c means it is this node or an ancestor of it, and
    // linking it here would close a loop.
    for (xmlNodePtr a = parent; a; a = a->parent)
        if (a == c) return E_INVALIDARG;
    if (parent->type == XML_DOCUMENT_NODE) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) return E_FAIL;
        if (c->type == XML_ELEMENT_NODE) {
            xmlNodePtr root = xmlDocGetRootElement(tree_->Doc());
            // A second root element is refused, but moving the present root within the document is
            // allowed, and so is putting a new one beside the root that raw_replaceChild removes
            // right afterwards.
            if (root && root != c && root != replaced) return E_FAIL;
        }
    }
    // Inserting a node before itself changes nothing. Going on would unlink ref and then link c
    // next to itself.
    if (c != ref) {
        // A parentless node put at the end leaves the first child of each other name as it was, so
        // the indexes of other nodes stay current. Anything else raises the generation and makes
        // every index stale.
        const bool appendedNew = !c->parent && !ref;
        if (!appendedNew) tree_->Changed();
        xmlNodePtr oldTop = nullptr;
        if (c->parent) {
            // Has to be read before the unlink, after which c no longer leads to its old tree top.
            oldTop = Top(c);
            xmlUnlinkNode(c);
        } else {
            // A parentless c was recorded as a detached root. It must leave that set, or it would
            // be freed apart from its new parent.
            tree_->Attached(c);
        }
        Link(parent, c, ref);
        if (appendedNew) Appended(c);
        // c may have been the only held node of a detached subtree. With c moved out, nothing
        // holds the rest, so it is freed here.
        if (oldTop) tree_->HolderGone(oldTop);
    }
    if (out) {
        newChild->AddRef();
        *out = newChild;
    }
    return S_OK;
}

HRESULT DomObject::raw_insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** out)
{
    // Stays null for an empty, null or omitted argument, which makes Insert append. VT_ERROR is
    // how COM passes an omitted optional argument. Whether ref is a child of this node is checked
    // in Insert.
    xmlNodePtr ref = nullptr;
    if (refChild.vt == VT_UNKNOWN || refChild.vt == VT_DISPATCH) {
        if (refChild.punkVal) {
            DomObject* r = From(refChild.punkVal);
            if (!r || r->tree_ != tree_ || r->IsDocument()) return E_INVALIDARG;
            ref = r->node_;
        }
    } else if (refChild.vt != VT_EMPTY && refChild.vt != VT_NULL && refChild.vt != VT_ERROR) {
        return E_INVALIDARG;
    }
    return Insert(newChild, ref, nullptr, out);
}

HRESULT DomObject::raw_replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** out)
{
    if (out) *out = nullptr;
    DomObject* old = From(oldChild);
    if (!old || old->tree_ != tree_ || old->IsDocument() || old->node_->parent != node_) return E_INVALIDARG;
    // Replacing a node by itself must stop here: Insert would do nothing, and the unlink below
    // would then remove the node.
    if (From(newChild) == old) {
        if (out) {
            oldChild->AddRef();
            *out = oldChild;
        }
        return S_OK;
    }
    // The new node goes in before the old one is cut out, so it takes exactly that position, and a
    // refusal leaves the old child in place. No result is asked for, because this method returns
    // the old child.
    HRESULT hr = Insert(newChild, old->node_, old->node_, nullptr);
    if (FAILED(hr)) return hr;
    tree_->Changed();
    xmlUnlinkNode(old->node_);
    // The caller's object still holds the old node, so it is kept as a detached root and not
    // freed.
    tree_->Detached(old->node_);
    if (out) {
        oldChild->AddRef();
        *out = oldChild;
    }
    return S_OK;
}

HRESULT DomObject::raw_removeChild(IXMLDOMNode* child, IXMLDOMNode** out)
{
    if (out) *out = nullptr;
    DomObject* c = From(child);
    if (!c || c->tree_ != tree_ || c->IsDocument() || c->node_->parent != node_) return E_INVALIDARG;
    c->AddRef();  // keeps the node while it is cut out
    tree_->Changed();
    xmlUnlinkNode(c->node_);
    tree_->Detached(c->node_);
    // The reference taken above either becomes the caller's result or is dropped here; dropping it
    // may be what frees the node if no one else holds it.
    if (out)
        *out = child;
    else
        c->Release();
    return S_OK;
}

HRESULT DomObject::raw_appendChild(IXMLDOMNode* newChild, IXMLDOMNode** out)
{
    return Insert(newChild, nullptr, nullptr, out);
}

HRESULT DomObject::raw_hasChildNodes(VARIANT_BOOL* has)
{
    if (!has) return E_POINTER;
    // Only visible children count: a document with nothing but a DTD reports none.
    bool any = !TextLike(node_) && FirstVisible(node_->children);
    *has = any ? VARIANT_TRUE : VARIANT_FALSE;
    return any ? S_OK : S_FALSE;
}

HRESULT DomObject::get_ownerDocument(IXMLDOMDocument** document)
{
    if (!document) return E_POINTER;
    *document = nullptr;
    if (IsDocument()) return S_FALSE;
    document_->AddRef();
    *document = static_cast<IXMLDOMDocument*>(document_);
    return S_OK;
}

HRESULT DomObject::raw_cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone)
{
    if (!clone) return E_POINTER;
    *clone = nullptr;
    if (IsDocument()) {
        xmlDocPtr copy = xmlCopyDoc(tree_->Doc(), deep ? 1 : 0);
        if (!copy) return E_OUTOFMEMORY;
        DomObject* doc = NewDocument();
        if (!doc) {
            // No tree owns the copy yet, so it has to be freed by hand on this path.
            xmlFreeDoc(copy);
            return E_OUTOFMEMORY;
        }
        // The new document gives up the empty tree it was made with and takes over the copy, which
        // must not be freed here any more.
        doc->ReplaceTree(copy, tree_->encoding);
        *clone = doc->AsNode();
        return S_OK;
    }
    // libxml2 copies the whole subtree for 1, and only attributes and namespaces for 2, so a
    // shallow clone of an element keeps its attributes.
    xmlNodePtr copy = xmlDocCopyNode(node_, tree_->Doc(), deep ? 1 : 2);
    if (!copy) return E_OUTOFMEMORY;
    // The copy has no parent. Recording it as a detached root lets it be freed when its last
    // holder lets go.
    tree_->Adopt(copy);
    *clone = Wrap(Owner(), tree_, copy);
    return S_OK;
}

HRESULT DomObject::get_text(BSTR* text)
{
    if (!text) return E_POINTER;
    std::string joined;
    const char* s = TextOf(node_, joined);
    *text = s ? ToBstr(s) : ToBstr(joined.data(), joined.size());
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT DomObject::get_textUtf8(std::string* text)
{
    if (!text) return E_POINTER;
    std::string joined;
    const char* s = TextOf(node_, joined);
    if (s)
        text->assign(s);
    else
        *text = std::move(joined);
    return S_OK;
}

HRESULT DomObject::put_text(BSTR text)
{
    std::string value = ToUtf8(text);
    return SetText(value.data(), value.size());
}

HRESULT DomObject::put_textUtf8(const char* text, size_t len)
{
    // A null pointer is accepted with length 0 and means the empty text.
    if (!text && len > 0) return E_POINTER;
    return SetText(text, len);
}

HRESULT DomObject::SetText(const char* text, size_t len)
{
    if (IsDocument()) return E_FAIL;
    if (TextLike(node_)) return SetData(std::string(text, len));
    // Only element children are indexed; texts come and go unseen.
    for (xmlNodePtr c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) {
            // One element child is enough to make the indexes stale, so the count is raised once,
            // before the first child is unlinked.
            tree_->Changed();
            break;
        }
    xmlNodePtr c = node_->children;
    while (c) {
        // Read ahead, since Detached frees c unless someone holds it or a node inside it. Held
        // children live on as detached roots.
        xmlNodePtr next = c->next;
        xmlUnlinkNode(c);
        tree_->Detached(c);
        c = next;
    }
    if (len > 0) {
        xmlNodePtr t = NewText(tree_->Doc(), text, len);
        if (!t) return E_OUTOFMEMORY;
        // The text is linked as it is, without entity parsing, so "&" in it stays a plain
        // character. No index needs to learn of it.
        Link(node_, t, nullptr);
    }
    return S_OK;
}

// The node as XML text in UTF-8: the children of a document one per line.
bool DomObject::DumpXml(xmlBufferPtr buf)
{
    if (IsDocument()) {
        bool first = true;
        for (xmlNodePtr c = tree_->Doc()->children; c; c = c->next) {
            if (!Visible(c)) continue;
            // The separator is written before each visible child but the first, so the text
            // neither starts nor ends with an added line break.
            if (!first) xmlBufferCCat(buf, "\r\n");
            first = false;
            xmlNodeDump(buf, tree_->Doc(), c, 0, 0);
        }
    } else {
        xmlNodeDump(buf, tree_->Doc(), node_, 0, 0);
    }
    return xmlBufferContent(buf) != nullptr;
}

HRESULT DomObject::get_xml(BSTR* xml)
{
    if (!xml) return E_POINTER;
    *xml = nullptr;
    xmlBufferPtr buf = xmlBufferCreate();
    if (!buf) return E_OUTOFMEMORY;
    if (DumpXml(buf)) *xml = ToBstr(Str(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
    // The BSTR is a copy, so the buffer can go on success and on failure alike.
    xmlBufferFree(buf);
    return *xml ? S_OK : E_OUTOFMEMORY;
}

HRESULT DomObject::raw_appendXmlUtf8(std::string* xml)
{
    if (!xml) return E_POINTER;
    // AppendPlainXml is tried first; when it returns false, and for documents, the text comes from
    // the libxml2 dump below.
    if (!IsDocument() && AppendPlainXml(tree_->Doc(), node_, *xml)) return S_OK;
    xmlBufferPtr buf = xmlBufferCreate();
    if (!buf) return E_OUTOFMEMORY;
    const bool dumped = DumpXml(buf);
    if (dumped) xml->append(Str(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return dumped ? S_OK : E_OUTOFMEMORY;
}

const ChildIndex* DomObject::Index() const
{
    // A stale index counts as none but is kept, so that a later build can reuse its table. The
    // returned pointer is good only until the tree next changes.
    return index_ && index_->Generation() == tree_->Generation() ? index_.get() : nullptr;
}

void DomObject::Indexed(size_t passed)
{
    // Only a pass over many children is worth an index for the next lookups.
    if (passed < ChildIndex::kMinChildren || node_->type != XML_ELEMENT_NODE) return;
    // FindChild stops at a match, so passed can be far below the real number. A match at child 10
    // of 100 reports 9, yet the table must be sized for 100, which gives 256 slots.
    size_t elements = 0;
    for (xmlNodePtr c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) ++elements;
    if (!index_) index_.reset(new (std::nothrow) ChildIndex);
    // Out of memory: the children are searched one by one.
    if (index_ && !index_->Build(node_, elements, tree_->Generation())) index_.reset();
}

void DomObject::Appended(xmlNodePtr child)
{
    // A stale index is left alone; the next long search rebuilds it. If the append runs out of
    // memory the index is dropped, because it would lack the new child.
    if (Index() && !index_->Append(node_, child)) index_.reset();
}

HRESULT DomObject::FindChild(const char* name, size_t len, xmlNodePtr& found)
{
    found = nullptr;
    // An element's name is always a valid name, so the text is validated only when
    // nothing matched.
    bool any = len == 1 && name[0] == '*';
    if (!TextLike(node_) && len > 0) {
        if (const ChildIndex* index = any ? nullptr : Index()) {
            // The index covers the name of every element child, so a miss here is final and no
            // walk is needed.
            found = index->Find(name, len);
        } else {
            size_t passed = 0;
            for (xmlNodePtr c = node_->children; c && !found; c = c->next) {
                if (c->type != XML_ELEMENT_NODE) continue;
                if (any || NameIs(c, name, len))
                    found = c;
                else
                    ++passed;
            }
            // Only children of other names were counted, so an early match builds nothing, while a
            // long miss or a late match prepares the next lookup.
            Indexed(passed);
        }
        if (found) return S_OK;
    }
    // This tells a valid name that is absent, S_FALSE, from text that could never be one, such as
    // "a/b", E_INVALIDARG.
    if (!PlainName(name, len, any)) return E_INVALIDARG;
    return S_FALSE;
}

HRESULT DomObject::raw_selectNodes(BSTR expression, IXMLDOMNodeList** nodes)
{
    if (!nodes) return E_POINTER;
    *nodes = nullptr;
    Utf8Name name(expression);
    bool any = false;
    if (!PlainName(name.data(), name.size(), any)) return E_INVALIDARG;
    std::vector<IXMLDOMNode*> found;
    if (!TextLike(node_)) {
        // No child before the first of that name matches.
        const ChildIndex* index = any ? nullptr : Index();
        // With an index the walk starts at the first match; if the name is not indexed, first is
        // null and the list stays empty.
        xmlNodePtr first = index ? index->Find(name.data(), name.size()) : node_->children;
        size_t passed = 0;
        for (xmlNodePtr c = first; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            // Matches are counted too, since this loop runs through all children and the full
            // length is what makes an index worthwhile.
            ++passed;
            if (any || NameIs(c, name.data(), name.size())) found.push_back(Wrap(Owner(), tree_, c));
        }
        // "*" gains nothing from an index, and a current one needs no rebuilding.
        if (!index && !any) Indexed(passed);
    }
    return NewList(std::move(found), nodes);
}

HRESULT DomObject::raw_selectSingleNode(BSTR expression, IXMLDOMNode** node)
{
    if (!node) return E_POINTER;
    *node = nullptr;
    Utf8Name name(expression);
    xmlNodePtr found = nullptr;
    HRESULT hr = FindChild(name.data(), name.size(), found);
    return hr == S_OK ? WrapOut(found, node) : hr;
}

HRESULT DomObject::raw_selectChildElement(const char* name, size_t len, IXMLDOMElement** child)
{
    if (!child) return E_POINTER;
    *child = nullptr;
    if (!name && len > 0) return E_POINTER;
    xmlNodePtr found = nullptr;
    HRESULT hr = FindChild(name, len, found);
    // found is an element here, so WrapObject does not return null and the cast to the element
    // interface holds.
    if (hr != S_OK) return hr;
    *child = static_cast<IXMLDOMElement*>(WrapObject(Owner(), tree_, found));
    return S_OK;
}

HRESULT DomObject::raw_appendChildElement(const char* name, size_t len, IXMLDOMElement** child)
{
    if (!child) return E_POINTER;
    *child = nullptr;
    if (node_->type != XML_ELEMENT_NODE) return E_FAIL;
    if (!name || len == 0 || !ValidName(name, len)) return E_INVALIDARG;
    // The name as the document keeps it, looked up by its length rather than copied first.
    xmlDocPtr doc = tree_->Doc();
    // The dictionary takes the length as an int, and libxml2 names end at a NUL. Names beyond
    // either limit take the copying path.
    const bool whole = len <= INT_MAX && !std::memchr(name, 0, len);
    const xmlChar* kept =
        doc->dict && whole ? xmlDictLookup(doc->dict, reinterpret_cast<const xmlChar*>(name), static_cast<int>(len)) : nullptr;
    // The dictionary owns the kept name and the node only borrows it, so nothing is copied.
    // Freeing the node recognises dictionary strings and leaves them alone.
    xmlNodePtr c = kept ? xmlNewDocNodeEatName(doc, nullptr, const_cast<xmlChar*>(kept), nullptr)
                        : xmlNewDocNode(doc, nullptr, X(std::string(name, len)), nullptr);
    if (!c) return E_OUTOFMEMORY;
    Link(node_, c, nullptr);
    // The new element goes straight under its parent and needs no Adopt. The generation is not
    // raised either, so other nodes' indexes stay usable while a large document is being built.
    Appended(c);
    *child = static_cast<IXMLDOMElement*>(WrapObject(Owner(), tree_, c));
    return S_OK;
}

// ---- IXMLDOMElement ----

HRESULT DomObject::get_tagName(BSTR* name)
{
    if (node_->type != XML_ELEMENT_NODE) return E_FAIL;
    return get_nodeName(name);
}

HRESULT DomObject::raw_getAttribute(BSTR name, VARIANT* value)
{
    if (!value) return E_POINTER;
    VariantInit(value);
    // Set before the checks, so a wrong node type, a missing attribute and a failed allocation all
    // leave a null variant.
    value->vt = VT_NULL;
    if (node_->type != XML_ELEMENT_NODE) return E_FAIL;
    Utf8Name n(name);
    xmlAttrPtr a = FindAttribute(node_, n.data(), n.size());
    if (!a) return S_FALSE;
    // Most values are one text node, read in place.
    xmlNodePtr t = a->children;
    // Several children or an entity reference need joining by Content, and so does an attribute
    // without children, which gives the empty string.
    bool single = t && !t->next && (t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE);
    BSTR b = single ? ToBstr(t->content ? Str(t->content) : "") : ToBstr(Content(reinterpret_cast<xmlNodePtr>(a)).c_str());
    if (!b) return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    value->bstrVal = b;
    return S_OK;
}

HRESULT DomObject::raw_setAttribute(BSTR name, VARIANT value)
{
    if (node_->type != XML_ELEMENT_NODE) return E_FAIL;
    Utf8Name n(name);
    if (n.size() == 0 || !ValidName(n.data(), n.size())) return E_INVALIDARG;
    VARIANT text;
    VariantInit(&text);
    HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    // v is a copy of its own, which is why the variant can be cleared before the attribute is set.
    std::string v = ToUtf8(text.bstrVal);
    VariantClear(&text);
    return SetAttribute(n.data(), n.size(), v.data(), v.size());
}

HRESULT DomObject::raw_setAttributeUtf8(const char* name, size_t nameLen, const char* value, size_t valueLen)
{
    if (node_->type != XML_ELEMENT_NODE) return E_FAIL;
    if (!name || nameLen == 0 || !ValidName(name, nameLen)) return E_INVALIDARG;
    if (!value && valueLen > 0) return E_POINTER;
    // Replaces a null value by an empty string, because SetAttribute reads through the pointer.
    return SetAttribute(name, nameLen, value ? value : "", valueLen);
}

HRESULT DomObject::SetAttribute(const char* name, size_t nameLen, const char* value, size_t valueLen)
{
    // libxml2 takes names up to a NUL: a short one is copied on the stack.
    char shortName[64];
    std::string longName;
    const char* n = shortName;
    // Up to 63 bytes fit with the closing NUL. Longer names go to longName, which has to outlive
    // n.
    if (nameLen < sizeof shortName) {
        std::memcpy(shortName, name, nameLen);
        shortName[nameLen] = 0;
    } else {
        longName.assign(name, nameLen);
        n = longName.c_str();
    }
    const size_t valueBytes = strnlen(value, valueLen);  // libxml2 reads up to a NUL
    xmlAttrPtr a = FindAttribute(node_, name, nameLen);
    // Only a name without a prefix takes this shortcut. One with a colon is left to xmlSetProp
    // below, which looks up the namespace of its prefix.
    if (!a && !std::memchr(name, ':', nameLen) && !std::memchr(name, 0, nameLen)) {
        // A new attribute at the end; xmlSetProp would look for it once more.
        a = xmlNewProp(node_, reinterpret_cast<const xmlChar*>(n), nullptr);
        if (!a) return E_OUTOFMEMORY;
    }
    // The new text is made before the old one is freed, so an attribute that has a value keeps it
    // when memory runs out.
    if (a) {
        // In place, so that a rewritten attribute keeps its position.
        xmlNodePtr t = NewText(tree_->Doc(), value, valueBytes);
        if (!t) {
            if (!a->children) xmlRemoveProp(a);
            return E_OUTOFMEMORY;
        }
        // Attribute texts are not handed out as DomObjects, so the old value can be freed without
        // asking for holders.
        xmlFreeNodeList(a->children);
        t->parent = reinterpret_cast<xmlNodePtr>(a);
        // Both ends must point to the single new node. It is linked by hand, so its parent was set
        // above as well.
        a->children = a->last = t;
        return S_OK;
    }
    const std::string v(value, valueBytes);
    return xmlSetProp(node_, reinterpret_cast<const xmlChar*>(n), X(v)) ? S_OK : E_OUTOFMEMORY;
}

HRESULT DomObject::raw_removeAttribute(BSTR name)
{
    if (node_->type != XML_ELEMENT_NODE) return E_FAIL;
    xmlAttrPtr a = FindAttribute(node_, ToUtf8(name));
    if (!a) return S_FALSE;
    xmlRemoveProp(a);
    return S_OK;
}

HRESULT DomObject::raw_getElementsByTagName(BSTR pattern, IXMLDOMNodeList** nodes)
{
    if (!nodes) return E_POINTER;
    *nodes = nullptr;
    TagPattern p;
    if (!ParsePattern(pattern, p)) return E_INVALIDARG;
    if (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE) return E_FAIL;
    // Only elements count as outer, and with "*" every element does.
    auto isOuter = [&](xmlNodePtr n) { return n->type == XML_ELEMENT_NODE && (p.outerAny || NameIs(n, p.outer)); };
    std::vector<IXMLDOMNode*> found;
    xmlNodePtr root = node_;
    int outerAbove = 0;  // elements of the outer name on the path from root to cur
    xmlNodePtr cur = root->children;
    while (cur) {
        // Tested before cur itself is counted, so "A//A" finds an A only when another A lies above
        // it. The starting node does not count as outer either.
        if (cur->type == XML_ELEMENT_NODE && (!p.nested || outerAbove > 0) && (p.innerAny || NameIs(cur, p.inner)))
            found.push_back(Wrap(Owner(), tree_, cur));
        if (cur->type == XML_ELEMENT_NODE && cur->children) {
            // Counted only when the walk goes down into cur, which matches the one decrement on
            // leaving it. For "A//B" in <r><A><B/></A><B/></r> the count is 1 at the first B,
            // which matches, and back at 0 at the second, which does not.
            if (p.nested && isOuter(cur)) ++outerAbove;
            cur = cur->children;
            continue;
        }
        // Climbs until some ancestor has a next sibling. The walk is a loop, not a recursion, so
        // deep documents use no extra stack.
        while (cur != root && !cur->next) {
            cur = cur->parent;
            if (cur != root && p.nested && isOuter(cur)) --outerAbove;
        }
        // Back at root the walk ends; its siblings are outside the search.
        cur = cur == root ? nullptr : cur->next;
    }
    return NewList(std::move(found), nodes);
}

// ---- IXMLDOMText, IXMLDOMProcessingInstruction ----

HRESULT DomObject::get_data(BSTR* data)
{
    if (!data) return E_POINTER;
    if (!TextLike(node_)) return E_FAIL;
    return ToBstrOut(Content(node_).c_str(), data);
}

HRESULT DomObject::put_data(BSTR data)
{
    if (!TextLike(node_)) return E_FAIL;
    return SetData(ToUtf8(data));
}

HRESULT DomObject::SetData(const std::string& value)
{
    // "?>" would end the instruction early when the node is written as XML, and "--" is not
    // allowed inside a comment, so both are refused before anything changes.
    if (node_->type == XML_PI_NODE && value.find("?>") != std::string::npos) return E_INVALIDARG;
    if (node_->type == XML_COMMENT_NODE && value.find("--") != std::string::npos) return E_INVALIDARG;
    // Only text-like nodes get here, and for those libxml2 stores the string as it stands. It also
    // recognises the short form made by NewText and does not try to free it.
    xmlNodeSetContent(node_, X(value));
    return S_OK;
}

HRESULT DomObject::get_target(BSTR* target)
{
    if (!target) return E_POINTER;
    if (node_->type != XML_PI_NODE) return E_FAIL;
    return ToBstrOut(Str(node_->name), target);
}

// ---- DomNodeList ----

DomNodeList::~DomNodeList()
{
    // The list owns one reference per entry, which is why its nodes stay valid after being removed
    // from the tree.
    for (IXMLDOMNode* n : nodes_) n->Release();
}

HRESULT DomNodeList::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IXMLDOMNodeList) return E_NOINTERFACE;
    *ppv = static_cast<IXMLDOMNodeList*>(this);
    AddRef();
    return S_OK;
}

ULONG DomNodeList::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG DomNodeList::Release()
{
    long n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

HRESULT DomNodeList::get_item(long index, IXMLDOMNode** node)
{
    if (!node) return E_POINTER;
    *node = nullptr;
    // The sign is tested before the cast, which would turn -1 into a huge index. The entry handed
    // out gets a reference of its own, besides the list's.
    if (index < 0 || static_cast<size_t>(index) >= nodes_.size()) return S_FALSE;
    *node = nodes_[static_cast<size_t>(index)];
    (*node)->AddRef();
    return S_OK;
}

HRESULT DomNodeList::get_length(long* length)
{
    if (!length) return E_POINTER;
    *length = static_cast<long>(nodes_.size());
    return S_OK;
}

HRESULT DomNodeList::raw_nextNode(IXMLDOMNode** node)
{
    if (!node) return E_POINTER;
    *node = nullptr;
    // At the end the cursor stays where it is, so further calls keep returning S_FALSE until
    // raw_reset.
    if (cursor_ >= nodes_.size()) return S_FALSE;
    *node = nodes_[cursor_++];
    (*node)->AddRef();
    return S_OK;
}

HRESULT DomNodeList::raw_reset()
{
    // get_item does not use the cursor, so indexed access and raw_nextNode can be mixed freely.
    cursor_ = 0;
    return S_OK;
}

// ---- DomParseError ----

HRESULT DomParseError::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // One object serves both IDs with the same pointer. Any other ID leaves the result null and
    // the count unchanged.
    if (riid != IID_IUnknown && riid != IID_IXMLDOMParseError) return E_NOINTERFACE;
    *ppv = static_cast<IXMLDOMParseError*>(this);
    AddRef();
    return S_OK;
}

ULONG DomParseError::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG DomParseError::Release()
{
    long n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

HRESULT DomParseError::get_errorCode(long* code)
{
    if (!code) return E_POINTER;
    *code = code_;
    return S_OK;
}

// The texts and positions are copies taken when the object was made, so a later load of the
// document does not change an error already handed out.
HRESULT DomParseError::get_reason(BSTR* reason) { return ToBstrOut(reason_.c_str(), reason); }

HRESULT DomParseError::get_line(long* line)
{
    if (!line) return E_POINTER;
    *line = line_;
    return S_OK;
}

HRESULT DomParseError::get_linepos(long* column)
{
    if (!column) return E_POINTER;
    *column = column_;
    return S_OK;
}

HRESULT DomParseError::get_url(BSTR* url) { return ToBstrOut(url_.c_str(), url); }

}  // namespace xmldom
