/*
 * Creates and opens compound files, on disk or in memory, and hands each out as a root storage.
 * Every successful path ends in OpenRoot, which finds or loads the one image shared by all roots
 * of a file, refuses conflicting share modes and records the new root. The registry behind this is
 * keyed by device and inode, and callers must hold its lock from the sweep of expired entries
 * until OpenRoot returns. Bytes in memory are first written to a memory file, so they take the
 * same path as a file on disk.
 */
#include "platform/storage/docfile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "platform/storage/docstorage.h"
#include "platform/text/codepage.h"

namespace cfb {

std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

namespace {

// Files of this process that have roots open, and files whose data is still read by
// contents copied elsewhere; both by device and inode, so that two paths of one file
// meet in one image.
struct Registry {
    // Weak pointers, so the registry keeps no file open: an entry expires when the last outside
    // owner lets go, and DropExpired removes it later.
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<OpenFile>> files;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FileData>> data;
};

Registry& TheRegistry()
{
    static Registry r;
    return r;
}

std::string ToUtf8(const OLECHAR* s) { return text::Utf16ToUtf8(s, std::char_traits<char16_t>::length(s)); }

HRESULT FromErrno(int err)
{
    // Any errno not listed, ENOENT among them, becomes file-not-found, so callers that need a
    // finer answer test errno before coming here.
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return STG_E_ACCESSDENIED;
    case EMFILE:
    case ENFILE: return STG_E_TOOMANYOPENFILES;
    case ENOMEM: return STG_E_INSUFFICIENTMEMORY;
    case EEXIST: return STG_E_FILEALREADYEXISTS;
    case ENOTDIR: return STG_E_PATHNOTFOUND;
    default: return STG_E_FILENOTFOUND;
    }
}

// The STGM_READ/STGM_WRITE bits a share mode denies to other openers.
constexpr DWORD kRead = 1;
constexpr DWORD kWrite = 2;

bool ShareDeny(DWORD mode, DWORD* deny)
{
    // The share mode is a number in these bits, not a set of flags. For an undefined value deny is
    // not written.
    switch (mode & 0x70) {
    case 0:
    case STGM_SHARE_DENY_NONE: *deny = 0; return true;
    case STGM_SHARE_DENY_READ: *deny = kRead; return true;
    case STGM_SHARE_DENY_WRITE: *deny = kWrite; return true;
    case STGM_SHARE_EXCLUSIVE: *deny = kRead | kWrite; return true;
    default: return false;
    }
}

// Uses the same bits as a deny mask, so access and deny can be tested against each other with a
// plain AND.
DWORD Access(DWORD mode) { return (CanRead(mode) ? kRead : 0) | (CanWrite(mode) ? kWrite : 0); }

HRESULT CheckRootMode(DWORD mode, bool create)
{
    const DWORD known = 0x3 | 0x70 | STGM_TRANSACTED | STGM_PRIORITY | STGM_NOSCRATCH | STGM_NOSNAPSHOT |
                        STGM_CREATE | STGM_CONVERT | STGM_DELETEONRELEASE | STGM_SIMPLE | STGM_DIRECT_SWMR;
    DWORD deny;
    // The access modes are 0, 1 and 2, so 3 is no mode at all.
    if ((mode & ~known) || (mode & 3) == 3 || !ShareDeny(mode, &deny)) return STG_E_INVALIDFLAG;
    // These flags are known but not supported; refusing them keeps a caller from relying on
    // behaviour it would not get.
    if (mode & (STGM_CONVERT | STGM_DELETEONRELEASE | STGM_SIMPLE | STGM_DIRECT_SWMR)) return STG_E_INVALIDFLAG;
    if (!create && (mode & STGM_CREATE)) return STG_E_INVALIDFLAG;
    if (create && !CanWrite(mode)) return STG_E_INVALIDFLAG;
    // No-snapshot mode is accepted only for a transacted open of an existing file.
    if ((mode & STGM_NOSNAPSHOT) && (!(mode & STGM_TRANSACTED) || create)) return STG_E_INVALIDFLAG;
    // Direct writing needs the file to itself.
    if (!(mode & STGM_TRANSACTED) && CanWrite(mode) && (mode & 0x70) != STGM_SHARE_EXCLUSIVE)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

// Opens a root over fd (owned from here on); the registry lock is held.
HRESULT OpenRoot(int fd, const struct stat& st, DWORD mode, const OLECHAR* name, IStorage** out)
{
    // st must come from fstat on this very fd, since it supplies both the registry key and the
    // size to load.
    Registry& reg = TheRegistry();
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    const bool write = CanWrite(mode);
    DWORD deny = 0;
    ShareDeny(mode, &deny);
    const DWORD access = Access(mode);

    std::shared_ptr<OpenFile> file = reg.files[key].lock();
    if (file) {
        // Conflicts are checked both ways: what we want against what earlier roots deny, and what
        // they hold against what we deny. A reader (access 1) meeting an exclusive root (deny 3)
        // gives 1 & 3 = 1 and is refused.
        for (const OpenFile::RootOpen& r : file->roots)
            if ((access & r.deny) || (r.access & deny)) {
                ::close(fd);
                return STG_E_SHAREVIOLATION;
            }
        // The first writer upgrades an image that was loaded for reading. The descriptor is
        // replaced only after SetWritable succeeds, so on failure the existing readers go on with
        // their old one.
        if (write && !file->image->writable()) {
            HRESULT hr = file->image->SetWritable();
            if (FAILED(hr)) {
                ::close(fd);
                return hr;
            }
            file->image->data()->ReplaceFd(fd);
        } else {
            ::close(fd);
        }
    } else {
        // The image may be gone while copied contents still read the file; their FileData is then
        // reused, so that one file keeps one descriptor holder.
        std::shared_ptr<FileData> data = reg.data[key].lock();
        if (data) {
            if (write)
                data->ReplaceFd(fd);
            else
                ::close(fd);
        } else {
            data = std::make_shared<FileData>(fd, 0);
        }
        file = std::make_shared<OpenFile>();
        HRESULT hr = CfbFile::Load(data, static_cast<uint64_t>(st.st_size), write, &file->image);
        if (FAILED(hr)) return hr;
        // Registered only after a successful load; a failed one leaves at most an empty slot,
        // which counts as expired and is swept later.
        reg.files[key] = file;
        reg.data[key] = data;
    }
    // The ticket marks this root's own record, so it is taken right after the push, while the lock
    // keeps other roots out.
    file->roots.push_front({access, deny});
    auto ticket = file->roots.begin();
    std::u16string path(name);
    *out = DocStorage::NewRoot(std::move(file), ticket, mode, std::move(path));
    return S_OK;
}

void DropExpired(Registry& reg)
{
    // Inode numbers can be reused once a file is gone, so stale keys are removed before any
    // lookup.
    for (auto it = reg.files.begin(); it != reg.files.end();) it = it->second.expired() ? reg.files.erase(it) : ++it;
    for (auto it = reg.data.begin(); it != reg.data.end();) it = it->second.expired() ? reg.data.erase(it) : ++it;
}

}  // namespace

HRESULT CreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, unsigned sectorShift, IStorage** ppstgOpen)
{
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!pwcsName || !*pwcsName) return STG_E_INVALIDNAME;
    if (sectorShift != 9 && sectorShift != 12) return STG_E_INVALIDPARAMETER;
    HRESULT hr = CheckRootMode(grfMode, true);
    if (FAILED(hr)) return hr;
    const std::string path = ToUtf8(pwcsName);
    try {
        // Held from the in-use check through the truncating open, so no other root of this process
        // can appear on the file in between.
        std::lock_guard<std::mutex> lock(RegistryLock());
        Registry& reg = TheRegistry();
        DropExpired(reg);
        struct stat st;
        // A failed stat is not reported here; if the path is really unusable, the open below fails
        // and gives the reason.
        if (::stat(path.c_str(), &st) == 0) {
            if (!(grfMode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
            if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return STG_E_ACCESSDENIED;
            // A file still in use here cannot be replaced under its readers.
            const auto key = std::make_pair(st.st_dev, st.st_ino);
            // The data map counts too: contents copied elsewhere may still read a file that has no
            // root left, and truncation would take their bytes away.
            if (!reg.files[key].expired() || !reg.data[key].expired()) return STG_E_SHAREVIOLATION;
        }
        // With O_EXCL, a file that another process creates after the stat makes the open fail
        // instead of being overwritten.
        int flags = O_RDWR | O_CREAT | O_CLOEXEC | ((grfMode & STGM_CREATE) ? O_TRUNC : O_EXCL);
        int fd = ::open(path.c_str(), flags, 0666);
        // With O_CREAT, ENOENT means that a directory on the way is missing, not the file.
        if (fd < 0) return errno == ENOENT ? STG_E_PATHNOTFOUND : FromErrno(errno);
        hr = CfbFile::WriteEmpty(fd, sectorShift);
        // The earlier stat saw the old file or none, and OpenRoot needs the inode and size as they
        // are after WriteEmpty.
        if (SUCCEEDED(hr) && ::fstat(fd, &st) != 0) hr = STG_E_WRITEFAULT;
        if (FAILED(hr)) {
            ::close(fd);
            return hr;
        }
        return OpenRoot(fd, st, grfMode & ~STGM_CREATE, pwcsName, ppstgOpen);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

namespace {

// Writes the bytes into a new memory file; with release, the pages of the bytes already
// written are given back as it goes (their contents are lost). -1 on failure, errno EIO when
// the writing failed.
int MemoryFile(BYTE* data, size_t size, bool release)
{
    int fd = ::memfd_create("compound file", MFD_CLOEXEC);
    if (fd < 0) return -1;
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(data);
    // Rounded up, because the first page may also hold memory outside the buffer. With 4096-byte
    // pages and data at 0x1100, giving back starts at 0x2000; after the first full part, upTo is
    // 0x101100 rounded down to 0x101000.
    uintptr_t given = (start + page - 1) & ~(page - 1);  // pages before this are given back
    constexpr size_t kPart = 1 << 20;
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, std::min(kPart, size - done));
        if (n <= 0) {
            ::close(fd);
            // Set after the close, which may change errno; OpenDocfileOnBytes tells a write fault
            // by this value.
            errno = EIO;
            return -1;
        }
        done += static_cast<size_t>(n);
        const uintptr_t upTo = (start + done) & ~(page - 1);
        // After a short write upTo can still lie below given, and the unsigned length would wrap.
        if (release && upTo > given) {
            ::madvise(reinterpret_cast<void*>(given), upTo - given, MADV_DONTNEED);
            given = upTo;
        }
    }
    return fd;
}

// Opens the compound file in the memory file fd for reading, taking fd over.
HRESULT OpenOnFile(int fd, IStorage** ppstgOpen)
{
    try {
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return STG_E_READFAULT;
        }
        std::lock_guard<std::mutex> lock(RegistryLock());
        DropExpired(TheRegistry());
        // Exclusive sharing means that a second open of the same memory file fails while this root
        // is recorded.
        return OpenRoot(fd, st, STGM_READ | STGM_SHARE_EXCLUSIVE, u"", ppstgOpen);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

}  // namespace

HRESULT OpenDocfileOnBytes(const void* data, size_t size, IStorage** ppstgOpen)
{
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!data && size) return STG_E_INVALIDPOINTER;
    // The const_cast holds only because release is false: the caller's bytes are just read, and
    // may be freed after the return.
    const int fd = MemoryFile(static_cast<BYTE*>(const_cast<void*>(data)), size, false);
    if (fd < 0) return errno == EIO ? STG_E_WRITEFAULT : FromErrno(errno);
    return OpenOnFile(fd, ppstgOpen);
}

int MemoryFileOfTakenBytes(std::vector<BYTE>&& bytes)
{
    // The swap empties the caller's vector at once. As written pages are given back along the way,
    // the buffer and its copy are not both held in full.
    std::vector<BYTE> taken;
    taken.swap(bytes);
    return MemoryFile(taken.data(), taken.size(), true);
}

HRESULT OpenDocfileOnMemoryFile(int fd, IStorage** ppstgOpen)
{
    if (!ppstgOpen) {
        // The descriptor is taken over even when the call is refused, so the caller must not close
        // it in any case.
        if (fd >= 0) ::close(fd);
        return STG_E_INVALIDPOINTER;
    }
    *ppstgOpen = nullptr;
    if (fd < 0) return STG_E_INVALIDHANDLE;
    return OpenOnFile(fd, ppstgOpen);
}

}  // namespace cfb

HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen)
{
    if (reserved) {
        if (ppstgOpen) *ppstgOpen = nullptr;
        return STG_E_INVALIDPARAMETER;
    }
    // Shift 9 gives sectors of 512 bytes.
    return cfb::CreateDocfile(pwcsName, grfMode, 9, ppstgOpen);
}

HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                       DWORD reserved, IStorage** ppstgOpen)
{
    using namespace cfb;
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!pwcsName || !*pwcsName) return STG_E_INVALIDNAME;
    if (pstgPriority || snbExclude || reserved) return STG_E_INVALIDPARAMETER;
    HRESULT hr = CheckRootMode(grfMode, false);
    if (FAILED(hr)) return hr;
    const std::string path = ToUtf8(pwcsName);
    const bool write = CanWrite(grfMode);
    try {
        // Without waiting: a FIFO would block the open; only a regular file goes on.
        int fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return FromErrno(errno);
        struct stat st;
        // A directory can be opened for reading, so it is turned away here, with the same code
        // that EISDIR gets.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return STG_E_ACCESSDENIED;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // No write permission at all stands for the read-only attribute, which holds
        // even for a user the file system would let write.
        if (write && (st.st_mode & 0222) == 0) {
            ::close(fd);
            return STG_E_ACCESSDENIED;
        }
        // The open and the checks above need no registry; the lock covers the lookup, the share
        // check and the recording as one step.
        std::lock_guard<std::mutex> lock(RegistryLock());
        DropExpired(TheRegistry());
        return OpenRoot(fd, st, grfMode, pwcsName, ppstgOpen);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT StgIsStorageFile(const OLECHAR* pwcsName)
{
    if (!pwcsName || !*pwcsName) return STG_E_INVALIDNAME;
    const std::string path = cfb::ToUtf8(pwcsName);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? STG_E_FILENOTFOUND : cfb::FromErrno(errno);
    struct stat st;
    uint8_t head[8];
    // Only the size and the signature are looked at, so S_OK does not promise that the file will
    // open as a storage. A file that opens but does not match gives S_FALSE, not an error.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(cfb::kHeaderSize) &&
              ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
              std::memcmp(head, cfb::kSignature, sizeof head) == 0;
    ::close(fd);
    return ok ? S_OK : S_FALSE;
}
