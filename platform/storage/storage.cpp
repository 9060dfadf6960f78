// IStorage over one storage node of a compound-file tree.
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/storage/docstorage.h"

namespace cfb {

std::mutex& RegistryLock();

namespace {

// The mode bits each kind of element accepts: CheckMode refuses a mode with any other bit, so
// STGM_TRANSACTED passes for a storage and fails for a stream.
constexpr DWORD kStreamModeBits = 0x3 | 0x70 | STGM_CREATE;
constexpr DWORD kStorageModeBits = kStreamModeBits | STGM_TRANSACTED | STGM_NOSCRATCH;
constexpr size_t kStorageCopyChunk = 64 * 1024;

bool HasBadChar(const std::u16string& name)
{
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return true;
    return false;
}

// Checks a caller's name and copies it out. The forbidden characters are tested only when a name
// is about to be given to an element, so one that already carries such a name can still be opened,
// moved or destroyed.
HRESULT TakeName(const OLECHAR* name, bool creating, std::u16string* out)
{
    if (!name) return STG_E_INVALIDNAME;
    size_t n = NameLength(name, kMaxNameLength);
    if (n == 0 || n > kMaxNameLength) return STG_E_INVALIDNAME;
    out->assign(name, n);
    if (creating && HasBadChar(*out)) return STG_E_INVALIDNAME;
    return S_OK;
}

// Checks the mode of an open or create call. The access bits may be 0, 1 or 2 but not 3; sharing
// must be exclusive, so STGM_READ alone fails; and STGM_CREATE is refused where nothing is to be
// created. STGM_READWRITE | STGM_SHARE_EXCLUSIVE passes in both cases.
HRESULT CheckMode(DWORD mode, DWORD allowed, bool create)
{
    if ((mode & 3) == 3 || (mode & ~allowed) != 0) return STG_E_INVALIDFLAG;
    if ((mode & 0x70) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
    if (!create && (mode & STGM_CREATE)) return STG_E_INVALIDFLAG;
    return S_OK;
}

FILETIME Now()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return ft;
}

// Fills a newly created stream. A DocStream is given the Content object itself, so no bytes are
// moved here; another implementation gets them through Write, in chunks of up to 64 KB. Null
// content leaves such a stream as it is, which works because the callers have just created it with
// STGM_CREATE.
HRESULT CopyContentInto(const std::shared_ptr<Content>& content, IStream* dest)
{
    if (auto* ds = dynamic_cast<DocStream*>(dest)) return ds->core().ShareContent(content);
    if (!content) return S_OK;
    std::vector<uint8_t> buf;
    try {
        buf.resize(static_cast<size_t>(std::min<uint64_t>(content->size(), kStorageCopyChunk)));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    for (uint64_t off = 0; off < content->size();) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), content->size() - off));
        HRESULT hr = content->Read(off, buf.data(), n);
        if (FAILED(hr)) return hr;
        ULONG written = 0;
        hr = dest->Write(buf.data(), static_cast<ULONG>(n), &written);
        if (FAILED(hr)) return hr;
        if (written != n) return STG_E_MEDIUMFULL;
        off += n;
    }
    return S_OK;
}

}  // namespace

// Counts at most limit + 1 units, so an overlong name is told from one that just fits without
// being read to its end. With limit 3, "abc" gives 3 and "abcdef" gives 4.
size_t NameLength(const OLECHAR* name, size_t limit)
{
    size_t n = 0;
    while (n <= limit && name[n]) ++n;
    return n;
}

IStorage* DocStorage::NewRoot(std::shared_ptr<OpenFile> file, std::list<OpenFile::RootOpen>::iterator ticket,
                              DWORD mode, std::u16string path)
{
    auto s = std::make_shared<DocStorage>();
    // The layer is built from file's image first, since the next line moves file away.
    s->layer_ = std::make_shared<Layer>(file->image->root());
    s->file_ = std::move(file);
    s->ticket_ = ticket;
    s->mode_ = mode;
    s->transacted_ = (mode & STGM_TRANSACTED) != 0;
    s->statName_ = std::move(path);
    // The object owns itself until Release brings its count to zero, so the raw pointer returned
    // stays good after s goes out of scope. Close breaks the cycle.
    s->self_ = s;
    return s.get();
}

DocStorage::~DocStorage() = default;

HRESULT DocStorage::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IStorage) {
        *ppv = static_cast<IStorage*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG DocStorage::AddRef() { return ++refs_; }

ULONG DocStorage::Release()
{
    ULONG n = --refs_;
    if (n == 0) Close();
    return n;
}

// Runs when the last COM reference goes. self_ is moved into keep so that the object survives to
// the end of this function, and longer if a child still holds it as its parent. The commit comes
// before reverted_ is set, as Commit refuses a reverted storage; a transacted root skips it and so
// loses what was not committed.
void DocStorage::Close()
{
    std::shared_ptr<DocStorage> keep = std::move(self_);
    // A directly opened file is written when its root goes away.
    if (!reverted_ && file_ && !transacted_ && CanWrite(mode_)) Commit(STGC_DEFAULT);
    InvalidateChildren();
    reverted_ = true;
    // A transacted child has an empty path_ and goes by pathInParent_, a direct one by path_.
    // Either ends in the key the parent filed it under.
    if (parent_) parent_->Forget(path_.empty() ? pathInParent_.back() : path_.back(), this);
    if (file_) {
        std::lock_guard<std::mutex> lock(RegistryLock());
        file_->roots.erase(ticket_);
    }
    layer_.reset();
    parentLayer_.reset();
    parent_.reset();
    file_.reset();
}

// Cuts the storage off when its parent closes, reverts or destroys it. layer_ is null from here
// on, so the interface methods must test reverted_ before using it. parent_ stays, as Close still
// needs it to call Forget.
void DocStorage::Invalidate()
{
    reverted_ = true;
    InvalidateChildren();
    layer_.reset();
    parentLayer_.reset();
}

void DocStorage::InvalidateChildren()
{
    std::map<std::u16string, std::weak_ptr<OpenElement>, std::less<>> open;
    // Emptying open_ first means that a Forget call made during the walk can't erase from the map
    // being walked.
    open.swap(open_);
    for (auto& kv : open)
        if (auto e = kv.second.lock()) e->Invalidate();
}

void DocStorage::Forget(const std::u16string& key, const OpenElement* element)
{
    auto it = open_.find(key);
    if (it == open_.end()) return;
    auto e = it->second.lock();
    // The entry may belong to a newer element: after DestroyElement and a create under the same
    // name, releasing the old element must not remove the new one's entry, so the pointers are
    // compared. An expired entry goes in either case.
    if (!e || e.get() == element) open_.erase(it);
}

bool DocStorage::IsOpen(std::u16string_view key) const
{
    auto it = open_.find(key);
    return it != open_.end() && !it->second.expired();
}

bool DocStorage::IsWithin(const DocStorage* ancestor) const
{
    for (const DocStorage* s = this; s; s = s->parent_.get())
        if (s == ancestor) return true;
    return false;
}

// Paths are lists of keys from the root of layer_, not of the file: below a transacted storage
// they start at that storage.
KeyPath DocStorage::ChildPath(const std::u16string& key) const
{
    KeyPath p = path_;
    p.push_back(key);
    return p;
}

// A child may not have more access than its parent: under STGM_READ, an STGM_READWRITE child gets
// STG_E_ACCESSDENIED.
HRESULT DocStorage::CheckChildAccess(DWORD mode) const
{
    if ((CanWrite(mode) && !CanWrite(mode_)) || (CanRead(mode) && !CanRead(mode_))) return STG_E_ACCESSDENIED;
    return S_OK;
}

// Registers the stream under its key so that a second open is refused. The core is given a
// shared_ptr to this storage, while open_ refers to the core weakly, so the map doesn't keep a
// released stream alive. owned is the node CreateStream has just inserted.
HRESULT DocStorage::OpenChildStream(const Node& node, DWORD mode, IStream** ppstm, Node* owned)
{
    std::u16string key = node.key.str();
    auto core = std::make_shared<StreamCore>(shared_from_this(), key, mode);
    if (owned) core->Adopt(owned);
    open_[std::move(key)] = core;
    *ppstm = new DocStream(core, 0);
    return S_OK;
}

// Opens a child in one of two ways. A direct child uses this storage's layer_ and differs by its
// path_, so its changes show in the parent's tree at once. A transacted child gets a Layer of its
// own, started from the node, and an empty path_; its changes reach the parent through Commit. For
// element C in a storage at path [B], a direct child has path_ [B, C], a transacted one has
// pathInParent_ [B, C].
HRESULT DocStorage::OpenChildStorage(const Node& node, DWORD mode, IStorage** ppstg)
{
    auto child = std::make_shared<DocStorage>();
    child->parent_ = shared_from_this();
    child->mode_ = mode;
    child->depth_ = depth_ + 1;
    if (mode & STGM_TRANSACTED) {
        child->transacted_ = true;
        child->parentLayer_ = layer_;
        child->pathInParent_ = ChildPath(node.key.str());
        child->layer_ = std::make_shared<Layer>(layer_->Ptr(child->pathInParent_));
        // The child's snapshot is shared: nothing here may change it in place any more.
        layer_->Freeze();
    } else {
        child->layer_ = layer_;
        child->path_ = ChildPath(node.key.str());
    }
    child->self_ = child;
    open_[node.key.str()] = child;
    *ppstg = child.get();
    return S_OK;
}

HRESULT DocStorage::CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                 IStream** ppstm)
{
    if (!ppstm) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    if (reverted_) return STG_E_REVERTED;
    std::u16string name;
    HRESULT hr = TakeName(pwcsName, true, &name);
    if (FAILED(hr)) return hr;
    hr = CheckMode(grfMode, kStreamModeBits, true);
    if (FAILED(hr)) return hr;
    if (reserved1 || reserved2) return STG_E_INVALIDPARAMETER;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    hr = CheckChildAccess(grfMode);
    if (FAILED(hr)) return hr;
    std::u16string key = NameKey(name);
    // This also protects an open element from being replaced through STGM_CREATE; it has to be
    // released or destroyed first.
    if (IsOpen(key)) return STG_E_ACCESSDENIED;
    const Node* me = layer_->At(path_);
    if (!me) return STG_E_REVERTED;
    bool found;
    // A copy of the storage keeps its children's order, so the place stays good.
    const size_t idx = me->Find(key, &found);
    if (found && !(grfMode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    try {
        Node* m = layer_->MutableAt(path_);
        auto node = std::make_shared<Node>();
        node->name = name;
        node->key = key;
        node->type = kTypeStream;
        node->epoch = layer_->epoch;
        node->content = std::make_shared<Content>(layer_->epoch);
        // With STGM_CREATE an element of that name is replaced whatever its type, so a storage can
        // give way to a stream together with its contents.
        if (found)
            m->children.Set(idx, node, layer_->epoch);
        else
            m->children.Insert(idx, node, layer_->epoch);
        return OpenChildStream(*node, grfMode, ppstm, node.get());
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT DocStorage::OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                               IStream** ppstm)
{
    if (!ppstm) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    if (reverted_) return STG_E_REVERTED;
    std::u16string name;
    HRESULT hr = TakeName(pwcsName, false, &name);
    if (FAILED(hr)) return hr;
    hr = CheckMode(grfMode, kStreamModeBits, false);
    if (FAILED(hr)) return hr;
    if (reserved1 || reserved2) return STG_E_INVALIDPARAMETER;
    hr = CheckChildAccess(grfMode);
    if (FAILED(hr)) return hr;
    const Node* me = layer_->At(path_);
    if (!me) return STG_E_REVERTED;
    const Node* child = me->Child(NameKey(std::move(name)));
    if (!child || child->type != kTypeStream) return STG_E_FILENOTFOUND;
    if (IsOpen(child->key)) return STG_E_ACCESSDENIED;
    try {
        // A damaged chain shows when its stream is opened.
        if (child->content) {
            hr = child->content->Locate();
            if (FAILED(hr)) return hr;
        }
        return OpenChildStream(*child, grfMode, ppstm);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT DocStorage::CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                  IStorage** ppstg)
{
    if (!ppstg) return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    if (reverted_) return STG_E_REVERTED;
    std::u16string name;
    HRESULT hr = TakeName(pwcsName, true, &name);
    if (FAILED(hr)) return hr;
    hr = CheckMode(grfMode, kStorageModeBits, true);
    if (FAILED(hr)) return hr;
    if (reserved1 || reserved2) return STG_E_INVALIDPARAMETER;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    hr = CheckChildAccess(grfMode);
    if (FAILED(hr)) return hr;
    // The limit stops nested storages, not streams: a storage whose depth_ is kMaxDepth can still
    // hold streams.
    if (depth_ + 1 > kMaxDepth) return STG_E_ACCESSDENIED;
    std::u16string key = NameKey(name);
    if (IsOpen(key)) return STG_E_ACCESSDENIED;
    const Node* me = layer_->At(path_);
    if (!me) return STG_E_REVERTED;
    if (me->Child(key) && !(grfMode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    try {
        Node* m = layer_->MutableAt(path_);
        auto node = std::make_shared<Node>();
        node->name = name;
        node->key = key;
        node->type = kTypeStorage;
        node->epoch = layer_->epoch;
        node->ctime = node->mtime = Now();
        bool found;
        size_t idx = m->Find(key, &found);
        if (found)
            m->children.Set(idx, node, layer_->epoch);
        else
            m->children.Insert(idx, node, layer_->epoch);
        return OpenChildStorage(*node, grfMode, ppstg);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT DocStorage::OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                                DWORD reserved, IStorage** ppstg)
{
    if (!ppstg) return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    if (reverted_) return STG_E_REVERTED;
    if (pstgPriority || snbExclude || reserved) return STG_E_INVALIDPARAMETER;
    std::u16string name;
    HRESULT hr = TakeName(pwcsName, false, &name);
    if (FAILED(hr)) return hr;
    hr = CheckMode(grfMode, kStorageModeBits, false);
    if (FAILED(hr)) return hr;
    hr = CheckChildAccess(grfMode);
    if (FAILED(hr)) return hr;
    const Node* me = layer_->At(path_);
    if (!me) return STG_E_REVERTED;
    const Node* child = me->Child(NameKey(std::move(name)));
    if (!child || child->type != kTypeStorage) return STG_E_FILENOTFOUND;
    if (IsOpen(child->key)) return STG_E_ACCESSDENIED;
    try {
        return OpenChildStorage(*child, grfMode, ppstg);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

// Copies class, state bits and children into dest, depth first. The exclusions apply to the direct
// children alone: the recursive call passes none, so excluding "A" skips the child A but not a
// child A inside B. An error stops the copy and leaves in dest what was already written.
HRESULT DocStorage::CopyNodeInto(const Node& node, IStorage* dest, bool noStorages, bool noStreams, SNB exclude)
{
    HRESULT hr = dest->SetClass(node.clsid);
    if (FAILED(hr)) return hr;
    hr = dest->SetStateBits(node.stateBits, 0xFFFFFFFFu);
    if (FAILED(hr)) return hr;
    for (const auto& child : node.children) {
        bool skip = false;
        for (SNB p = exclude; p && *p && !skip; ++p) {
            size_t n = NameLength(*p, kMaxNameLength);
            if (n <= kMaxNameLength && CompareKeys(NameKey(std::u16string(*p, n)), child->key) == 0) skip = true;
        }
        if (skip) continue;
        const DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
        if (child->type == kTypeStream) {
            if (noStreams) continue;
            IStream* s = nullptr;
            hr = dest->CreateStream(child->name.c_str(), mode, 0, 0, &s);
            if (FAILED(hr)) return hr;
            hr = CopyContentInto(child->content, s);
            // Released before hr is checked below, so a failed copy doesn't leak the reference.
            s->Release();
        } else {
            if (noStorages) continue;
            IStorage* sub = nullptr;
            // An existing storage of that name is merged into, as the platform does.
            hr = dest->OpenStorage(child->name.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                   &sub);
            // DocStorage::OpenStorage also gives this answer when a stream has the name;
            // CreateStorage with STGM_CREATE then replaces that stream.
            if (hr == STG_E_FILENOTFOUND) hr = dest->CreateStorage(child->name.c_str(), mode, 0, 0, &sub);
            if (FAILED(hr)) return hr;
            hr = CopyNodeInto(*child, sub, false, false, nullptr);
            sub->Release();
        }
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT DocStorage::CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest)
{
    if (!pstgDest || (ciidExclude && !rgiidExclude)) return STG_E_INVALIDPOINTER;
    if (reverted_) return STG_E_REVERTED;
    // A copy into this storage, or into one opened below it, would change the tree it reads from.
    // IsWithin follows parent_ up from the target and also matches the storage itself.
    if (auto* d = dynamic_cast<DocStorage*>(pstgDest))
        if (d->IsWithin(this)) return STG_E_ACCESSDENIED;
    bool noStorages = false, noStreams = false;
    for (DWORD i = 0; i < ciidExclude; ++i) {
        if (rgiidExclude[i] == IID_IStorage) noStorages = true;
        if (rgiidExclude[i] == IID_IStream) noStreams = true;
    }
    // The shared_ptr keeps the source node alive even when the target writes to the same layer.
    std::shared_ptr<Node> me = layer_->Ptr(path_);
    if (!me) return STG_E_REVERTED;
    layer_->Freeze();  // the copy shares contents with this tree
    try {
        return CopyNodeInto(*me, pstgDest, noStorages, noStreams, snbExclude);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

// Copies the element under its new name and, for a move, destroys the source last, so a failed
// copy leaves the source in place. Both names are required: a null new name gives
// STG_E_INVALIDNAME.
HRESULT DocStorage::MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName,
                                  DWORD grfFlags)
{
    if (!pstgDest) return STG_E_INVALIDPOINTER;
    if (reverted_) return STG_E_REVERTED;
    if (grfFlags != STGMOVE_MOVE && grfFlags != STGMOVE_COPY) return STG_E_INVALIDFLAG;
    std::u16string name, newName;
    HRESULT hr = TakeName(pwcsName, false, &name);
    if (FAILED(hr)) return hr;
    hr = TakeName(pwcsNewName, true, &newName);
    if (FAILED(hr)) return hr;
    if (grfFlags == STGMOVE_MOVE && !CanWrite(mode_)) return STG_E_ACCESSDENIED;
    std::u16string key = NameKey(name);
    std::shared_ptr<Node> node = layer_->Ptr(ChildPath(key));
    if (!node) return layer_->At(path_) ? STG_E_FILENOTFOUND : STG_E_REVERTED;
    if (IsOpen(key)) return STG_E_ACCESSDENIED;
    // Without this, STGM_CREATE would replace the element with a copy under the same key, and a
    // move would then destroy that copy, losing the element. A new spelling that keeps the key is
    // left to RenameElement.
    if (pstgDest == static_cast<IStorage*>(this) && CompareKeys(key, NameKey(newName)) == 0) return S_OK;
    layer_->Freeze();
    try {
        const DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
        if (node->type == kTypeStream) {
            IStream* s = nullptr;
            hr = pstgDest->CreateStream(newName.c_str(), mode, 0, 0, &s);
            if (FAILED(hr)) return hr;
            hr = CopyContentInto(node->content, s);
            s->Release();
        } else {
            IStorage* sub = nullptr;
            hr = pstgDest->CreateStorage(newName.c_str(), mode, 0, 0, &sub);
            if (FAILED(hr)) return hr;
            hr = CopyNodeInto(*node, sub, false, false, nullptr);
            // DocStorage::CreateStorage stamps the current time, so the source's own times are put
            // back here.
            if (SUCCEEDED(hr)) hr = pstgDest->SetElementTimes(newName.c_str(), &node->ctime, nullptr, &node->mtime);
            sub->Release();
        }
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    if (FAILED(hr)) return hr;
    return grfFlags == STGMOVE_MOVE ? DestroyElement(name.c_str()) : S_OK;
}

// Publishes the storage's tree one level up. A root hands it to the file image; a transacted child
// puts it into its parent's layer, from where the parent's own commit has to take it further; a
// direct child has nothing to do.
HRESULT DocStorage::Commit(DWORD grfCommitFlags)
{
    if (reverted_) return STG_E_REVERTED;
    if (grfCommitFlags & ~0xFu) return STG_E_INVALIDFLAG;
    // Nothing can have changed below a storage opened for reading.
    if (!CanWrite(mode_)) return S_OK;
    try {
        if (file_) {
            CfbFile& image = *file_->image;
            // layer_->base is the tree this storage started from or last committed; a different
            // root in the image means that another commit has come in between.
            if ((grfCommitFlags & STGC_ONLYIFCURRENT) && image.root() != layer_->base) return STG_E_NOTCURRENT;
            HRESULT hr = image.Commit(layer_->root);
            if (FAILED(hr)) return hr;
        } else if (transacted_) {
            // This comes before the currency test, so an unchanged tree succeeds even when the
            // parent's copy has since been replaced.
            if (layer_->root == layer_->base) return S_OK;
            if ((grfCommitFlags & STGC_ONLYIFCURRENT) && parentLayer_->Ptr(pathInParent_) != layer_->base)
                return STG_E_NOTCURRENT;
            if (!parentLayer_->ReplaceAt(pathInParent_, layer_->root)) return STG_E_REVERTED;
        } else {
            return S_OK;  // a direct child works in its parent's tree
        }
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    // The committed tree becomes the one Revert goes back to. It is now shared with the image or
    // the parent's layer, so it is frozen against changes in place.
    layer_->base = layer_->root;
    layer_->Freeze();
    return S_OK;
}

// A storage in direct mode has nothing to go back to and succeeds unchanged. In transacted mode
// the open children are cut off first, because they work on the tree being dropped.
HRESULT DocStorage::Revert()
{
    if (reverted_) return STG_E_REVERTED;
    if (!transacted_) return S_OK;
    InvalidateChildren();
    layer_->Reset(layer_->base);
    return S_OK;
}

HRESULT DocStorage::EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** ppenum)
{
    if (!ppenum) return STG_E_INVALIDPOINTER;
    *ppenum = nullptr;
    if (reverted_) return STG_E_REVERTED;
    if (reserved1 || reserved2 || reserved3) return STG_E_INVALIDPARAMETER;
    const Node* me = layer_->At(path_);
    if (!me) return STG_E_REVERTED;
    try {
        *ppenum = NewElementEnumerator(*me);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

HRESULT DocStorage::DestroyElement(const OLECHAR* pwcsName)
{
    if (reverted_) return STG_E_REVERTED;
    std::u16string name;
    HRESULT hr = TakeName(pwcsName, false, &name);
    if (FAILED(hr)) return hr;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    std::u16string key = NameKey(name);
    const Node* me = layer_->At(path_);
    if (!me) return STG_E_REVERTED;
    if (!me->Child(key)) return STG_E_FILENOTFOUND;
    // An open instance of the element is reverted.
    auto it = open_.find(key);
    if (it != open_.end()) {
        auto e = it->second.lock();
        open_.erase(it);
        if (e) e->Invalidate();
    }
    Node* m = layer_->MutableAt(path_);
    bool found;
    // The position is looked up in the node MutableAt returned, as me may be a shared one that
    // must stay unchanged.
    size_t idx = m->Find(key, &found);
    if (found) m->children.Erase(idx, layer_->epoch);
    return S_OK;
}

HRESULT DocStorage::RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName)
{
    if (reverted_) return STG_E_REVERTED;
    std::u16string oldName, newName;
    HRESULT hr = TakeName(pwcsOldName, false, &oldName);
    if (FAILED(hr)) return hr;
    hr = TakeName(pwcsNewName, true, &newName);
    if (FAILED(hr)) return hr;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    std::u16string oldKey = NameKey(oldName), newKey = NameKey(newName);
    const Node* me = layer_->At(path_);
    if (!me) return STG_E_REVERTED;
    if (!me->Child(oldKey)) return STG_E_FILENOTFOUND;
    // Equal keys pass, so a rename may change the spelling of a name without changing its key.
    if (CompareKeys(oldKey, newKey) != 0 && me->Child(newKey)) return STG_E_FILEALREADYEXISTS;
    if (IsOpen(oldKey)) return STG_E_ACCESSDENIED;
    try {
        Node* m = layer_->MutableAt(path_);
        bool found;
        size_t idx = m->Find(oldKey, &found);
        std::shared_ptr<Node> renamed = CloneNode(*m->children[idx], layer_->epoch);
        renamed->name = newName;
        renamed->key = newKey;
        m->children.Erase(idx, layer_->epoch);
        // Children are kept in key order and the erase has shifted them, so the place is looked up
        // again: renaming A to D in [A, B, C] leaves [B, C] and inserts at 2.
        idx = m->Find(newKey, &found);
        m->children.Insert(idx, renamed, layer_->epoch);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

HRESULT DocStorage::SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME* patime,
                                    const FILETIME* pmtime)
{
    if (reverted_) return STG_E_REVERTED;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    KeyPath path = path_;
    // A null name means this storage itself, whose path is already in place.
    if (pwcsName) {
        std::u16string name;
        HRESULT hr = TakeName(pwcsName, false, &name);
        if (FAILED(hr)) return hr;
        path.push_back(NameKey(name));
    }
    if (!layer_->At(path)) return layer_->At(path_) ? STG_E_FILENOTFOUND : STG_E_REVERTED;
    if (!pctime && !pmtime) return S_OK;
    Node* n = layer_->MutableAt(path);
    // Streams have no times in a compound file; the access time is not kept either.
    if (n->isStorage()) {
        if (pctime) n->ctime = *pctime;
        if (pmtime) n->mtime = *pmtime;
    }
    return S_OK;
}

HRESULT DocStorage::SetClass(REFCLSID clsid)
{
    if (reverted_) return STG_E_REVERTED;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    const Node* me = layer_->At(path_);
    if (!me) return STG_E_REVERTED;
    // Leaving an equal value alone avoids MutableAt, so Commit can still see a transacted storage
    // as unchanged.
    if (me->clsid == clsid) return S_OK;
    layer_->MutableAt(path_)->clsid = clsid;
    return S_OK;
}

HRESULT DocStorage::SetStateBits(DWORD grfStateBits, DWORD grfMask)
{
    if (reverted_) return STG_E_REVERTED;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    const Node* me = layer_->At(path_);
    if (!me) return STG_E_REVERTED;
    // Bits outside the mask keep their value, the others come from the caller: with 1100 stored,
    // mask 0110 and new bits 0010, 1000 is kept and 0010 added, giving 1010.
    DWORD bits = (me->stateBits & ~grfMask) | (grfStateBits & grfMask);
    if (bits != me->stateBits) layer_->MutableAt(path_)->stateBits = bits;
    return S_OK;
}

HRESULT DocStorage::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    if (reverted_) return STG_E_REVERTED;
    const Node* me = layer_->At(path_);
    if (!me) return STG_E_REVERTED;
    // A root, the kind with file_ set, reports the path given to NewRoot; other storages report
    // the name of their node.
    return FillStat(*me, file_ ? &statName_ : nullptr, mode_, grfStatFlag, pstatstg);
}

HRESULT FillStat(const Node& node, const std::u16string* name, DWORD mode, DWORD flag, STATSTG* out)
{
    if (flag & ~(STATFLAG_NONAME | STATFLAG_NOOPEN)) return STG_E_INVALIDFLAG;
    std::memset(out, 0, sizeof *out);
    if (!(flag & STATFLAG_NONAME)) {
        const std::u16string_view n = name ? std::u16string_view(*name) : std::u16string_view(node.name);
        // The caller frees the name with CoTaskMemFree. One unit more is allocated for the
        // terminator, which is written separately because a string_view doesn't promise one.
        auto* p = static_cast<OLECHAR*>(CoTaskMemAlloc((n.size() + 1) * sizeof(OLECHAR)));
        if (!p) return STG_E_INSUFFICIENTMEMORY;
        std::memcpy(p, n.data(), n.size() * sizeof(OLECHAR));
        p[n.size()] = 0;
        out->pwcsName = p;
    }
    out->type = node.type == kTypeStream ? STGTY_STREAM : STGTY_STORAGE;
    out->cbSize.QuadPart = node.content.size();
    out->mtime = node.mtime;
    out->ctime = node.ctime;
    out->grfMode = mode;
    out->clsid = node.clsid;
    out->grfStateBits = node.stateBits;
    return S_OK;
}

}  // namespace cfb
