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
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scan/chunked_vector.h"
#include "engine/scan/modified_text.h"
#include "engine/scan/packed_texts.h"

namespace kestrova {

// What the scan knows of one file: its size in bytes and its modification
// time, as local ISO text ("YYYY-MM-DDTHH:MM:SS[.ffffff]") and exactly.
// Change detection compares them with the newest recorded version.
struct ScanEntry {
    std::int64_t size = 0;
    ModifiedText modified;
    // The exact modification time in nanoseconds since the Unix epoch; none
    // when it does not fit (beyond the year 2262). Unlike the text, it does
    // not change with the time zone and is never the same for two instants
    // of the hour repeated at the end of daylight-saving time.
    std::optional<std::int64_t> modified_ns = std::nullopt;

    bool operator==(const ScanEntry&) const = default;
};

// An insertion-ordered map from relative path text to scan entry. Iteration
// follows walk order and yields (path, entry) pairs whose path views the
// map's own storage; lookups go through a hash index of entry positions.
// A scan holds up to millions of files, so each costs its path's bytes in a
// shared buffer and one fixed-size record, with no heap string of its own.
class ScanMap {
public:
    using value_type = std::pair<std::string_view, const ScanEntry&>;

    class const_iterator {
    public:
        // Each step makes its pair anew, so an input iterator.
        using iterator_category = std::input_iterator_tag;
        using value_type = ScanMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        value_type operator*() const {
            return {map_->path_at(position_), map_->entry_at(position_)};
        }
        const_iterator& operator++() {
            ++position_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++position_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return position_ == other.position_; }

    private:
        friend class ScanMap;
        const_iterator(const ScanMap* map, std::size_t position) : map_(map), position_(position) {}
        const ScanMap* map_ = nullptr;
        std::size_t position_ = 0;
    };

    // The position of an entry in walk order; kNone for a path not kept.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Adds an entry at the end. A path already present keeps its first entry
    // and the call answers false.
    bool insert(std::string_view relative_path, ScanEntry entry) {
        if (relative_path.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("relative path too long");
        }
        if ((records_.size() + 1) * 2 > slots_.size()) {
            rebuild_index(std::max<std::size_t>(16, slots_.size() * 2));
        }
        const std::size_t hash = hash_of(relative_path);
        const std::size_t slot = find_slot(relative_path, hash);
        if (slots_[slot] != kEmptySlot) {
            return false;
        }
        if (records_.size() >= kEmptySlot) {
            throw std::length_error("too many files in one scan");
        }
        slots_[slot] = static_cast<std::uint32_t>(records_.size());
        records_.push_back({std::move(entry), paths_.add(relative_path),
                            static_cast<std::uint32_t>(relative_path.size()),
                            static_cast<std::uint32_t>(hash)});
        return true;
    }

    // The entry of `relative_path`, or nullptr when the scan did not keep it.
    const ScanEntry* find(std::string_view relative_path) const {
        const std::size_t position = position_of(relative_path);
        return position == kNone ? nullptr : &records_[position].entry;
    }

    // The walk-order position of `relative_path`, or kNone.
    std::size_t position_of(std::string_view relative_path) const {
        if (slots_.empty()) {
            return kNone;
        }
        const std::uint32_t position = slots_[find_slot(relative_path, hash_of(relative_path))];
        return position == kEmptySlot ? kNone : position;
    }

    bool contains(std::string_view relative_path) const {
        return position_of(relative_path) != kNone;
    }

    std::string_view path_at(std::size_t position) const {
        const Record& record = records_[position];
        return paths_.at(record.path, record.path_length);
    }
    const ScanEntry& entry_at(std::size_t position) const { return records_[position].entry; }

    // Makes room for `count` entries without growing the index again.
    void reserve(std::size_t count) {
        std::size_t slot_count = 16;
        while (slot_count < count * 2) {
            slot_count *= 2;
        }
        if (slot_count > slots_.size()) {
            rebuild_index(slot_count);
        }
    }

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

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
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, records_.size()}; }

private:
    static constexpr std::uint32_t kEmptySlot = std::numeric_limits<std::uint32_t>::max();

    struct Record {
        ScanEntry entry;
        PackedTexts::Place path;
        std::uint32_t path_length = 0;
        std::uint32_t hash = 0;  // the low bits of the path's hash
    };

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
    // The table is at most 2^32 slots, so the low 32 bits of the hash pick
    // the slot.
    std::size_t find_slot(std::string_view path, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        const auto low = static_cast<std::uint32_t>(hash);
        for (std::size_t slot = low & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t position = slots_[slot];
            if (position == kEmptySlot ||
                (records_[position].hash == low && path_at(position) == path)) {
                return slot;
            }
        }
    }

    void rebuild_index(std::size_t slot_count) {
        slots_.assign(slot_count, kEmptySlot);
        const std::size_t mask = slot_count - 1;
        for (std::size_t position = 0; position < records_.size(); ++position) {
            std::size_t slot = records_[position].hash & mask;
            while (slots_[slot] != kEmptySlot) {
                slot = (slot + 1) & mask;
            }
            slots_[slot] = static_cast<std::uint32_t>(position);
        }
    }

    PackedTexts paths_;
    ChunkedVector<Record> records_;
    std::vector<std::uint32_t> slots_;  // record positions; kEmptySlot where free
    std::vector<UnreadableFolder> unreadable_folders_;
    std::vector<std::string> excluded_folders_;
};

}  // namespace kestrova
