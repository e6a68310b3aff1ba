#include "engine/run/session_marker.h"

#include <charconv>
#include <fstream>
#include <system_error>

#include "engine/copy/stall_guarded_copy.h"
#include "engine/run/escaped_bytes.h"
#include "platform/file_io.h"
#include "platform/path_text.h"

namespace kestrova {

namespace {

constexpr std::string_view kHeader = "Kestrova backup session";

// The value of "name=value" when `line` is that entry.
std::optional<std::string_view> value_of(std::string_view line, std::string_view name) {
    // The line must be longer than the name, or reading the character after it would run past the
    // end. "session_id=" therefore gives an empty value, not none.
    if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
        line[name.size()] != '=') {
        return std::nullopt;
    }
    return line.substr(name.size() + 1);
}

}  // namespace

std::filesystem::path session_marker_path(const std::filesystem::path& copy_folder,
                                          std::int64_t session_id) {
    return copy_folder /
           platform::path_from_utf8(std::string(kSessionMarkerPrefix) + std::to_string(session_id));
}

std::string format_session_marker(const SessionMarker& marker) {
    return std::string(kHeader) + "\nsession_id=" + std::to_string(marker.session_id) +
           "\nstarted_at=" + marker.started_at + "\nbackup_date=" + marker.backup_date +
           "\nsource_directory=" + escaped_bytes(marker.source_directory) + "\n";
}

std::optional<SessionMarker> parse_session_marker(std::string_view text) {
    SessionMarker marker;
    bool header = false;
    bool has_id = false;
    bool has_source = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!header) {
            if (line != kHeader) {
                return std::nullopt;
            }
            header = true;
        } else if (const auto id = value_of(line, "session_id")) {
            const auto [last, error] =
                std::from_chars(id->data(), id->data() + id->size(), marker.session_id);
            if (error != std::errc() || last != id->data() + id->size()) {
                return std::nullopt;
            }
            has_id = true;
        } else if (const auto started = value_of(line, "started_at")) {
            marker.started_at = *started;
        } else if (const auto date = value_of(line, "backup_date")) {
            marker.backup_date = *date;
        } else if (const auto source = value_of(line, "source_directory")) {
            auto bytes = unescaped_bytes(*source);
            if (!bytes) {
                return std::nullopt;
            }
            marker.source_directory = std::move(*bytes);
            has_source = true;
        }
    }
    if (!header || !has_id || !has_source) {
        return std::nullopt;
    }
    return marker;
}

std::optional<SessionMarker> read_session_marker(const std::filesystem::path& file) {
    // A marker is a few hundred bytes.
    constexpr std::uintmax_t kLargestMarker = 64 * 1024;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kLargestMarker) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        return std::nullopt;
    }
    return parse_session_marker(text);
}

void write_session_marker(const std::filesystem::path& copy_folder, const SessionMarker& marker,
                          spdlog::logger& logger) {
    namespace fs = std::filesystem;
    const fs::path path = session_marker_path(copy_folder, marker.session_id);
    // Written under a temporary name first: a run cut off meanwhile leaves
    // a temporary file, which the next run removes, never an empty marker
    // that a rebuild would take for the copy of a file of that name.
    std::error_code error;
    platform::TemporaryFile temporary =
        platform::create_temporary_beside(path, kTemporaryCopyMarker, error);
    if (!error) {
        const std::string text = format_session_marker(marker);
        temporary.file.write_all(text.data(), text.size(), error);
    }
    if (!error) {
        temporary.file.close(error);
    }
    // Never over an existing file: a source file may bear the name. The run
    // holds the backup root's lock, so nothing else makes one meanwhile.
    std::error_code status_error;
    if (!error && fs::symlink_status(path, status_error).type() != fs::file_type::not_found) {
        error = status_error ? status_error : std::make_error_code(std::errc::file_exists);
    }
    if (!error) {
        fs::rename(temporary.path, path, error);
    }
    if (error) {
        std::error_code ignored;
        if (!temporary.path.empty()) {
            fs::remove(temporary.path, ignored);
        }
        logger.warn("Cannot write the session marker {}: {}", platform::path_to_utf8(path),
                    error.message());
    }
}

}  // namespace kestrova
