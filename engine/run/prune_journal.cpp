#include "engine/run/prune_journal.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "engine/catalogue/database.h"
#include "engine/catalogue/dated_folders.h"
#include "engine/run/escaped_bytes.h"
#include "platform/durability.h"
#include "platform/file_io.h"
#include "platform/path_text.h"
#include "platform/private_access.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "Kestrova prune journal";
constexpr std::string_view kCopyEntry = "copy=";
constexpr std::string_view kEnd = "end";
// The temporary file's marker, as a copy's: ".kestrova.prune-journal.kvtmp-XXXXXX".
constexpr std::string_view kTemporaryMarker = ".kvtmp-";
constexpr std::size_t kTemporaryRandomPart = 6;

bool is_journal_temporary(const std::string& name) {
    const std::string prefix =
        "." + std::string(kPruneJournalFileName) + std::string(kTemporaryMarker);
    return name.size() == prefix.size() + kTemporaryRandomPart && name.starts_with(prefix);
}

[[noreturn]] void fail(const fs::path& journal, const std::string& what) {
    throw std::runtime_error("Cannot write the prune journal " + platform::path_to_utf8(journal) +
                             ": " + what);
}

}  // namespace

bool lies_in_dated_folder(const fs::path& below_root) {
    if (below_root.empty() || below_root.has_root_name() || below_root.has_root_directory()) {
        return false;
    }
    std::size_t parts = 0;
    for (const fs::path& part : below_root) {
        if (part == ".." || part == "." || part.empty()) {
            return false;
        }
        ++parts;
    }
    return parts >= 2 && is_dated_folder_name(platform::path_to_utf8(*below_root.begin()));
}

fs::path prune_journal_path(const fs::path& backup_root) {
    return backup_root / platform::path_from_utf8(kPruneJournalFileName);
}

std::string format_prune_journal(const std::vector<fs::path>& copies) {
    std::string text(kHeader);
    text += '\n';
    for (const fs::path& copy : copies) {
        text += std::string(kCopyEntry) + escaped_bytes(platform::path_to_utf8(copy)) + '\n';
    }
    text += std::string(kEnd) + '\n';
    return text;
}

std::optional<ParsedPruneJournal> parse_prune_journal(std::string_view text) {
    const auto first_end = text.find('\n');
    if (text.substr(0, first_end) != kHeader) {
        return std::nullopt;
    }
    ParsedPruneJournal journal;
    text = first_end == std::string_view::npos ? std::string_view() : text.substr(first_end + 1);
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        journal.complete = line == kEnd;
        if (journal.complete) {
            continue;
        }
        const auto bytes = line.starts_with(kCopyEntry)
                               ? unescaped_bytes(line.substr(kCopyEntry.size()))
                               : std::nullopt;
        const fs::path copy = bytes ? platform::path_from_utf8(*bytes) : fs::path();
        if (bytes && lies_in_dated_folder(copy)) {
            journal.copies.push_back(copy);
        } else {
            ++journal.entries_refused;
        }
    }
    return journal;
}

void write_prune_journal(const fs::path& backup_root, const std::vector<fs::path>& copies) {
    const fs::path journal = prune_journal_path(backup_root);
    std::error_code error;
    platform::TemporaryFile temporary =
        platform::create_temporary_beside(journal, kTemporaryMarker, error);
    if (error) {
        fail(journal, error.message());
    }
    const std::string text = format_prune_journal(copies);
    temporary.file.write_all(text.data(), text.size(), error);
    if (!error) {
        temporary.file.close(error);
    }
    platform::FlushResult flushed{};
    if (!error) {
        flushed = platform::flush_file_system(temporary.path);
    }
    if (!error && flushed.ok) {
        fs::rename(temporary.path, journal, error);
    }
    if (error || !flushed.ok) {
        std::error_code ignored;
        fs::remove(temporary.path, ignored);
        fail(journal, error ? error.message() : flushed.error);
    }
    platform::make_private_if_owned(journal);
    // The catalogue's transaction must not reach the disk before the
    // journal's name does.
    flushed = platform::flush_file_system(journal);
    if (!flushed.ok) {
        fail(journal, flushed.error);
    }
}

PruneJournalState read_prune_journal(const fs::path& backup_root) {
    PruneJournalState state;
    const fs::path journal = prune_journal_path(backup_root);
    std::error_code error;
    const auto status = fs::symlink_status(journal, error);
    if (!fs::exists(status)) {
        return state;
    }
    state.present = true;
    std::ifstream file;
    if (fs::is_regular_file(status)) {
        file.open(journal, std::ios::binary);
    }
    if (!file) {
        state.error = "it is not a file that can be read";
        return state;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        state.error = "it cannot be read";
        return state;
    }
    state.journal = parse_prune_journal(text);
    if (!state.journal) {
        state.error = "it is not a prune journal";
        return state;
    }
    for (fs::path& copy : state.journal->copies) {
        copy = backup_root / copy;
    }
    return state;
}

bool remove_prune_journal(const fs::path& backup_root, std::error_code& error) {
    std::error_code listing_error;
    for (fs::directory_iterator entry(backup_root, listing_error), end;
         !listing_error && entry != end; entry.increment(listing_error)) {
        if (is_journal_temporary(platform::path_to_utf8(entry->path().filename()))) {
            std::error_code ignored;
            fs::remove(entry->path(), ignored);
        }
    }
    error.clear();
    fs::remove(prune_journal_path(backup_root), error);
    return !error;
}

}  // namespace kestrova
