#pragma once

// The result of a source scan: every kept file, keyed by its relative path
// text, in the order the walk reached it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrova {

// What the scan knows of one file: its size in bytes and its modification
// time as local ISO text ("YYYY-MM-DDTHH:MM:SS[.ffffff]"). Change detection
// compares both with the newest recorded version.
struct ScanEntry {
    std::int64_t size = 0;
    std::string modified;

    bool operator==(const ScanEntry&) const = default;
};

// An insertion-ordered map from relative path text to scan entry. Iteration
// follows walk order; lookups go through a hash index.
class ScanMap {
public:
    using value_type = std::pair<std::string, ScanEntry>;
    using const_iterator = std::vector<value_type>::const_iterator;

    // Adds an entry at the end. A path already present keeps its first entry
    // and the call answers false.
    bool insert(std::string relative_path, ScanEntry entry) {
        const auto [position, added] = index_.try_emplace(relative_path, entries_.size());
        if (!added) {
            return false;
        }
        entries_.emplace_back(std::move(relative_path), std::move(entry));
        return true;
    }

    // The entry of `relative_path`, or nullptr when the scan did not keep it.
    const ScanEntry* find(const std::string& relative_path) const {
        const auto position = index_.find(relative_path);
        return position == index_.end() ? nullptr : &entries_[position->second].second;
    }

    bool contains(const std::string& relative_path) const { return index_.contains(relative_path); }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    std::vector<value_type> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace kestrova
