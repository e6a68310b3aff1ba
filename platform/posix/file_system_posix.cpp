#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_system.h"
#include "platform/posix/last_error.h"

#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace kestrova::platform {
namespace {

// The symlink case can only come from a status read without following links; stat, or fstatat with
// flags 0, reports the target's type instead.
EntryType type_of_mode(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryType::regular;
    }
    if (S_ISDIR(mode)) {
        return EntryType::directory;
    }
    if (S_ISLNK(mode)) {
        return EntryType::symlink;
    }
    return EntryType::other;
}

FileStatus status_of(const struct stat& status) {
    FileStatus result;
    result.type = type_of_mode(status.st_mode);
    result.size = static_cast<std::int64_t>(status.st_size);
#ifdef __APPLE__
    result.modified_seconds = static_cast<std::int64_t>(status.st_mtimespec.tv_sec);
    result.modified_nanoseconds = static_cast<std::int32_t>(status.st_mtimespec.tv_nsec);
#else
    result.modified_seconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    result.modified_nanoseconds = static_cast<std::int32_t>(status.st_mtim.tv_nsec);
#endif
    return result;
}

// Without d_type the answer is unknown, as it is for a file system that reports DT_UNKNOWN, so
// callers need the status fallback on both paths. Sockets, pipes and devices become other, which
// needs no further call.
EntryType type_of_listing(const dirent& entry) {
#ifdef _DIRENT_HAVE_D_TYPE
    switch (entry.d_type) {
        case DT_REG:
            return EntryType::regular;
        case DT_DIR:
            return EntryType::directory;
        case DT_LNK:
            return EntryType::symlink;
        case DT_UNKNOWN:
            return EntryType::unknown;
        default:
            return EntryType::other;
    }
#else
    (void)entry;
    return EntryType::unknown;
#endif
}

#ifdef __linux__
// Kernel file systems whose entries are views of kernel state, not user data
// (values of statfs f_type). devtmpfs reports the tmpfs number and cannot be
// told apart here; it holds device nodes, which the walk skips by type.
constexpr unsigned long kPseudoFileSystems[] = {
    0x9fa0UL,      // proc
    0x62656572UL,  // sysfs
    0x1cd1UL,      // devpts
    0x27e0ebUL,    // cgroup
    0x63677270UL,  // cgroup2
    0x73636673UL,  // securityfs
    0x64626720UL,  // debugfs
    0x74726163UL,  // tracefs
    0xcafe4a11UL,  // bpf
    0x6165676cUL,  // pstore
    0x62656570UL,  // configfs
    0x65735543UL,  // fusectl
    0x19800202UL,  // mqueue
    0x958458f6UL,  // hugetlbfs
    0x0187UL,      // autofs
    0x42494e4dUL,  // binfmt_misc
    0xf97cff8cUL,  // selinuxfs
    0x43415d53UL,  // smackfs
    0xde5e81e4UL,  // efivarfs
    0x6e736673UL,  // nsfs
};
#endif

}  // namespace

// A failure to open or read the folder goes to `error` and gives an empty list. A failure on a
// single entry goes to that entry's status_error, and the entry stays in the list.
std::vector<ListedEntry> list_directory_with_status(const std::filesystem::path& folder,
                                                    std::error_code& error) {
    error.clear();
    std::vector<ListedEntry> entries;
    DIR* stream = ::opendir(folder.c_str());
    if (stream == nullptr) {
        error = last_error();
        return entries;
    }
    // Reading each status relative to the open folder spares the kernel a
    // walk of the whole path for every file.
    const int folder_descriptor = ::dirfd(stream);
    // With flags 0 a link is followed to its target; with AT_SYMLINK_NOFOLLOW the entry itself is
    // described.
    const auto read_status = [&](ListedEntry& listed, const char* name, int flags) {
        struct stat status {};
        if (::fstatat(folder_descriptor, name, &status, flags) != 0) {
            listed.status_error = last_error();
            return false;
        }
        listed.status = status_of(status);
        return true;
    };
    for (;;) {
        // readdir returns null both at the end and on failure, and leaves errno alone at the end.
        // Only a zero set before each call tells the two apart, since the status calls below may
        // have left an old value.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) {
                error = last_error();
                // A partial list is dropped so that it cannot pass for the whole folder.
                entries.clear();
            }
            break;
        }
        const char* name = entry->d_name;
        // Skips exactly "." and ".."; names such as ".config" or "..old" go through.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        ListedEntry& listed = entries.emplace_back();
        listed.name = name;
        listed.type = type_of_listing(*entry);
        if (listed.type == EntryType::unknown) {
            // The listing did not say: look at the entry itself first.
            if (!read_status(listed, name, AT_SYMLINK_NOFOLLOW)) {
                continue;
            }
            listed.type = listed.status->type;
            if (listed.type != EntryType::regular) {
                // Only regular files keep this status. For a link it describes the link itself,
                // and clearing it makes room for the target's status below.
                listed.status.reset();
            }
        }
        // A regular file whose status was already read above is not read twice. A link keeps the
        // type symlink while its status is the target's; a dangling link ends up with status_error
        // instead.
        if (listed.type == EntryType::symlink ||
            (listed.type == EntryType::regular && !listed.status)) {
            read_status(listed, name, 0);
        }
    }
    ::closedir(stream);
    return entries;
}

// Calls `visit` for subfolders in directory order until it returns false; stopping that way is not
// an error. If reading fails midway, `error` is set although some names have already been visited.
void visit_subfolders(const std::filesystem::path& folder,
                      const std::function<bool(std::string_view name)>& visit,
                      std::error_code& error) {
    error.clear();
    DIR* stream = ::opendir(folder.c_str());
    if (stream == nullptr) {
        error = last_error();
        return;
    }
    const int folder_descriptor = ::dirfd(stream);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) {
                error = last_error();
            }
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        EntryType type = type_of_listing(*entry);
        if (type == EntryType::symlink || type == EntryType::unknown) {
            // A link counts by what it points to; a dangling one is no folder.
            struct stat status {};
            // A failed status call yields unknown, so the entry is passed over without setting
            // `error`.
            type = ::fstatat(folder_descriptor, name, &status, 0) == 0
                       ? type_of_mode(status.st_mode)
                       : EntryType::unknown;
        }
        if (type == EntryType::directory && !visit(std::string_view(name))) {
            break;
        }
    }
    ::closedir(stream);
}

// Follows links, so a dangling link gives nothing and an error, just as a missing file does.
std::optional<FileStatus> file_status(const std::filesystem::path& file, std::error_code& error) {
    error.clear();
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        error = last_error();
        return std::nullopt;
    }
    return status_of(status);
}

// Here a reparse point is a symbolic link, hence lstat, which looks at the last path component
// itself. False with an error set means unknown, not "no link".
bool is_reparse_point(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        error = last_error();
        return false;
    }
    return S_ISLNK(status.st_mode);
}

std::string_view reparse_point_kind() {
    return "symlink";
}

bool is_pseudo_file_system(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
#ifdef __linux__
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) {
        error = last_error();
        return false;
    }
    // f_type is signed on some platforms, so a number with its top bit set can arrive
    // sign-extended: 0xffffffff958458f6 is cut to 0x958458f6 and then matches the table.
    const auto type = static_cast<unsigned long>(info.f_type) & 0xffffffffUL;
    for (const unsigned long pseudo : kPseudoFileSystems) {
        if (type == pseudo) {
            return true;
        }
    }
#else
    (void)folder;
#endif
    return false;
}

}  // namespace kestrova::platform
