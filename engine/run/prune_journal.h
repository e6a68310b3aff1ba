#pragma once

// The prune journal: the list of copy files a prune is about to delete,
// "kestrova.prune-journal" in the backup root. It is on the disk before the
// catalogue's transaction that removes their versions commits, and removed
// once every copy it lists is gone, so a prune cut off at any moment leaves
// a journal that says which copies may have lost their versions. Whoever
// takes the backup root's lock next (a prune or a run) finishes it:
// the copies it lists that no version names are deleted; a copy still
// named (the transaction never committed) stays. A rebuild of the
// catalogue leaves out the copies that an unfinished journal lists.
//
// Plain text:
//
//   Kestrova prune journal
//   copy=<the copy's path below the backup root, %XX-escaped>
//   ...
//   end
//
// The journal lies in the backup root and is outside input like the
// catalogue's folder texts: only entries that name a file below a dated
// folder (YYYY-MM-DD) count, so no journal ever names the catalogue or
// anything outside the root.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

inline constexpr std::string_view kPruneJournalFileName = "kestrova.prune-journal";

std::filesystem::path prune_journal_path(const std::filesystem::path& backup_root);

// True when `below_root` (a path relative to the backup root) names a file
// below a dated folder: the only entries a journal may hold.
bool lies_in_dated_folder(const std::filesystem::path& below_root);

// `copies`: paths below the backup root.
std::string format_prune_journal(const std::vector<std::filesystem::path>& copies);

struct ParsedPruneJournal {
    std::vector<std::filesystem::path> copies;  // below the backup root
    std::size_t entries_refused = 0;            // lines that name no copy
    bool complete = false;                      // its last line was "end"
};

// None when `text` does not begin as a journal does.
std::optional<ParsedPruneJournal> parse_prune_journal(std::string_view text);

// Writes the journal whole: a new temporary file beside it (owner-only),
// the file system flushed, the file renamed into place, the rename flushed.
// Throws std::runtime_error naming the journal when any step fails.
void write_prune_journal(const std::filesystem::path& backup_root,
                         const std::vector<std::filesystem::path>& copies);

struct PruneJournalState {
    bool present = false;  // a journal lies in the root
    // What it lists, as full paths below the backup root; none when it
    // cannot be read or is not a journal (then `error`).
    std::optional<ParsedPruneJournal> journal;
    std::string error;
};

// The journal of a prune that did not finish, if one lies in the root.
PruneJournalState read_prune_journal(const std::filesystem::path& backup_root);

// Removes the journal, and the temporary files of journals a cut-off prune
// never put in place. False with `error` set when the journal itself
// cannot be removed.
bool remove_prune_journal(const std::filesystem::path& backup_root, std::error_code& error);

}  // namespace kestrova
