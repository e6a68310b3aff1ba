#pragma once

// A chain of nested folders whose deepest paths are longer than the system
// allows for a whole path: a folder that exists but cannot be listed by its
// path (ENAMETOOLONG), which permission bits cannot give a test that runs as
// root. The chain is made and removed through open folder handles, which
// never spell the whole path. POSIX only, like the engine's tests.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::test {

// Makes folders named `name` inside each other below `base` until the
// deepest one's path is longer than PATH_MAX, and a file "below.txt" in the
// deepest. Answers the chain's top folder.
inline std::filesystem::path make_too_deep_folders(const std::filesystem::path& base,
                                                   const std::string& name = std::string(200,
                                                                                         'd')) {
    int folder = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(folder, 0) << base;
    std::size_t length = base.native().size();
    while (folder >= 0 && length <= PATH_MAX) {
        EXPECT_EQ(::mkdirat(folder, name.c_str(), 0700), 0) << name;
        const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = inner;
        length += 1 + name.size();
    }
    if (folder >= 0) {
        const int file = ::openat(folder, "below.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(file, 0);
        EXPECT_EQ(::write(file, "deep", 4), 4);
        ::close(file);
        ::close(folder);
    }
    return base / name;
}

// Removes `name` inside the open folder `parent` with everything below it,
// however deep.
inline void remove_tree_at(int parent, const char* name) {
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    DIR* listing = ::fdopendir(folder);
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entry_name = entry->d_name;
        if (entry_name != "." && entry_name != "..") {
            entries.push_back(entry_name);
        }
    }
    for (const auto& entry : entries) {
        remove_tree_at(::dirfd(listing), entry.c_str());
    }
    ::closedir(listing);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Removes the folder `top` (as made by make_too_deep_folders) and all below.
inline void remove_too_deep_folders(const std::filesystem::path& top) {
    const int parent = ::open(top.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        remove_tree_at(parent, top.filename().c_str());
        ::close(parent);
    }
}

}  // namespace kestrova::test
