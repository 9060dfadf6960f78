// The objects behind the DOM interfaces (internal to platform/xml).
//
// A XmlTree owns one libxml2 document and the subtrees cut out of it. Every node handed
// out is one DomObject, found again through the node's _private field, holding a
// reference on its tree and on its document object; a subtree that has left the tree is
// freed once no DomObject inside it is held any more. Nodes are never merged or freed
// behind a holder's back (libxml2's merging of adjacent text nodes is not used).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <libxml/tree.h>

#include "platform/xml/domdocument.h"
#include "platform/xml/xmlparser.h"

struct IStream;

namespace xmldom {

class DomObject;

class XmlTree {
public:
    explicit XmlTree(xmlDocPtr doc);
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    void AddRef() { ++refs_; }
    void Release();

    xmlDocPtr Doc() const { return doc_; }
    // The encoding save writes when the document has no "xml" instruction ("" = GB2312).
    std::string encoding;

    // root has just been unlinked from its parent: free it unless a holder is inside.
    void Detached(xmlNodePtr root);
    // root (a detached subtree's root, or a new node) has been linked into a parent.
    void Attached(xmlNodePtr root);
    // A holder inside the subtree of node let go: free the subtree if it is detached and
    // no holder is left inside.
    void HolderGone(xmlNodePtr node);
    // A new node not yet in any tree.
    void Adopt(xmlNodePtr root) { detached_.insert(root); }
    // The node objects alive, in a list of their own (DomObject's constructor and
    // destructor): while they are few, whether a subtree holds one is asked of them
    // rather than of every node of the subtree.
    void Held(DomObject* object);
    void Unheld(DomObject* object);

    // Counts the changes to the element children of any node of the tree (moves, unlinks,
    // frees): what was learnt about a node's children holds while the count stays the
    // same. A new element appended to a node changes that node's children only, and its
    // index takes it in (DomObject::Appended).
    uint64_t Generation() const { return generation_; }
    void Changed() { ++generation_; }

private:
    ~XmlTree();
    void FreeIfUnheld(xmlNodePtr root);
    bool HolderInside(xmlNodePtr root) const;

    uint64_t generation_ = 1;
    std::atomic<long> refs_{1};
    xmlDocPtr doc_;
    std::unordered_set<xmlNodePtr> detached_;
    DomObject* held_ = nullptr;
    size_t heldCount_ = 0;
};

// The first child element of each name of one element, found by a hash of the name
// (prefix:local, as the DOM shows it); built for elements with many children, whose
// keys would otherwise each cost a pass over the children.
class ChildIndex {
public:
    static constexpr size_t kMinChildren = 8;

    uint64_t Generation() const { return generation_; }
    // Indexes the element children of parent (elements: how many there are) as of
    // generation; false when out of memory.
    bool Build(xmlNodePtr parent, size_t elements, uint64_t generation);
    // Takes in a new element just linked as parent's last child (appending changes no
    // other element's children); false when out of memory.
    bool Append(xmlNodePtr parent, xmlNodePtr child);
    xmlNodePtr Find(const char* name, size_t len) const;

private:
    struct Slot {
        xmlNodePtr node;
        uint32_t hash;
    };
    // Puts node into the table unless an earlier child of its name is there.
    void Add(xmlNodePtr node);
    std::unique_ptr<Slot[]> slots_;
    size_t mask_ = 0;
    size_t elements_ = 0;
    uint64_t generation_ = 0;
};

class DomObject final : public IXMLDOMElement,
                        public IXMLDOMText,
                        public IXMLDOMProcessingInstruction,
                        public IXMLDOMDocument {
public:
    // A new, empty document.
    static DomObject* NewDocument();
    // The object of node (same object for the same node), one new reference; null for
    // null. document is the owner document object, tree the node's tree.
    static IXMLDOMNode* Wrap(DomObject* document, XmlTree* tree, xmlNodePtr node);
    static DomObject* WrapObject(DomObject* document, XmlTree* tree, xmlNodePtr node);
    // The object behind a caller's interface pointer, or null when it is not ours.
    static DomObject* From(IUnknown* p);

    IXMLDOMNode* AsNode();
    xmlNodePtr Node() const { return node_; }
    XmlTree* Tree() const { return tree_; }
    bool IsDocument() const { return document_ == nullptr; }

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IXMLDOMNode
    HRESULT get_nodeName(BSTR* name) override;
    HRESULT get_nodeValue(VARIANT* value) override;
    HRESULT put_nodeValue(VARIANT value) override;
    HRESULT get_nodeType(DOMNodeType* type) override;
    HRESULT get_parentNode(IXMLDOMNode** parent) override;
    HRESULT get_childNodes(IXMLDOMNodeList** children) override;
    HRESULT get_firstChild(IXMLDOMNode** child) override;
    HRESULT get_lastChild(IXMLDOMNode** child) override;
    HRESULT get_previousSibling(IXMLDOMNode** sibling) override;
    HRESULT get_nextSibling(IXMLDOMNode** sibling) override;
    HRESULT raw_insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** out) override;
    HRESULT raw_replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** out) override;
    HRESULT raw_removeChild(IXMLDOMNode* child, IXMLDOMNode** out) override;
    HRESULT raw_appendChild(IXMLDOMNode* newChild, IXMLDOMNode** out) override;
    HRESULT raw_hasChildNodes(VARIANT_BOOL* has) override;
    HRESULT get_ownerDocument(IXMLDOMDocument** document) override;
    HRESULT raw_cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) override;
    HRESULT get_text(BSTR* text) override;
    HRESULT put_text(BSTR text) override;
    HRESULT get_xml(BSTR* xml) override;
    HRESULT raw_selectNodes(BSTR expression, IXMLDOMNodeList** nodes) override;
    HRESULT raw_selectSingleNode(BSTR expression, IXMLDOMNode** node) override;
    HRESULT raw_transformNodeToObject(IXMLDOMNode* stylesheet, VARIANT outputObject) override;
    HRESULT get_textUtf8(std::string* text) override;
    HRESULT raw_appendXmlUtf8(std::string* xml) override;

    // IXMLDOMElement
    HRESULT get_tagName(BSTR* name) override;
    HRESULT raw_getAttribute(BSTR name, VARIANT* value) override;
    HRESULT raw_setAttribute(BSTR name, VARIANT value) override;
    HRESULT raw_removeAttribute(BSTR name) override;
    HRESULT raw_getElementsByTagName(BSTR pattern, IXMLDOMNodeList** nodes) override;
    HRESULT raw_selectChildElement(const char* name, size_t len, IXMLDOMElement** child) override;
    HRESULT raw_setAttributeUtf8(const char* name, size_t nameLen, const char* value, size_t valueLen) override;
    HRESULT raw_appendChildElement(const char* name, size_t len, IXMLDOMElement** child) override;
    HRESULT put_textUtf8(const char* text, size_t len) override;

    // IXMLDOMText, IXMLDOMProcessingInstruction
    HRESULT get_data(BSTR* data) override;
    HRESULT put_data(BSTR data) override;
    HRESULT get_target(BSTR* target) override;

    // IXMLDOMDocument
    HRESULT get_documentElement(IXMLDOMElement** root) override;
    HRESULT putref_documentElement(IXMLDOMElement* root) override;
    HRESULT raw_createElement(BSTR tagName, IXMLDOMElement** element) override;
    HRESULT raw_createTextNode(BSTR data, IXMLDOMText** text) override;
    HRESULT raw_createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi) override;
    HRESULT raw_load(VARIANT source, VARIANT_BOOL* ok) override;
    HRESULT raw_loadXML(BSTR xml, VARIANT_BOOL* ok) override;
    HRESULT raw_loadFromBuffer(const void* data, size_t size, VARIANT_BOOL* ok) override;
    HRESULT raw_loadFromReader(XmlByteReader reader, void* context, VARIANT_BOOL* ok) override;
    HRESULT putref_elementSink(IXMLElementSink* sink, long maxDepth) override;
    HRESULT put_maxInputBytes(size_t bytes) override;
    HRESULT get_parseError(IXMLDOMParseError** error) override;
    HRESULT get_async(VARIANT_BOOL* async) override;
    HRESULT put_async(VARIANT_BOOL async) override;
    HRESULT raw_save(VARIANT destination) override;
    HRESULT raw_saveToBuffer(std::string* bytes) override;

    // The document object takes the tree of a finished parse or transform (or a new empty
    // one when doc is null), dropping its former tree.
    void ReplaceTree(xmlDocPtr doc, const std::string& encoding);
    // The same with a tree already made (one reference taken over).
    void ReplaceTree(XmlTree* tree);

private:
    DomObject(DomObject* document, XmlTree* tree, xmlNodePtr node);
    ~DomObject();

    // Common checks and the move of newChild into this node before ref (null: at the
    // end); replaced is the child about to be replaced by it, if any.
    HRESULT Insert(IXMLDOMNode* newChild, xmlNodePtr ref, xmlNodePtr replaced, IXMLDOMNode** out);
    DomObject* Owner() { return document_ ? document_ : this; }
    HRESULT WrapOut(xmlNodePtr node, IXMLDOMNode** out);
    // Parses through the element sink, if any, and takes the outcome.
    VARIANT_BOOL Load(const char* data, size_t size, bool unicodeText, const std::string& url);
    // Reads the reader whole (expected bytes, 0 when not known) and loads what it gave.
    HRESULT LoadFromReader(XmlByteReader reader, void* context, size_t expected, VARIANT_BOOL* ok);
    // Parses the bytes of a stream on memory where they are; E_NOTIMPL for any other stream.
    HRESULT LoadFromMemStream(IStream* stream, VARIANT_BOOL* ok);
    VARIANT_BOOL FinishLoad(ParseOutcome&& outcome, const std::string& url, XmlTree* built = nullptr);
    HRESULT Serialize(std::string& bytes);
    // Sets the attribute (name checked) to the UTF-8 value.
    HRESULT SetAttribute(const char* name, size_t nameLen, const char* value, size_t valueLen);
    // Replaces the children by one text node of the UTF-8 value (none when it is empty).
    HRESULT SetText(const char* text, size_t len);
    // put_data for UTF-8 text.
    HRESULT SetData(const std::string& value);
    // Writes the node as get_xml gives it (UTF-8) into buf; false when out of memory.
    bool DumpXml(xmlBufferPtr buf);
    // The first child element named name (UTF-8; "*" any); S_FALSE when there is none,
    // E_INVALIDARG for a name that is no plain tag name.
    HRESULT FindChild(const char* name, size_t len, xmlNodePtr& found);
    // The index of this element's children while it is current, else null.
    const ChildIndex* Index() const;
    // After a pass that went over passed element children without the index: builds it
    // when the pass was long.
    void Indexed(size_t passed);
    // child (an element that was in no tree) has just been linked as the last child:
    // a current index takes it in, and nothing else needs to learn of it.
    void Appended(xmlNodePtr child);

    std::atomic<long> refs_{1};
    DomObject* document_;  // owner document (counted); null for a document object
    XmlTree* tree_;        // counted
    xmlNodePtr node_;
    std::unique_ptr<ChildIndex> index_;
    // The tree's list of node objects (XmlTree::Held).
    DomObject* heldPrev_ = nullptr;
    DomObject* heldNext_ = nullptr;
    friend class XmlTree;

    // Document objects only.
    HRESULT errorCode_ = S_OK;
    std::string errorReason_;
    long errorLine_ = 0;
    long errorColumn_ = 0;
    std::string errorUrl_;
    VARIANT_BOOL async_ = VARIANT_TRUE;
    IXMLElementSink* sink_ = nullptr;
    long sinkDepth_ = 0;
    size_t maxInputBytes_ = kXmlMaxInputBytes;
};

// A snapshot list of nodes.
class DomNodeList final : public IXMLDOMNodeList {
public:
    // Takes over the references in nodes.
    explicit DomNodeList(std::vector<IXMLDOMNode*>&& nodes) : nodes_(std::move(nodes)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT get_item(long index, IXMLDOMNode** node) override;
    HRESULT get_length(long* length) override;
    HRESULT raw_nextNode(IXMLDOMNode** node) override;
    HRESULT raw_reset() override;

private:
    ~DomNodeList();
    std::atomic<long> refs_{1};
    std::vector<IXMLDOMNode*> nodes_;
    size_t cursor_ = 0;
};

class DomParseError final : public IXMLDOMParseError {
public:
    DomParseError(HRESULT code, std::string reason, long line, long column, std::string url)
        : code_(code), reason_(std::move(reason)), line_(line), column_(column), url_(std::move(url))
    {
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT get_errorCode(long* code) override;
    HRESULT get_reason(BSTR* reason) override;
    HRESULT get_line(long* line) override;
    HRESULT get_linepos(long* column) override;
    HRESULT get_url(BSTR* url) override;

private:
    ~DomParseError() = default;
    std::atomic<long> refs_{1};
    HRESULT code_;
    std::string reason_;
    long line_;
    long column_;
    std::string url_;
};

// A document object for CoCreateInstance.
HRESULT CreateDocument(REFIID iid, void** ppv);

// libxml2 name of an element or PI as the DOM shows it (prefix:local).
std::string QualifiedName(xmlNodePtr node);

}  // namespace xmldom
