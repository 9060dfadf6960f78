// libFuzzer target: any bytes opened as a compound file must give an error or a tree that
// reads, edits and commits without a crash, a hang or an allocation beyond its size.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/storage/docfile.h"

namespace {

// Structured storage requires exclusive sharing for elements opened inside a parent storage, so
// the looser sharing used on the root can't be reused here.
const DWORD kChild = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Goes depth first, reading each stream it can open and then writing to it. Failed calls are
// passed over, because an error is an acceptable answer to arbitrary bytes. Storages at depth 100
// are listed but not entered, which bounds the recursion.
void Walk(IStorage* stg, int depth)
{
    IEnumSTATSTG* e = nullptr;
    if (FAILED(stg->EnumElements(0, nullptr, 0, &e))) return;
    STATSTG st;
    ULONG n;
    std::vector<uint8_t> buf(4096);
    while (e->Next(1, &st, &n) == S_OK) {
        if (st.type == STGTY_STORAGE && depth < 100) {
            IStorage* sub = nullptr;
            if (SUCCEEDED(stg->OpenStorage(st.pwcsName, nullptr, kChild, nullptr, 0, &sub))) {
                Walk(sub, depth + 1);
                sub->Release();
            }
        } else if (st.type == STGTY_STREAM) {
            IStream* s = nullptr;
            if (SUCCEEDED(stg->OpenStream(st.pwcsName, nullptr, kChild, 0, &s))) {
                ULONG got = 0;
                while (SUCCEEDED(s->Read(buf.data(), static_cast<ULONG>(buf.size()), &got)) && got > 0) {
                }
                // After a full read the position is at the end of the stream, so these four bytes
                // extend it.
                s->Write("fuzz", 4, &got);
                s->Release();
            }
        }
        // The enumerator allocates the name and the caller frees it, here only after the open
        // calls have used it.
        CoTaskMemFree(st.pwcsName);
    }
    e->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = memfd_create("cfb", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    char name[64];
    // Gives the in-memory file a path that StgOpenStorage can take. The descriptor must stay open
    // until the second open and walk are done.
    snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    std::u16string path(name, name + std::char_traits<char>::length(name));
    IStorage* root = nullptr;
    if (SUCCEEDED(StgOpenStorage(path.c_str(), nullptr, STGM_TRANSACTED | STGM_SHARE_DENY_NONE | STGM_READWRITE,
                                 nullptr, 0, &root))) {
        Walk(root, 0);
        IStream* s = nullptr;
        if (SUCCEEDED(root->CreateStream(u"added", STGM_CREATE | kChild, 0, 0, &s))) {
            // 5000 bytes is above the format's 4096-byte cutoff, so this stream belongs in
            // ordinary sectors, not the mini stream.
            std::vector<uint8_t> bytes(5000, 0x5A);
            ULONG n;
            s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n);
            s->Release();
        }
        // The root is transacted, so releasing it without this commit would discard the edits.
        root->Commit(STGC_DEFAULT);
        root->Release();
        // What was committed must open again.
        if (SUCCEEDED(StgOpenStorage(path.c_str(), nullptr, STGM_TRANSACTED | STGM_SHARE_DENY_NONE | STGM_READ,
                                     nullptr, 0, &root))) {
            Walk(root, 0);
            root->Release();
        }
    }
    close(fd);
    return 0;
}
