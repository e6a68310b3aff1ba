#include "tests/support/test_environment.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/test_environment_internal.h"

namespace kestrova::test {
namespace {

// Built on first use, and empty until a set-up stores a root.
std::filesystem::path& root_storage() {
    static std::filesystem::path root;
    return root;
}

}  // namespace

void set_isolated_root(const std::filesystem::path& root) {
    root_storage() = root;
}

const std::filesystem::path& isolated_root() {
    return root_storage();
}

std::filesystem::path make_scratch_dir(const std::string& hint) {
    static std::atomic<int> counter{0};
    // One counter serves all hints: "a" and then "b" give a-0 and b-1.
    std::filesystem::path folder =
        isolated_root() / "scratch" / (hint + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    return folder;
}

void write_file(const std::filesystem::path& file, const std::string& content) {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // A failed open keeps the stream failed, so this test covers both steps.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::string> read_file_if_readable(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kestrova::test
