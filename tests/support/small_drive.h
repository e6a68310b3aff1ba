#pragma once

// Small tmpfs drives for tests of a full or nearly full disk, mounted in a
// mount namespace of the test process alone: nobody else sees them, they go
// away with the process, and the programs the test starts see them too.
// That needs root; a test without it is skipped. POSIX only.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrova::test {

// Enters a mount namespace of this process's own; why not, when it cannot.
inline std::optional<std::string> enter_own_mount_namespace() {
    if (::geteuid() != 0) {
        return "mounting a small file system needs root";
    }
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("no mount namespace of our own: ") + std::strerror(errno);
    }
    return std::nullopt;
}

// Mounts a tmpfs of `bytes` at `at`, or resizes the one there (`resize`).
inline void mount_small_drive(const std::filesystem::path& at, std::size_t bytes,
                              bool resize = false) {
    const std::string options = "size=" + std::to_string(bytes);
    ASSERT_EQ(::mount("tmpfs", at.c_str(), "tmpfs", resize ? MS_REMOUNT : 0, options.c_str()), 0)
        << std::strerror(errno);
}

}  // namespace kestrova::test
