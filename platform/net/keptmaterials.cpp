/*
 * Keeps one stream per address and answers later requests with clones of it, so readers share the
 * same bytes. Entries run from least to most recently asked for: Find moves a hit to the back,
 * Keep adds there, and DropUnused frees from the front. A second table remembers the sizes the
 * budget refused until the gate says they would fit. One mutex guards both tables.
 */
#include "platform/net/keptmaterials.h"

#include <vector>

#include "platform/net/downloadgate.h"
#include "platform/storage/memstream.h"

namespace zvnet {

std::shared_ptr<KeptMaterials> MakeKeptMaterials() { return std::make_shared<KeptMaterials>(); }

void DownloadGate::SetClosed()
{
    closed_ = true;
    kept_->DropAll();
    // The script lane is a gate with kept materials of its own, so it must be closed too.
    if (lane_) lane_->SetClosed();
}

KeptMaterials::~KeptMaterials()
{
    for (Entry& e : entries_) e.stream->Release();
}

IStream* KeptMaterials::Find(const std::string& address)
{
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->address != address) continue;
        IStream* clone = nullptr;
        if (FAILED(it->stream->Clone(&clone)) || !clone) return nullptr;
        LARGE_INTEGER start{};
        // A clone starts where its source stands, so it is put at 0 for the reader.
        clone->Seek(start, STREAM_SEEK_SET, nullptr);
        // Relinks the node at the back without copying it, so DropUnused reaches it last.
        entries_.splice(entries_.end(), entries_, it);
        return clone;
    }
    return nullptr;
}

void KeptMaterials::Keep(const std::string& address, IStream* stream)
{
    if (!stream || MemStreamUsers(stream) == 0) return;
    IStream* kept = nullptr;
    if (FAILED(stream->Clone(&kept)) || !kept) return;
    STATSTG st{};
    kept->Stat(&st, STATFLAG_NONAME);
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->address != address) continue;
        it->stream->Release();
        entries_.erase(it);
        break;
    }
    entries_.push_back(Entry{address, kept, st.cbSize.QuadPart});
}

bool KeptMaterials::DropUnused(long long wanted)
{
    std::vector<IStream*> dropped;
    long long given = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto it = entries_.begin(); it != entries_.end() && given < wanted;) {
            // The kept stream counts as one user itself, so more than one means a reader or holder
            // elsewhere, and dropping the entry would free nothing yet.
            if (MemStreamUsers(it->stream) > 1) {
                ++it;
                continue;
            }
            // With 100 wanted and unused entries of 60, 70 and 50 bytes, the first two go (130)
            // and the third stays.
            given += static_cast<long long>(it->bytes);
            dropped.push_back(it->stream);
            it = entries_.erase(it);
        }
    }
    // The bytes and their charge go with the last stream on them.
    for (IStream* s : dropped) s->Release();
    return !dropped.empty();
}

void KeptMaterials::NoteRefused(const std::string& address, uint64_t bytes)
{
    std::lock_guard<std::mutex> hold(lock_);
    refused_[address] = bytes;
}

bool KeptMaterials::Refused(const std::string& address, const DownloadGate& gate)
{
    uint64_t bytes = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = refused_.find(address);
        if (it == refused_.end()) return false;
        bytes = it->second;
    }
    // Room made since (by what was given back) lets it be asked for again.
    if (!gate.CouldTake(bytes)) return true;
    std::lock_guard<std::mutex> hold(lock_);
    refused_.erase(address);
    return false;
}

void KeptMaterials::DropAll()
{
    std::list<Entry> all;
    {
        std::lock_guard<std::mutex> hold(lock_);
        all.swap(entries_);
        refused_.clear();
    }
    for (Entry& e : all) e.stream->Release();
}

size_t KeptMaterials::Count() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return entries_.size();
}

}  // namespace zvnet
