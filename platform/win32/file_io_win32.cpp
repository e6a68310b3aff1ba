/*
 * Wraps a Win32 file handle in a movable owner and adds what a file copy needs around it: opening
 * the source, creating a temporary file beside the destination, and carrying over times and the
 * read-only attribute. Failures go into the caller's error code, which is set on failure but not
 * cleared on success, so pass in a cleared one. Reads, writes and seeks on a file share the
 * handle's single position. The run and in-kernel copy functions give fixed answers here, which
 * leaves the bytes to read() and write_all().
 */
#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "platform/file_io.h"
#include "platform/win32/last_error.h"
#include "platform/win32/long_path.h"

namespace kestrova::platform {
namespace {

// ReadFile and WriteFile move at most this many bytes per call.
constexpr std::size_t kMaxTransfer = 1u << 30;

}  // namespace

OpenFile::~OpenFile() {
    if (is_open()) {
        ::CloseHandle(file_);
    }
}

// The source is left marked closed, so its destructor does not close the handle that now belongs
// here.
OpenFile::OpenFile(OpenFile&& other) noexcept : file_(std::exchange(other.file_, kClosed)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        if (is_open()) {
            ::CloseHandle(file_);
        }
        file_ = std::exchange(other.file_, kClosed);
    }
    return *this;
}

bool OpenFile::is_open() const {
    return file_ != kClosed && file_ != nullptr;
}

// May return fewer bytes than asked for: a 3 GiB request yields at most 1 GiB. Zero means the end
// of the file or a failure, and only `error` tells them apart.
std::size_t OpenFile::read(void* buffer, std::size_t size, std::error_code& error) {
    DWORD got = 0;
    if (!::ReadFile(file_, buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)), &got,
                    nullptr)) {
        error = last_error();
        return 0;
    }
    return got;
}

void OpenFile::write_all(const void* buffer, std::size_t size, std::error_code& error) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t written = 0;
    // Goes on from what each call really wrote; 2.5 GiB takes at least three calls. After a
    // failure the bytes already written stay in the file.
    while (written < size) {
        DWORD put = 0;
        if (!::WriteFile(file_, bytes + written,
                         static_cast<DWORD>(std::min(size - written, kMaxTransfer)), &put,
                         nullptr)) {
            error = last_error();
            return;
        }
        written += put;
    }
}

void OpenFile::rewind(std::error_code& error) {
    seek(0, error);
}

void OpenFile::seek(std::uint64_t offset, std::error_code& error) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(file_, position, nullptr, FILE_BEGIN)) {
        error = last_error();
    }
}

// Sets the length without using or moving the file position, so a read or write afterwards
// continues where it was.
void OpenFile::set_size(std::uint64_t size, std::error_code& error) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(file_, FileEndOfFileInfo, &end, sizeof end)) {
        error = last_error();
    }
}

std::uint64_t OpenFile::size(std::error_code& error) const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file_, &size)) {
        error = last_error();
        return 0;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

void OpenFile::close(std::error_code& error) {
    // The member is marked closed before the result is known, so a failed close is not tried again
    // by the destructor. Closing twice does nothing.
    if (is_open() && !::CloseHandle(std::exchange(file_, kClosed))) {
        error = last_error();
    }
}

OpenFile open_for_reading(const std::filesystem::path& path, std::error_code& error) {
    HANDLE file = ::CreateFileW(win32::extended_path(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = last_error();
        return OpenFile();
    }
    return OpenFile(file);
}

TemporaryFile create_temporary_beside(const std::filesystem::path& destination,
                                      std::string_view marker, std::error_code& error) {
    // NTFS allows 255 characters in a name. The dot, 200 from the destination and 6 random ones
    // leave 48 for the marker.
    constexpr std::size_t kMaxNameCharacters = 200;
    std::wstring name = destination.filename().wstring();
    if (name.size() > kMaxNameCharacters) {
        name.resize(kMaxNameCharacters);
    }
    // Widens byte by byte, which is right only for an ASCII marker.
    const std::wstring wide_marker(marker.begin(), marker.end());
    static constexpr wchar_t kCharacters[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    // The array has 63 elements with its terminating zero, so the last index to draw is 61.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kCharacters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring random(6, L'a');
        for (auto& character : random) {
            character = kCharacters[pick(generator)];
        }
        std::filesystem::path path =
            destination.parent_path() / (L"." + name + wide_marker + random);
        // CREATE_NEW: always a new file, never an existing one.
        HANDLE file =
            ::CreateFileW(win32::extended_path(path).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                          0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            return {std::move(path), OpenFile(file)};
        }
        // Only a name already taken is worth another draw; other errors would come back every
        // time.
        if (::GetLastError() != ERROR_FILE_EXISTS) {
            error = last_error();
            return {};
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

// Call this after the last write to the copy, since a later write would move its modification time
// on.
void copy_times_and_permissions(const OpenFile& source, OpenFile& copy, std::error_code& error) {
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(source.native(), FileBasicInfo, &info, sizeof info)) {
        error = last_error();
        return;
    }
    // Times, and the read-only attribute that stands for the permission
    // bits here.
    FILE_BASIC_INFO copied{};
    // The creation and change times stay zero, which tells Windows to leave them as they are.
    copied.LastWriteTime = info.LastWriteTime;
    copied.LastAccessTime = info.LastAccessTime;
    // NORMAL rather than 0, because 0 would mean "leave unchanged". Other attributes, such as
    // hidden, are not carried over.
    copied.FileAttributes = (info.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0
                                ? FILE_ATTRIBUTE_READONLY
                                : FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(copy.native(), FileBasicInfo, &copied, sizeof copied)) {
        error = last_error();
    }
}

std::optional<DataRun> next_data_run(OpenFile&, std::uint64_t offset, std::uint64_t size,
                                     std::error_code&) {
    if (offset >= size) {
        return std::nullopt;
    }
    // Holes are not asked for here: the rest of the file is one run, from
    // where the position already is.
    return DataRun{offset, size};
}

std::uint64_t copy_in_kernel(OpenFile&, OpenFile&, std::uint64_t, std::error_code&) {
    // No in-kernel copy between two open handles here.
    return 0;
}

}  // namespace kestrova::platform
