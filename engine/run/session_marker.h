#pragma once

// The marker file that every copy folder of a session holds: which source
// folder its copies come from, which session made them and when it started.
// With it a catalogue can be rebuilt from the dated folders exactly, even
// where two source folders share a copy folder's path or a session's copies
// were put apart.
//
// The file is "<copy folder>/.kestrova-session-<id>", plain text:
//
//   Kestrova backup session
//   session_id=<id>
//   started_at=<YYYY-MM-DD HH:MM:SS, UTC, as the catalogue records it>
//   backup_date=<YYYY-MM-DD>
//   source_directory=<the source folder's bytes, %XX-escaped>
//
// Bytes of the folder that are not printable ASCII, and "%", are written as
// "%" and two upper-case hex digits, so any name a file system allows
// survives.

#include <spdlog/logger.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

inline constexpr std::string_view kSessionMarkerPrefix = ".kestrova-session-";

struct SessionMarker {
    std::int64_t session_id = 0;
    std::string started_at;
    std::string backup_date;
    std::string source_directory;

    bool operator==(const SessionMarker&) const = default;
};

std::filesystem::path session_marker_path(const std::filesystem::path& copy_folder,
                                          std::int64_t session_id);

std::string format_session_marker(const SessionMarker& marker);
// None when `text` is not a marker.
std::optional<SessionMarker> parse_session_marker(std::string_view text);
// The marker in `file`; none when it is not one (a larger file of a
// marker's name is a copy, and is not read).
std::optional<SessionMarker> read_session_marker(const std::filesystem::path& file);

// Writes the marker into `copy_folder` (which exists). It never replaces a
// file of that name (a source file may bear it, and its copy is kept); a
// marker that cannot be written is logged as a warning and the run goes on.
void write_session_marker(const std::filesystem::path& copy_folder, const SessionMarker& marker,
                          spdlog::logger& logger);

}  // namespace kestrova
