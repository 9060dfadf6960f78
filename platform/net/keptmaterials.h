// What a work's materials brought, kept by the work's gate for the work's life: a material
// asked for again (the page entered again, another page, another object) is served from
// what arrived instead of being fetched again. The bytes stay charged to the work's budget
// as they were when they came; when the budget needs room, what no stream is reading or
// holding any more goes first (least recently asked for first), and is fetched again
// when asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "platform/com/objidl.h"

namespace zvnet {

class DownloadGate;

class KeptMaterials {
public:
    KeptMaterials() = default;
    ~KeptMaterials();
    KeptMaterials(const KeptMaterials&) = delete;
    KeptMaterials& operator=(const KeptMaterials&) = delete;

    // A new stream at 0 on what arrived from the address (counted), sharing its bytes; null
    // when nothing is kept for it.
    IStream* Find(const std::string& address);
    // Keeps what arrived from the address: the stream's bytes, shared with it (a stream
    // on memory only; any other is not kept).
    void Keep(const std::string& address, IStream* stream);
    // Drops kept materials whose bytes nobody else holds until at least wanted bytes are
    // given back; true when any were. Any thread.
    bool DropUnused(long long wanted);
    // Drops every kept material (the bytes go with the last stream on them).
    void DropAll();

    size_t Count() const;

    // A material the budget could not hold (bytes: what it was known to need) is not asked
    // for again while the budget still cannot give that much: Refused says so. Any thread.
    void NoteRefused(const std::string& address, uint64_t bytes);
    bool Refused(const std::string& address, const DownloadGate& gate);

private:
    struct Entry {
        std::string address;
        IStream* stream;  // counted, never read: the others are its clones
        uint64_t bytes;
    };
    mutable std::mutex lock_;
    std::list<Entry> entries_;  // least recently asked for first
    std::map<std::string, uint64_t> refused_;
};

}  // namespace zvnet
