#pragma once

// Where the catalogue's folders lie now. Sessions store their dated folder
// R/D and versions the folder of their copy below it (R/D/S, or a kept
// copy's folder R/D/.kestrova-versions/...), as absolute texts. A backup
// root found at another path (a drive mounted elsewhere, a renamed folder)
// still holds all of them, below its new path: the catalogue's own location
// is the truth. So a stored folder that lies below a root the sessions were
// recorded under (the parent of a session's dated folder) is read at the
// same place below the current root; the catalogue is never rewritten.
//
// The folder texts are outside input as well (the root may be a shared
// folder): a folder that lies below no such root has no place in the backup
// and is never read from or cleared.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

class BackupDatabase;

class StoredFolders {
public:
    // Reads the roots of the catalogue's sessions. A session counts only
    // with the dated folder a run makes, one named by its day.
    StoredFolders(BackupDatabase& db, std::filesystem::path backup_root);
    // The earlier roots given (tests).
    StoredFolders(const std::vector<std::filesystem::path>& earlier_roots,
                  std::filesystem::path backup_root);

    // The stored folder at its place below the current root: its part below
    // the innermost known root that holds it, the current root among them.
    // Nothing for a folder below no known root. Lexical: links are not
    // resolved here.
    std::optional<std::filesystem::path> current(std::string_view stored) const;

    // Every text under which the catalogue may name `folder` (at or below
    // the current root): the folder's own, then the same place below each
    // earlier root. A folder outside the root has its own text only.
    std::vector<std::string> stored_texts(const std::filesystem::path& folder) const;

    const std::filesystem::path& backup_root() const { return root_; }

private:
    std::filesystem::path root_;
    std::vector<std::filesystem::path> roots_;  // the current root first
};

}  // namespace kestrova
