#pragma once

// Step 6 of the backup run (see backup_run.cpp): before anything is copied,
// the bytes of the new and modified files against the free space of the
// backup drive. Copies that would leave less than the minimum free space
// (BackupRunOptions::min_free_space_mb) are not started: a drive filled to
// its last byte fails the copies one by one, then the catalogue's own
// writes, and leaves nothing for the system or the user. With retention on
// (BackupRunOptions::keep_versions_days) the run first removes what
// retention allows (prune.h), with the root's lock it already holds, and
// checks again.
//
// A run with nothing to copy is not checked: it leaves the space as it is.
// A drive whose free space cannot be read is not refused either; the run
// says so and copies.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kestrova {

struct SpaceCheck {
    // The copies and the minimum free space together.
    std::uint64_t needed = 0;
    std::uint64_t free = 0;

    bool fits() const { return free >= needed; }
};

// The copies of `copy_bytes` against the free space of the drive that holds
// `backup_root`, keeping `keep_free_mb` free. None with `error` set when the
// free space cannot be read.
std::optional<SpaceCheck> check_drive_space(const std::filesystem::path& backup_root,
                                            std::uint64_t copy_bytes, std::int64_t keep_free_mb,
                                            std::error_code& error);

// "Not enough space on the backup drive: {needed} needed, {free} free", the
// sizes as format_bytes writes them.
std::string not_enough_space_message(const SpaceCheck& check);

// What the run ends with when the copies do not fit: its session is failed
// with the message, nothing is copied and no file is flagged deleted.
class NotEnoughSpace : public std::runtime_error {
public:
    explicit NotEnoughSpace(const SpaceCheck& check)
        : std::runtime_error(not_enough_space_message(check)) {}
};

}  // namespace kestrova
