// Drawing kept for when it is made again as it was: values by key, at most a number of bytes,
// the least recently asked for going first. What it holds is charged to the process's memory
// ceiling; a value the ceiling has no room for is not kept.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/picture/plbudget.h"

namespace Gdiplus {
namespace detail {

template <class V>
class KeptCache {
public:
    explicit KeptCache(size_t mostBytes) : most_(mostBytes) {}
    KeptCache(const KeptCache&) = delete;
    KeptCache& operator=(const KeptCache&) = delete;

    // The value kept by the key, now the most recently asked for; false when none is.
    bool Find(const std::string& key, V* value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end()) return false;
        order_.splice(order_.begin(), order_, found->second);
        *value = found->second->value;
        return true;
    }

    // Keeps a value of the bytes given (its key's included by the caller), making room first.
    void Keep(std::string key, V value, size_t bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (bytes > most_ / 4 || index_.count(key)) return;
        while (bytes_ + bytes > most_ && !order_.empty()) Drop();
        // Never at the cost of what works hold: no room left, nothing kept.
        const std::shared_ptr<PLPictureBudget>& ceiling = PLPictureBudget::Process();
        if (ceiling->Left() < static_cast<long long>(bytes)) return;
        std::shared_ptr<void> charge = PLPictureBudget::Take(ceiling, static_cast<long long>(bytes), 0);
        if (!charge) return;
        order_.push_front(Entry{std::move(key), std::move(value), bytes, std::move(charge)});
        index_.emplace(order_.front().key, order_.begin());
        bytes_ += bytes;
    }

    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return index_.size();
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!order_.empty()) Drop();
    }

private:
    struct Entry {
        std::string key;
        V value;
        size_t bytes;
        std::shared_ptr<void> charge;
    };

    void Drop()
    {
        bytes_ -= order_.back().bytes;
        index_.erase(order_.back().key);
        order_.pop_back();
    }

    const size_t most_;
    mutable std::mutex mutex_;
    std::list<Entry> order_;  // most recently asked for first
    std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
    size_t bytes_ = 0;
};

}  // namespace detail
}  // namespace Gdiplus
