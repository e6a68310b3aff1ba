#pragma once

// The holder's record in the instance lock file: its process id in decimal
// and a line end, then whether it is running a backup ("backup=1" or
// "backup=0" and a line end). Shared by both systems' instance lock and
// search for the running instance. A record of an earlier version holds the
// process id only and counts as "no backup running"; earlier versions read
// the process id of this one and pass over the rest.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {

struct InstanceRecord {
    std::int64_t pid = 0;
    bool backup_running = false;
};

// The record's text. Both states have the same length and differ in one
// byte, at `backup_flag_offset`, so that the holder can change it in place
// and a reader never sees a part of it.
std::string instance_record_text(std::int64_t pid, bool backup_running);
std::size_t backup_flag_offset(std::int64_t pid);

// What `text` records; nothing when it records no process id, or an id no
// instance can have (0 and 1: the system's own).
std::optional<InstanceRecord> parse_instance_record(std::string_view text);

}  // namespace kestrova::platform
