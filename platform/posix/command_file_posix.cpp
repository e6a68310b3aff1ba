#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/command_file.h"
#include "platform/posix/replace_file.h"

namespace kestrova::platform {
namespace {

// A request is one path; anything much longer is not ours.
constexpr std::size_t kMaxCommandBytes = 1 << 20;

std::string failure(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

// Removes the moved-aside file; also a (empty) folder that stood under the
// command file's name, so that it cannot block every later request.
void remove_taken(const std::filesystem::path& taken) {
    std::error_code ignored;
    std::filesystem::remove(taken, ignored);
}

// Reads the command file at `at` (shown as `file` in errors) and parses it;
// fills `stamp` with the raw content and modification time when asked.
CommandTakeResult read_command(const std::filesystem::path& at, const std::filesystem::path& file,
                               CommandStamp* stamp) {
    CommandTakeResult result;
    const int fd = ::open(at.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            return result;
        }
        result.present = true;
        result.error = failure("cannot read the command file", file, errno);
        return result;
    }
    result.present = true;
    struct stat info {};
    std::string content;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.error = "the command file " + file.string() + " is not a regular file";
    } else {
        std::array<char, 65536> buffer{};
        for (;;) {
            const ssize_t count = ::read(fd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                result.error = failure("cannot read the command file", file, errno);
                break;
            }
            if (count == 0) {
                break;
            }
            content.append(buffer.data(), static_cast<std::size_t>(count));
            if (content.size() > kMaxCommandBytes) {
                result.error = "the command file " + file.string() + " is too large";
                break;
            }
        }
    }
    ::close(fd);
    if (result.error.empty()) {
        parse_command(content, result);
        if (stamp != nullptr) {
            stamp->modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                                 info.st_mtim.tv_nsec;
            stamp->content = std::move(content);
        }
    }
    return result;
}

}  // namespace

CommandWriteResult write_view_versions_request(const std::filesystem::path& runtime_folder,
                                               std::string_view file_path) {
    std::string content(kViewVersionsCommand);
    content.append(file_path);
    return write_command(runtime_folder, content);
}

CommandWriteResult write_command(const std::filesystem::path& runtime_folder,
                                 std::string_view content) {
    const std::filesystem::path target = command_file_path(runtime_folder);
    // mkstemp creates a new 0600 file (O_EXCL), so nothing planted in the
    // folder is ever opened; the rename then replaces the name itself.
    std::string pattern = (runtime_folder / ".kestrova_command.XXXXXX").string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return {failure("cannot create the command file in", runtime_folder, errno)};
    }
    const bool written = posix::write_all(fd, content);
    const int write_error = errno;
    if (::close(fd) != 0 || !written) {
        const int error = written ? errno : write_error;
        ::unlink(pattern.c_str());
        return {failure("cannot write the command file", target, error)};
    }
    if (::rename(pattern.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(pattern.c_str());
        return {failure("cannot write the command file", target, error)};
    }
    return {};
}

CommandTakeResult take_command(const std::filesystem::path& runtime_folder) {
    const std::filesystem::path file = command_file_path(runtime_folder);
    // Moving the file aside first makes reading and deleting one step for
    // any writer: a request written meanwhile gets the name again and waits
    // for the next call instead of being deleted unread.
    const std::filesystem::path taken =
        runtime_folder / (".kestrova_command.taken." + std::to_string(::getpid()));
    if (::rename(file.c_str(), taken.c_str()) == 0) {
        CommandTakeResult result = read_command(taken, file, nullptr);
        remove_taken(taken);
        return result;
    }
    if (errno == ENOENT) {
        return {};
    }
    // It cannot be moved, so it cannot be deleted either: read it where it
    // is and say so, so that the caller acts on it only once.
    CommandStamp stamp;
    CommandTakeResult result = read_command(file, file, &stamp);
    if (result.present && result.ok()) {
        result.left_in_place = std::move(stamp);
    }
    return result;
}

}  // namespace kestrova::platform
