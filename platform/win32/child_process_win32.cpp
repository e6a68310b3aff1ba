// Child processes on Windows: CreateProcessW without a console window. The
// child inherits its three standard handles and nothing else, so a pipe
// meant for one child never stays open in another started at the same
// time.

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/child_process.h"
#include "platform/output_drain.h"
#include "platform/win32/process_start.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Clamps both ends: -5 ms becomes 0, and 4,294,967,295 ms becomes 4,294,967,294, because the value
// above that is INFINITE and would turn a long time-out into an endless wait.
DWORD wait_milliseconds(std::chrono::milliseconds timeout) {
    const auto count = std::max<std::chrono::milliseconds::rep>(timeout.count(), 0);
    return static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(count, INFINITE - 1));
}

// A handle closed once.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    HANDLE get() const { return handle_; }
    // For calls that write a new handle through a pointer. Use it only while nothing is held: a
    // handle already here would be overwritten without being closed.
    HANDLE* out() { return &handle_; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset() {
        // Both values mean "nothing held": CreateFileW fails with INVALID_HANDLE_VALUE, while an
        // unused object holds null.
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// The attribute list that limits what the child inherits.
class InheritedHandles {
public:
    // The first initialise call is expected to fail; it only reports how many bytes a list with
    // one attribute needs. The second builds the list in storage of that size.
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        ok_ = ::InitializeProcThreadAttributeList(list_, 1, 0, &size) &&
              ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                          handles_.data(), handles_.size() * sizeof(HANDLE),
                                          nullptr, nullptr);
    }
    ~InheritedHandles() {
        if (list_ != nullptr) {
            ::DeleteProcThreadAttributeList(list_);
        }
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    bool ok() const { return ok_; }
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    // The attribute list keeps a pointer to this array rather than a copy, so the array must stay
    // alive and unmoved until the list has been deleted.
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool ok_ = false;
};

// Owns a started process and, when its output is captured, the drain that empties the pipe. The
// drain's second callback closes the pipe handle, so nothing else in this class may close it.
class Win32ChildProcess final : public ChildProcess {
public:
    Win32ChildProcess(HANDLE process, HANDLE output) : process_(process) {
        if (output != nullptr) {
            // The pause lives inside the mutable callback, so read_some() finds the value it left
            // there on its previous call.
            drain_.emplace(
                [output, pause = std::chrono::milliseconds(1)](char* buffer,
                                                               std::size_t size) mutable {
                    return read_some(output, pause, buffer, size);
                },
                [output] { ::CloseHandle(output); });
        }
    }

    // The order matters: kill() still needs the process handle, and ending the child first lets
    // the drain stop without a grace period. Destroying the object therefore ends a child that is
    // still running.
    ~Win32ChildProcess() override {
        kill();
        stop_drain(std::chrono::milliseconds(0));
        ::CloseHandle(process_);
    }

    // A zero time-out only asks. A failed wait counts as not running, too.
    bool running() override { return ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) override {
        // A time-out and a failed wait both give an empty result, and the child is left as it is;
        // the caller decides whether to kill it.
        if (::WaitForSingleObject(process_, wait_milliseconds(timeout)) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        if (!::GetExitCodeProcess(process_, &code)) {
            return std::nullopt;
        }
        // Let the drain read what the child wrote before it ended.
        stop_drain(std::chrono::milliseconds(200));
        // Windows exit codes are unsigned, so large ones come out negative: 0xC0000005 becomes
        // -1073741819.
        return static_cast<int>(code);
    }

    void kill() override {
        if (running()) {
            ::TerminateProcess(process_, win32::kKilledExitCode);
            // A process stuck in a driver (a hung network drive) may take a
            // moment to go; do not wait on it for ever.
            ::WaitForSingleObject(process_, 2000);
        }
    }

    std::string captured_output() override { return drain_ ? drain_->output() : std::string(); }

private:
    // Anonymous pipes cannot be waited on with a time-out, so the drain
    // looks at the pipe, pausing a little longer each time it is empty
    // (`pause`), and reads only what is there. The end is when every writer
    // has closed the pipe.
    static std::optional<std::size_t> read_some(HANDLE pipe, std::chrono::milliseconds& pause,
                                                char* buffer, std::size_t size) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            return std::nullopt;  // every writer has gone
        }
        if (available == 0) {
            // An unbroken quiet spell sleeps 1, 2, 4, 8, 16 and then 20 ms each time. Returning 0
            // means "nothing yet", whereas an empty optional means the end.
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
            return 0;
        }
        // Data has arrived, so the next quiet spell starts again from the shortest pause.
        pause = std::chrono::milliseconds(1);
        DWORD got = 0;
        // Asking for no more than the peek reported keeps ReadFile from blocking, which would
        // leave the drain unable to notice a stop.
        if (!::ReadFile(pipe, buffer, std::min<DWORD>(available, static_cast<DWORD>(size)), &got,
                        nullptr) ||
            got == 0) {
            return std::nullopt;
        }
        return got;
    }

    void stop_drain(std::chrono::milliseconds grace) {
        if (drain_) {
            drain_->stop(grace);
        }
    }

    HANDLE process_;
    std::optional<OutputDrain> drain_;
};

}  // namespace

// Returns null with `error` filled when a step fails, and leaves `error` empty on success. The
// UniqueHandle objects close whatever was opened on each early return, so a new step that opens a
// handle should hold it the same way.
std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  ChildOutput output, std::string& error) {
    error.clear();
    const std::wstring wide_program = win32::widen(program);
    const auto program_file = win32::find_program(wide_program);
    if (!program_file) {
        error = win32::last_error_text();
        return nullptr;
    }
    std::vector<std::wstring> wide_arguments;
    wide_arguments.reserve(arguments.size());
    for (const auto& argument : arguments) {
        wide_arguments.push_back(win32::widen(argument));
    }
    // Not const: CreateProcessW may write into its command-line buffer, so it needs a modifiable
    // string.
    std::wstring line = win32::command_line(wide_program, wide_arguments);

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Opened for both reading and writing because it serves as the child's input and error, and
    // also as its output when nothing is captured.
    UniqueHandle null_device(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                           OPEN_EXISTING, 0, nullptr));
    if (null_device.get() == INVALID_HANDLE_VALUE) {
        error = win32::last_error_text();
        return nullptr;
    }
    UniqueHandle read_end;
    UniqueHandle write_end;
    if (output == ChildOutput::capture) {
        // A roomy pipe, so a chatty child seldom waits for the drain.
        if (!::CreatePipe(read_end.out(), write_end.out(), &inheritable, 1 << 16)) {
            error = win32::last_error_text();
            return nullptr;
        }
        ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
    }

    // Each handle listed here must itself be inheritable, which the shared security attributes see
    // to. The read end stays out, as only this process uses it.
    std::vector<HANDLE> inherited = {null_device.get()};
    if (write_end.get() != nullptr) {
        inherited.push_back(write_end.get());
    }
    InheritedHandles handles(inherited);
    if (!handles.ok()) {
        error = win32::last_error_text();
        return nullptr;
    }
    STARTUPINFOEXW startup{};
    // The size of the extended structure, not of the plain one inside it;
    // EXTENDED_STARTUPINFO_PRESENT relies on it to find the attribute list.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null_device.get();
    startup.StartupInfo.hStdOutput =
        write_end.get() != nullptr ? write_end.get() : null_device.get();
    // Error output is discarded even when capturing, so captured_output() holds standard output
    // only.
    startup.StartupInfo.hStdError = null_device.get();
    startup.lpAttributeList = handles.list();

    PROCESS_INFORMATION info{};
    // Inheritance has to be switched on for the handle list to apply; the list then narrows it to
    // the handles named there.
    const BOOL started = ::CreateProcessW(
        program_file->c_str(), line.data(), nullptr, nullptr, TRUE,
        CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT, nullptr,
        nullptr, &startup.StartupInfo, &info);
    if (!started) {
        error = win32::last_error_text();
        return nullptr;
    }
    ::CloseHandle(info.hThread);
    // The new object takes over the process handle and the read end, which is null without
    // capture. Our write end closes on return; if it stayed open, the pipe would never report its
    // end to the drain.
    return std::make_unique<Win32ChildProcess>(info.hProcess, read_end.release());
}

}  // namespace kestrova::platform
