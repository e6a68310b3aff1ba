#pragma once

// engine/scan/ owns the walk of a source folder: the exclusion rules (name
// patterns, last extension, size limit, cloud-storage folders), the
// modification-time text on which change detection rests, and the scan map
// that the run sorts against the catalogue.
//
// The result of a source scan: every kept file, keyed by its relative path
// text, in the order the walk reached it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

// What the scan knows of one file: its size in bytes and its modification
// time, as local ISO text ("YYYY-MM-DDTHH:MM:SS[.ffffff]") and exactly.
// Change detection compares them with the newest recorded version.
struct ScanEntry {
    std::int64_t size = 0;
    std::string modified;
    // The exact modification time in nanoseconds since the Unix epoch; none
    // when it does not fit (beyond the year 2262). Unlike the text, it does
    // not change with the time zone and is never the same for two instants
    // of the hour repeated at the end of daylight-saving time.
    std::optional<std::int64_t> modified_ns = std::nullopt;

    bool operator==(const ScanEntry&) const = default;
};

// An insertion-ordered map from relative path text to scan entry. Iteration
// follows walk order; lookups go through a hash index of entry positions, so
// each path is stored once (a scan holds hundreds of thousands of them).
class ScanMap {
public:
    using value_type = std::pair<std::string, ScanEntry>;
    using const_iterator = std::vector<value_type>::const_iterator;

    // Adds an entry at the end. A path already present keeps its first entry
    // and the call answers false.
    bool insert(std::string relative_path, ScanEntry entry) {
        if ((entries_.size() + 1) * 2 > slots_.size()) {
            rebuild_index(std::max<std::size_t>(16, slots_.size() * 2));
        }
        const std::size_t hash = hash_of(relative_path);
        const std::size_t slot = find_slot(relative_path, hash);
        if (slots_[slot] != kEmpty) {
            return false;
        }
        slots_[slot] = entries_.size();
        hashes_.push_back(hash);
        entries_.emplace_back(std::move(relative_path), std::move(entry));
        return true;
    }

    // The entry of `relative_path`, or nullptr when the scan did not keep it.
    const ScanEntry* find(std::string_view relative_path) const {
        if (slots_.empty()) {
            return nullptr;
        }
        const std::size_t position = slots_[find_slot(relative_path, hash_of(relative_path))];
        return position == kEmpty ? nullptr : &entries_[position].second;
    }

    bool contains(std::string_view relative_path) const { return find(relative_path) != nullptr; }

    // Makes room for `count` entries without growing again.
    void reserve(std::size_t count) {
        entries_.reserve(count);
        hashes_.reserve(count);
        std::size_t slot_count = 16;
        while (slot_count < count * 2) {
            slot_count *= 2;
        }
        if (slot_count > slots_.size()) {
            rebuild_index(slot_count);
        }
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // A folder (relative path text; "" for the scanned folder itself) that
    // exists but could not be listed, and the system's reason: what lay
    // below it is unknown, not gone.
    struct UnreadableFolder {
        std::string relative;
        std::string reason;
    };
    void add_unreadable_folder(std::string relative_folder, std::string reason = {}) {
        unreadable_folders_.push_back({std::move(relative_folder), std::move(reason)});
    }
    const std::vector<UnreadableFolder>& unreadable_folders() const { return unreadable_folders_; }

    // True when `relative_path` lies below a folder that could not be
    // listed.
    bool lies_in_unreadable_folder(std::string_view relative_path, char separator) const {
        return std::any_of(unreadable_folders_.begin(), unreadable_folders_.end(),
                           [&](const UnreadableFolder& folder) {
                               return lies_below(relative_path, folder.relative, separator);
                           });
    }

    // A folder that the walk left out by a rule (a name pattern, an excluded
    // folder, a link, a cloud or pseudo file system): the files below it are
    // excluded, not gone.
    void add_excluded_folder(std::string relative_folder) {
        excluded_folders_.push_back(std::move(relative_folder));
    }
    bool lies_in_excluded_folder(std::string_view relative_path, char separator) const {
        return std::any_of(excluded_folders_.begin(), excluded_folders_.end(),
                           [&](const std::string& folder) {
                               return lies_below(relative_path, folder, separator);
                           });
    }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);

    // True when `path` lies below `folder` ("" holds everything).
    static bool lies_below(std::string_view path, std::string_view folder, char separator) {
        return folder.empty() || (path.size() > folder.size() && path.starts_with(folder) &&
                                  path[folder.size()] == separator);
    }

    static std::size_t hash_of(std::string_view text) {
        return std::hash<std::string_view>{}(text);
    }

    // Open addressing with linear probing over a power-of-two table kept at
    // most half full: the slot holding `path`, or the empty slot where it
    // belongs.
    std::size_t find_slot(std::string_view path, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::size_t position = slots_[slot];
            if (position == kEmpty ||
                (hashes_[position] == hash && entries_[position].first == path)) {
                return slot;
            }
        }
    }

    void rebuild_index(std::size_t slot_count) {
        slots_.assign(slot_count, kEmpty);
        const std::size_t mask = slot_count - 1;
        for (std::size_t position = 0; position < entries_.size(); ++position) {
            std::size_t slot = hashes_[position] & mask;
            while (slots_[slot] != kEmpty) {
                slot = (slot + 1) & mask;
            }
            slots_[slot] = position;
        }
    }

    std::vector<value_type> entries_;
    std::vector<std::size_t> hashes_;  // by entry position
    std::vector<std::size_t> slots_;   // entry positions; kEmpty where free
    std::vector<UnreadableFolder> unreadable_folders_;
    std::vector<std::string> excluded_folders_;
};

}  // namespace kestrova
