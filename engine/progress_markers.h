#pragma once

// The progress lines of a backup run, which the run logs and the Backup tab
// reads back into its progress bar: "PROGRESS:{current}/{total}:{percent}"
// while the files are copied, "INDEXING:{current}/{total}:{percent}" while
// their versions are recorded. The tab hands each on as a status text
// "{display text}|||{current}|||{total}".

#include <cstddef>
#include <string_view>

namespace kestrova::progress {

inline constexpr std::string_view kCopyMarker = "PROGRESS:";
inline constexpr std::string_view kIndexMarker = "INDEXING:";
inline constexpr std::string_view kStatusSeparator = "|||";

// The whole percent that `done` of `total` (not zero) is, rounded down.
inline int percent_of(std::size_t done, std::size_t total) {
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

}  // namespace kestrova::progress
