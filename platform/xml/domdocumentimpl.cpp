// Documents: creating nodes, loading (with the limits of xmlparser) and saving.

// Before <fcntl.h>, whose LOCK_* macros would clash with the stream constants.
#include "platform/com/objidl.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include "platform/storage/memstream.h"
#include "platform/xml/domimpl.h"
#include "platform/xml/gbkwriter.h"
#include "platform/xml/xmllib.h"
#include "platform/xml/xmlstring.h"

namespace xmldom {
namespace {

// Views a UTF-8 string as libxml2's character type without copying, so the pointer is good only
// while s lives unchanged.
const xmlChar* DomX(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// The most that one read or write call is asked to move, and also the smallest block ByteBlock
// allocates.
constexpr ULONG kChunk = 64 * 1024;
constexpr const char* kDefaultEncoding = "GB2312";

// XmlByteReader over an IStream, which is passed as context. A failed Read, or a count larger than
// was asked for, becomes -1, which ReadAll turns into XML_E_OPEN.
long ReadStream(void* context, BYTE* buffer, ULONG size)
{
    ULONG read = 0;
    HRESULT hr = static_cast<IStream*>(context)->Read(buffer, size, &read);
    if (FAILED(hr) || read > size) return -1;
    return static_cast<long>(read);
}

// Bytes read in, in a block that grows without being cleared first.
class ByteBlock {
public:
    ByteBlock() = default;
    ~ByteBlock() { std::free(data_); }
    // The block frees data_ itself, so a copy would free the same memory twice.
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;

    const char* Data() const { return data_; }
    size_t Size() const { return size_; }
    // Room for at least n more bytes after Size(); false when out of memory.
    bool Reserve(size_t n)
    {
        // Capacity starts at 64 KiB and doubles until the room suffices: asking an empty block for
        // 200000 bytes goes 65536, 131072, 262144. Callers write at End(), at most Room() bytes,
        // then report them with Grew(). The block may move here, so a pointer from Data() or End()
        // is stale afterwards.
        if (capacity_ - size_ >= n) return true;
        size_t capacity = capacity_ ? capacity_ : kChunk;
        while (capacity - size_ < n) capacity *= 2;
        char* data = static_cast<char*>(std::realloc(data_, capacity));
        // A failed realloc leaves the old block allocated and still owned by data_, so it is freed
        // later as usual.
        if (!data) return false;
        data_ = data;
        capacity_ = capacity;
        return true;
    }
    size_t Room() const { return capacity_ - size_; }
    BYTE* End() { return reinterpret_cast<BYTE*>(data_ + size_); }
    void Grew(size_t n) { size_ += n; }
    void Clear()
    {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Reads everything reader gives, failing beyond maxBytes without reading on. expected is
// how much the source says it holds (0 when it does not say): the block is made that large
// at once.
HRESULT ReadAll(XmlByteReader reader, void* context, size_t maxBytes, size_t expected, ByteBlock& bytes,
                std::string& reason)
{
    // Every failure below leaves the block empty with reason set; only S_OK leaves bytes in it.
    bytes.Clear();
    // One byte more than expected, to see the end without growing.
    if (expected > 0 && expected <= maxBytes && !bytes.Reserve(expected + 1)) {
        reason = "out of memory";
        return E_OUTOFMEMORY;
    }
    for (;;) {
        if (bytes.Room() == 0 && !bytes.Reserve(kChunk)) {
            bytes.Clear();
            reason = "out of memory";
            return E_OUTOFMEMORY;
        }
        // Room() is above zero here, so ask is never 0 and a reader's 0 can only mean the end.
        const ULONG ask = static_cast<ULONG>(std::min<size_t>(bytes.Room(), kChunk));
        long n = reader(context, bytes.End(), ask);
        // The count is checked before Grew(), because a count beyond ask would move the size past
        // what was written, perhaps past the block.
        if (n < 0 || static_cast<unsigned long>(n) > ask) {
            bytes.Clear();
            reason = "the stream could not be read";
            return XML_E_OPEN;
        }
        bytes.Grew(static_cast<size_t>(n));
        // Checked after each read, so at most one chunk beyond maxBytes is ever held. Input of
        // exactly maxBytes passes: the next read gives 0 and ends the loop.
        if (bytes.Size() > maxBytes) {
            bytes.Clear();
            reason = TooLarge(maxBytes).reason;
            return XML_E_TOO_LARGE;
        }
        if (n == 0) return S_OK;
    }
}

// XmlByteReader over a file descriptor; context points to the int that holds it. A read
// interrupted by a signal is tried again instead of failing the load.
long ReadFd(void* context, BYTE* buffer, ULONG size)
{
    int fd = *static_cast<int*>(context);
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}

// The bytes of a regular file, within maxBytes.
HRESULT ReadFile(const std::string& path, size_t maxBytes, ByteBlock& bytes, std::string& reason)
{
    // Only a regular file is read: opened without waiting (a FIFO would block the open).
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::string("cannot open the file: ") + std::strerror(errno);
        return XML_E_OPEN;
    }
    struct stat st;
    // Asked of the open descriptor, not of the path, so the answer is about the very file that is
    // read next.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = "cannot read the file";
        return XML_E_OPEN;
    }
    // Refuses an oversized file before a byte is read. ReadAll applies the limit again to what it
    // really reads, since the file may grow after fstat.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        reason = TooLarge(maxBytes).reason;
        return XML_E_TOO_LARGE;
    }
    HRESULT hr = ReadAll(ReadFd, &fd, maxBytes, static_cast<size_t>(st.st_size), bytes, reason);
    ::close(fd);
    // ReadAll speaks of a stream; for a file the reason is worded as one. Other failures keep the
    // reason they came with.
    if (hr == XML_E_OPEN) reason = "cannot read the file";
    return hr;
}

// The bytes left in a stream from where it stands, as it tells them; 0 when it does not.
size_t BytesLeft(IStream* stream)
{
    // Only a hint for the first allocation: a stream of 1000 bytes standing at 200 gives 800. A
    // wrong or missing answer costs some regrowing, because ReadAll still reads to the end and
    // checks the limit itself.
    STATSTG stat{};
    ULARGE_INTEGER at{};
    LARGE_INTEGER zero{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &at))) return 0;
    // Tested before subtracting, as the values are unsigned and a position past the end would wrap
    // to a huge count.
    if (stat.cbSize.QuadPart <= at.QuadPart) return 0;
    const unsigned long long left = stat.cbSize.QuadPart - at.QuadPart;
    return left > kXmlMaxLocalInputBytes ? 0 : static_cast<size_t>(left);
}

// Hands the elements of a parse to a document's sink: the tree is made for the document
// being built at the first element, and each element the sink takes leaves it.
class SinkHook final : public ElementHook {
public:
    SinkHook(DomObject* document, IXMLElementSink* sink, long depth) : document_(document), sink_(sink)
    {
        // Clamped before the cast to int, which a large long might not fit: 1000 becomes 256.
        // Nothing is lost, as deeper documents are refused anyway.
        maxDepth = depth > kXmlMaxDepth ? kXmlMaxDepth : static_cast<int>(depth);
    }
    ~SinkHook() override
    {
        // Runs only when TakeTree was not called, for example when an exception leaves the parse.
        if (tree_) tree_->Release();
    }
    SinkHook(const SinkHook&) = delete;
    SinkHook& operator=(const SinkHook&) = delete;

    void Closed(xmlDocPtr doc, xmlNodePtr element, int depth) override
    {
        // Made once, at the first element reported, and shared by all wrappers of this parse. It
        // stays null when the parse ends before any element is reported.
        if (!tree_) tree_ = new XmlTree(doc);
        // Gives one reference, dropped at the end of this method. References the sink took for
        // itself outlive it.
        DomObject* object = DomObject::WrapObject(document_, tree_, element);
        if (!object) return;
        BOOL take = FALSE;
        try {
            take = sink_->ElementClosed(static_cast<IXMLDOMElement*>(object), depth);
        } catch (...) {
            // An exception from the sink ends here and counts as a refusal: the element stays in
            // the tree and the parse goes on.
            take = FALSE;
        }
        // An element without a parent is already out of the tree. The root passes this test too,
        // since its parent is the document node.
        if (take && element->parent) {
            tree_->Changed();
            xmlUnlinkNode(element);
            // Held by object still: freed below with the last reference.
            tree_->Detached(element);
        }
        // Must come last: for an element that was taken out, this may be the last reference, after
        // which neither object nor element may be used.
        object->Release();
    }

    // The tree made for the parse, one reference for the caller; null when none was.
    XmlTree* TakeTree()
    {
        XmlTree* tree = tree_;
        tree_ = nullptr;
        return tree;
    }

private:
    // Neither pointer is counted. The hook lives on the stack of DomObject::Load, within the life
    // of the document, and the caller keeps the sink alive.
    DomObject* document_;
    IXMLElementSink* sink_;
    XmlTree* tree_ = nullptr;
};

// Maps errno to the HRESULT that callers of save test for. HRESULT_FROM_WIN32 puts the code into
// the low word of 0x80070000, so 3 gives 0x80070003 and 112 gives 0x80070070. As WriteFile creates
// missing files, ENOENT there points to a missing directory.
HRESULT FromErrno(int e)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR: return HRESULT_FROM_WIN32(3);  // path not found
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return E_ACCESSDENIED;
    case ENOSPC: return HRESULT_FROM_WIN32(112);  // disk full
    default: return E_FAIL;
    }
}

// Writes in place: the old content is gone once the open succeeds, so a write that fails later
// leaves a partial file.
HRESULT WriteFile(const std::string& path, const std::string& bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return FromErrno(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        // write may accept fewer bytes than offered; the loop goes on from done until all are out.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Taken before close, which may change errno.
            HRESULT hr = FromErrno(errno);
            ::close(fd);
            return hr;
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts as part of the
    // save.
    if (::close(fd) != 0) return FromErrno(errno);
    return S_OK;
}

// True for a processing instruction whose target is exactly "xml", in lower case.
bool IsDeclaration(xmlNodePtr n)
{
    return n->type == XML_PI_NODE && n->name && std::strcmp(reinterpret_cast<const char*>(n->name), "xml") == 0;
}

// encoding="..." (or '...') inside the data of an "xml" instruction.
std::string EncodingOf(xmlNodePtr pi)
{
    // With version="1.0" encoding="GB2312" the name is found at 14, the opening quote at 23 and
    // the closing one at 30, so 6 characters from 24 are returned: GB2312. The closing quote must
    // be of the same kind as the opening one. Any part missing gives an empty string, which
    // Serialize takes as no encoding named.
    std::string data = pi->content ? reinterpret_cast<const char*>(pi->content) : "";
    size_t at = data.find("encoding");
    if (at == std::string::npos) return std::string();
    at = data.find_first_of("'\"", at);
    if (at == std::string::npos) return std::string();
    size_t close = data.find(data[at], at + 1);
    if (close == std::string::npos) return std::string();
    return data.substr(at + 1, close - at - 1);
}

HRESULT CheckName(const std::string& name)
{
    // The 0 tells xmlValidateName to allow no blanks around the name. The empty name is refused
    // first. A colon is allowed, so "a:b" passes.
    return !name.empty() && xmlValidateName(DomX(name), 0) == 0 ? S_OK : E_INVALIDARG;
}

}  // namespace

HRESULT CreateDocument(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Comes before NewDocument so that the library is set up before the document uses it.
    EnsureXmlLibrary();
    DomObject* doc = DomObject::NewDocument();
    if (!doc) return E_OUTOFMEMORY;
    HRESULT hr = doc->QueryInterface(iid, ppv);
    // Drops the reference from NewDocument. The caller's own came from QueryInterface; if that
    // failed, this frees the document.
    doc->Release();
    return hr;
}

// Puts a new tree around doc; null gives an empty version 1.0 document, so tree_ and node_ stay
// usable after a failed load.
void DomObject::ReplaceTree(xmlDocPtr doc, const std::string& encoding)
{
    if (!doc) doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    XmlTree* tree = new XmlTree(doc);
    tree->encoding = encoding;
    XmlTree* old = tree_;
    tree_ = tree;
    // node_ of a document object is its xmlDoc and must change together with tree_; otherwise it
    // would point into the old tree.
    node_ = reinterpret_cast<xmlNodePtr>(doc);
    // Gives up only this object's reference, and only after the new tree is in place.
    old->Release();
}

HRESULT DomObject::get_documentElement(IXMLDOMElement** root)
{
    if (!root) return E_POINTER;
    *root = nullptr;
    if (!IsDocument()) return E_FAIL;
    DomObject* obj = WrapObject(this, tree_, xmlDocGetRootElement(tree_->Doc()));
    // WrapObject gives null for a document without a root, which is reported as S_FALSE and not as
    // an error.
    if (!obj) return S_FALSE;
    *root = static_cast<IXMLDOMElement*>(obj);
    return S_OK;
}

HRESULT DomObject::putref_documentElement(IXMLDOMElement* root)
{
    if (!IsDocument()) return E_FAIL;
    // Only an element can be the root; null and other node kinds are refused before the tree is
    // touched.
    DomObject* obj = From(root);
    if (!obj || obj->node_->type != XML_ELEMENT_NODE) return E_INVALIDARG;
    xmlNodePtr old = xmlDocGetRootElement(tree_->Doc());
    if (!old) return raw_appendChild(root, nullptr);
    // Setting the present root again is a success that changes nothing; going on would replace a
    // node by itself.
    if (old == obj->node_) return S_OK;
    DomObject* oldObj = WrapObject(this, tree_, old);
    // Replacing keeps the root's place among the document's children, so comments and instructions
    // before and after it stay where they are.
    HRESULT hr = raw_replaceChild(root, oldObj->AsNode(), nullptr);
    oldObj->Release();
    return hr;
}

HRESULT DomObject::raw_createElement(BSTR tagName, IXMLDOMElement** element)
{
    if (!element) return E_POINTER;
    *element = nullptr;
    if (!IsDocument()) return E_FAIL;
    std::string name = ToUtf8(tagName);
    if (FAILED(CheckName(name))) return E_INVALIDARG;
    xmlNodePtr n = xmlNewDocNode(tree_->Doc(), nullptr, DomX(name), nullptr);
    if (!n) return E_OUTOFMEMORY;
    // The node has no parent yet, and xmlFreeDoc frees only what is linked into the document, so
    // the tree is told of it before it is wrapped.
    tree_->Adopt(n);
    *element = static_cast<IXMLDOMElement*>(WrapObject(this, tree_, n));
    return S_OK;
}

HRESULT DomObject::raw_createTextNode(BSTR data, IXMLDOMText** text)
{
    if (!text) return E_POINTER;
    *text = nullptr;
    if (!IsDocument()) return E_FAIL;
    std::string value = ToUtf8(data);
    // The text is stored as given, not parsed: "&lt;" stays four characters and is not turned into
    // "<".
    xmlNodePtr n = xmlNewDocTextLen(tree_->Doc(), DomX(value), static_cast<int>(value.size()));
    if (!n) return E_OUTOFMEMORY;
    tree_->Adopt(n);
    *text = static_cast<IXMLDOMText*>(WrapObject(this, tree_, n));
    return S_OK;
}

HRESULT DomObject::raw_createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi)
{
    if (!pi) return E_POINTER;
    *pi = nullptr;
    if (!IsDocument()) return E_FAIL;
    std::string name = ToUtf8(target);
    std::string value = ToUtf8(data);
    // "?>" would end the instruction early in the saved file and spill the rest of the data into
    // the markup. The target "xml" is accepted; Serialize reads the encoding from such an
    // instruction.
    if (FAILED(CheckName(name)) || value.find("?>") != std::string::npos) return E_INVALIDARG;
    xmlNodePtr n = xmlNewDocPI(tree_->Doc(), DomX(name), DomX(value));
    if (!n) return E_OUTOFMEMORY;
    tree_->Adopt(n);
    *pi = static_cast<IXMLDOMProcessingInstruction*>(WrapObject(this, tree_, n));
    return S_OK;
}

// Takes over the caller's reference to tree, so the caller must not release it.
void DomObject::ReplaceTree(XmlTree* tree)
{
    XmlTree* old = tree_;
    tree_ = tree;
    node_ = reinterpret_cast<xmlNodePtr>(tree->Doc());
    old->Release();
}

// The common end of every load, failed reads included: it swaps the tree and sets all the error
// fields, so get_parseError always describes the latest load. built is the tree SinkHook made, or
// null; its reference is consumed on both paths.
VARIANT_BOOL DomObject::FinishLoad(ParseOutcome&& outcome, const std::string& url, XmlTree* built)
{
    errorUrl_ = url;
    if (outcome.code == S_OK && outcome.doc) {
        // The hook's tree already stands for this parse's document, so a second XmlTree is not
        // made around the same one.
        if (built) {
            built->encoding = outcome.encoding;
            ReplaceTree(built);
        } else {
            ReplaceTree(outcome.doc, outcome.encoding);
        }
        errorCode_ = S_OK;
        errorReason_.clear();
        errorLine_ = errorColumn_ = 0;
        return VARIANT_TRUE;
    }
    // A tree the sink saw stays with whatever it holds of it.
    if (built) built->Release();
    ReplaceTree(nullptr, std::string());
    // A parse that reports S_OK but has no document still counts as a parse error, so a failed
    // load never shows a success code.
    errorCode_ = outcome.code == S_OK ? XML_E_PARSE : outcome.code;
    errorReason_ = outcome.reason;
    errorLine_ = outcome.line;
    errorColumn_ = outcome.column;
    return VARIANT_FALSE;
}

VARIANT_BOOL DomObject::Load(const char* data, size_t size, bool unicodeText, const std::string& url)
{
    // Without a sink no hook is made, and FinishLoad builds the tree from the outcome's document.
    if (!sink_) {
        return FinishLoad(unicodeText ? ParseUtf8Text(data, size, nullptr, maxInputBytes_)
                                      : ParseBytes(data, size, nullptr, maxInputBytes_),
                          url);
    }
    SinkHook hook(this, sink_, sinkDepth_);
    ParseOutcome outcome = unicodeText ? ParseUtf8Text(data, size, &hook, maxInputBytes_)
                                       : ParseBytes(data, size, &hook, maxInputBytes_);
    // TakeTree moves the tree's reference to FinishLoad, so the hook's destructor has nothing left
    // to release.
    return FinishLoad(std::move(outcome), url, hook.TakeTree());
}

HRESULT DomObject::raw_load(VARIANT source, VARIANT_BOOL* ok)
{
    if (!ok) return E_POINTER;
    *ok = VARIANT_FALSE;
    if (!IsDocument()) return E_FAIL;
    if (source.vt == VT_BSTR) {
        std::string path = ToUtf8(source.bstrVal);
        ByteBlock bytes;
        std::string reason;
        // A failed read goes through FinishLoad as well: it empties the document and fills the
        // parse error just as bad XML does. An unsupported source type returns E_INVALIDARG and
        // leaves the document as it was.
        HRESULT hr = ReadFile(path, maxInputBytes_, bytes, reason);
        *ok = FAILED(hr) ? FinishLoad(ParseFailure(hr, reason), path) : Load(bytes.Data(), bytes.Size(), false, path);
        return *ok ? S_OK : S_FALSE;
    }
    if ((source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH) && source.punkVal) {
        void* p = nullptr;
        if (FAILED(source.punkVal->QueryInterface(IID_IStream, &p)) || !p) return E_INVALIDARG;
        IStream* stream = static_cast<IStream*>(p);
        HRESULT hr = LoadFromMemStream(stream, ok);
        // E_NOTIMPL from LoadFromMemStream means that it has neither moved the stream nor loaded
        // anything, so the ordinary read can start from the same position.
        if (hr == E_NOTIMPL) hr = LoadFromReader(ReadStream, stream, BytesLeft(stream), ok);
        stream->Release();
        return hr;
    }
    return E_INVALIDARG;
}

HRESULT DomObject::LoadFromMemStream(IStream* stream, VARIANT_BOOL* ok)
{
    // A stream on memory is parsed where its bytes are, from where it stands to its end,
    // which it is left at as if read.
    const std::shared_ptr<const std::vector<BYTE>> bytes = ShareMemStreamBytes(stream);
    if (!bytes) return E_NOTIMPL;
    ULARGE_INTEGER at{};
    LARGE_INTEGER zero{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &at))) return E_NOTIMPL;
    // A position past the end counts as the end: at 500 in a stream of 300 bytes, from is 300 and
    // size 0, where a plain subtraction would wrap.
    const size_t from = at.QuadPart < bytes->size() ? static_cast<size_t>(at.QuadPart) : bytes->size();
    const size_t size = bytes->size() - from;
    stream->Seek(zero, STREAM_SEEK_END, nullptr);
    if (size > maxInputBytes_) {
        *ok = FinishLoad(TooLarge(maxInputBytes_), std::string());
        return S_FALSE;
    }
    *ok = Load(reinterpret_cast<const char*>(bytes->data()) + from, size, false, std::string());
    return *ok ? S_OK : S_FALSE;
}

HRESULT DomObject::raw_loadXML(BSTR xml, VARIANT_BOOL* ok)
{
    if (!ok) return E_POINTER;
    if (!IsDocument()) return E_FAIL;
    std::string text = ToUtf8(xml);
    *ok = Load(text.data(), text.size(), true, std::string());
    return *ok ? S_OK : S_FALSE;
}

HRESULT DomObject::raw_loadFromBuffer(const void* data, size_t size, VARIANT_BOOL* ok)
{
    if (!ok) return E_POINTER;
    if (!IsDocument()) return E_FAIL;
    // Null is accepted with size 0 and goes to the parser as empty input.
    if (!data && size) return E_POINTER;
    *ok = Load(static_cast<const char*>(data), size, false, std::string());
    return *ok ? S_OK : S_FALSE;
}

HRESULT DomObject::raw_loadFromReader(XmlByteReader reader, void* context, VARIANT_BOOL* ok)
{
    // A bare reader cannot tell its length, so 0 is passed and the block grows as bytes arrive.
    return LoadFromReader(reader, context, 0, ok);
}

HRESULT DomObject::LoadFromReader(XmlByteReader reader, void* context, size_t expected, VARIANT_BOOL* ok)
{
    if (!ok) return E_POINTER;
    if (!IsDocument()) return E_FAIL;
    if (!reader) return E_POINTER;
    ByteBlock bytes;
    std::string reason;
    // The whole input is collected first and parsed only after the reader has reported its end.
    HRESULT hr = ReadAll(reader, context, maxInputBytes_, expected, bytes, reason);
    *ok = FAILED(hr) ? FinishLoad(ParseFailure(hr, reason), std::string())
                     : Load(bytes.Data(), bytes.Size(), false, std::string());
    return *ok ? S_OK : S_FALSE;
}

HRESULT DomObject::putref_elementSink(IXMLElementSink* sink, long maxDepth)
{
    if (!IsDocument()) return E_FAIL;
    // The root is at depth 1, so a smaller depth could never report an element. With a null sink
    // maxDepth is ignored and stored as 0.
    if (sink && maxDepth < 1) return E_INVALIDARG;
    sink_ = sink;
    sinkDepth_ = sink ? maxDepth : 0;
    return S_OK;
}

HRESULT DomObject::put_maxInputBytes(size_t bytes)
{
    if (!IsDocument()) return E_FAIL;
    if (bytes == 0 || bytes > kXmlMaxLocalInputBytes) return E_INVALIDARG;
    maxInputBytes_ = bytes;
    return S_OK;
}

HRESULT DomObject::get_parseError(IXMLDOMParseError** error)
{
    if (!error) return E_POINTER;
    *error = nullptr;
    if (!IsDocument()) return E_FAIL;
    *error = new DomParseError(errorCode_, errorReason_, errorLine_, errorColumn_, errorUrl_);
    return S_OK;
}

HRESULT DomObject::get_async(VARIANT_BOOL* async)
{
    if (!async) return E_POINTER;
    *async = async_;
    return S_OK;
}

HRESULT DomObject::put_async(VARIANT_BOOL async)
{
    // Any non-zero value is stored as VARIANT_TRUE, so putting 1 reads back as -1.
    async_ = async ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Takes the "xml" instructions out of the tree, writes the document, then puts them back. There
// must be no return between the two steps, or the document would lose its declarations.
HRESULT DomObject::Serialize(std::string& bytes)
{
    xmlDocPtr doc = tree_->Doc();
    // The "xml" instruction becomes the declaration libxml2 writes, not a second one.
    std::string encoding = tree_->encoding;
    std::vector<std::pair<xmlNodePtr, xmlNodePtr>> declarations;  // node, its next sibling
    for (xmlNodePtr c = doc->children; c;) {
        // Read before unlinking, which clears the node's sibling pointers.
        xmlNodePtr next = c->next;
        if (IsDeclaration(c)) {
            std::string e = EncodingOf(c);
            // An instruction's encoding overrides the one kept from the load; with several
            // instructions the last that names one wins.
            if (!e.empty()) encoding = e;
            declarations.emplace_back(c, next);
            xmlUnlinkNode(c);
        }
        c = next;
    }
    if (encoding.empty()) encoding = kDefaultEncoding;

    bytes.clear();
    const bool written = WriteIndentedGbk(doc, encoding, bytes);
    xmlChar* mem = nullptr;
    int size = 0;
    // The general libxml2 writer takes over when WriteIndentedGbk reports that it wrote nothing
    // usable; 1 asks for indented output.
    if (!written) xmlDocDumpFormatMemoryEnc(doc, &mem, &size, encoding.c_str(), 1);

    // Backwards, because a node's recorded next sibling may itself have been unlinked. With A and
    // B both declarations before root C, B goes back before C first, and then A finds B in place.
    for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
        xmlNodePtr pi = it->first;
        xmlNodePtr next = it->second;
        pi->parent = reinterpret_cast<xmlNodePtr>(doc);
        pi->next = next;
        // With no next sibling the node was the last one, so it goes after the present last child.
        pi->prev = next ? next->prev : doc->last;
        if (pi->prev)
            pi->prev->next = pi;
        else
            doc->children = pi;
        if (next)
            next->prev = pi;
        else
            doc->last = pi;
    }
    if (written) return S_OK;
    // Checked only now, so that the tree is whole again even when writing failed.
    if (!mem) return E_FAIL;
    bytes.assign(reinterpret_cast<const char*>(mem), static_cast<size_t>(size));
    xmlFree(mem);
    return S_OK;
}

HRESULT DomObject::raw_save(VARIANT destination)
{
    if (!IsDocument()) return E_FAIL;
    std::string bytes;
    if (destination.vt == VT_BSTR) {
        std::string path = ToUtf8(destination.bstrVal);
        if (path.empty()) return E_INVALIDARG;
        // Serialized before the file is opened: a failure here leaves an existing file untouched.
        HRESULT hr = Serialize(bytes);
        if (FAILED(hr)) return hr;
        return WriteFile(path, bytes);
    }
    if ((destination.vt == VT_UNKNOWN || destination.vt == VT_DISPATCH) && destination.punkVal) {
        void* p = nullptr;
        if (FAILED(destination.punkVal->QueryInterface(IID_IStream, &p)) || !p) return E_INVALIDARG;
        IStream* stream = static_cast<IStream*>(p);
        HRESULT hr = Serialize(bytes);
        size_t done = 0;
        while (SUCCEEDED(hr) && done < bytes.size()) {
            ULONG chunk = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, kChunk));
            ULONG written = 0;
            hr = stream->Write(bytes.data() + done, chunk, &written);
            // A stream that reports success but takes nothing would keep the loop going for ever,
            // so it counts as a write fault.
            if (SUCCEEDED(hr) && written == 0) hr = STG_E_WRITEFAULT;
            done += written;
        }
        stream->Release();
        return FAILED(hr) ? hr : S_OK;
    }
    return E_INVALIDARG;
}

HRESULT DomObject::raw_saveToBuffer(std::string* bytes)
{
    if (!bytes) return E_POINTER;
    if (!IsDocument()) return E_FAIL;
    // The result goes straight into the caller's string, replacing what it held.
    return Serialize(*bytes);
}

}  // namespace xmldom
