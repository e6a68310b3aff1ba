#pragma once

// The engine's progress lines, "PROGRESS:{current}/{total}:{percent}" while
// copying and "INDEXING:{current}/{total}:{percent}" while recording, read
// into an update of the file progress bar.

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

struct ProgressUpdate {
    int percent = 0;
    // "{display text}|||{current}|||{total}", e.g.
    // "Copying files: 12/340|||12|||340".
    std::string status;

    bool operator==(const ProgressUpdate&) const = default;
};

// The update a log message carries, if any. A message holding both markers
// counts as a copy line; a malformed one carries none.
std::optional<ProgressUpdate> parse_progress_line(std::string_view message);

// True for a message that carries an update: the live log shows such lines
// as one line that updates.
bool is_progress_line(std::string_view message);

}  // namespace kestrova
