#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/runtime_folder.h"
#include "platform/standard_folders.h"

namespace kestrova::platform {
namespace {

std::string describe_errno(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

// Fixed rather than $TMPDIR: the environment differs between launches of
// the same user, the lock must not.
constexpr const char* kRuntimeBase = "/tmp";
constexpr const char* kUserRunBase = "/run/user";

std::string own_folder_name() {
    return "kestrova-" + std::to_string(::geteuid());
}

// Why `folder` (links followed) is not a folder that belongs to this user;
// nothing when it is.
std::string not_ours(const std::filesystem::path& folder, const std::string& what) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return describe_errno("cannot inspect " + what, folder, errno);
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return what + " " + folder.string() + " is not a folder of this user";
    }
    return {};
}

// Makes sure `folder` is a real folder of ours that nobody else can enter.
// An existing folder with looser permission bits is tightened; anything else
// (a link, a file, another owner) is refused rather than trusted.
std::string check_private_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return describe_errno("cannot create the runtime folder", folder, errno);
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return describe_errno("cannot inspect the runtime folder", folder, errno);
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        return "the runtime folder " + folder.string() + " is not a folder";
    }
    if (info.st_uid != ::geteuid()) {
        return "the runtime folder " + folder.string() + " belongs to another user";
    }
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return describe_errno("cannot restrict the runtime folder", folder, errno);
    }
    return {};
}

// "kestrova" in the user's own run folder, which the system makes for each
// logged-in user; none when it is missing or not the user's.
std::string user_run_folder(const RuntimePlaces& places, std::filesystem::path& folder) {
    const std::filesystem::path base = places.user_run_base / std::to_string(::geteuid());
    if (std::string why = not_ours(base, "the user's run folder"); !why.empty()) {
        return why;
    }
    folder = base / "kestrova";
    return check_private_folder(folder);
}

// ".local/state/kestrova/runtime" below the home folder, which must be the
// user's; the folders on the way are made private as they are made.
std::string home_folder_place(const RuntimePlaces& places, std::filesystem::path& folder) {
    if (std::string why = not_ours(places.home, "the home folder"); !why.empty()) {
        return why;
    }
    folder = places.home;
    for (const char* part : {".local", "state", "kestrova", "runtime"}) {
        folder /= part;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return describe_errno("cannot create the runtime folder", folder, errno);
        }
    }
    return check_private_folder(folder);
}

}  // namespace

std::filesystem::path runtime_folder_path() {
    const std::filesystem::path base =
        environment_value(kTestRuntimeBaseVariable).value_or(kRuntimeBase);
    return base / own_folder_name();
}

RuntimePlaces runtime_places() {
    if (const auto base = environment_value(kTestRuntimeBaseVariable)) {
        return {*base, std::filesystem::path(*base) / "run-user", home_folder()};
    }
    return {kRuntimeBase, kUserRunBase, home_folder()};
}

FolderResult runtime_folder() {
    return runtime_folder_among(runtime_places());
}

FolderResult runtime_folder_among(const RuntimePlaces& places) {
    const std::filesystem::path usual = places.shared_base / own_folder_name();
    const std::string refused = check_private_folder(usual);
    if (refused.empty()) {
        return {usual, {}};
    }
    // Another user (or a link) must not switch the single-instance check off:
    // a place that only this user can own takes the usual one's place.
    std::string why_not = refused;
    for (const auto place : {user_run_folder, home_folder_place}) {
        std::filesystem::path folder;
        const std::string error = place(places, folder);
        if (error.empty()) {
            return {folder, {}, refused + "; using " + folder.string() + " instead"};
        }
        why_not += "; " + error;
    }
    return {{}, why_not};
}

}  // namespace kestrova::platform
