// Scans a real folder tree that the tests did not make and compares the result
// with an independent listing: GNU find with its own wildcard matching and its
// own time formatting.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/run/backup_engine.h"
#include "engine/scan/exclusion_rules.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::optional<std::string> run_command(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string output;
    std::array<char, 65536> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        output.append(buffer.data(), n);
    }
    if (::pclose(pipe) != 0) {
        return std::nullopt;
    }
    return output;
}

// find prints seconds with ten fraction digits; the product rounds the
// nanosecond stamp to microseconds. Answers nothing for the rare stamp whose
// rounding carries into the next second (the carry itself is covered by the
// modification-time tests).
std::optional<std::string> rounded_find_time(const std::string& text) {
    const std::size_t point = text.find('.', 17);
    if (point == std::string::npos) {
        return text;
    }
    std::string digits = text.substr(point + 1);
    digits.resize(9, '0');
    const long nanoseconds = std::stol(digits);
    const long micros = (nanoseconds + 500) / 1000;
    if (micros == 1'000'000) {
        return std::nullopt;
    }
    std::string result = text.substr(0, point);
    if (micros != 0) {
        char fraction[32];
        std::snprintf(fraction, sizeof fraction, ".%06ld", micros);
        result += fraction;
    }
    return result;
}

// System trees that exist on a Debian machine: header files (many links, to
// files and to folders) and the package database (stamps with fractions).
// KESTROVA_SCAN_TREE chooses another tree instead.
class ScanRealTree : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(SystemTrees, ScanRealTree,
                         ::testing::Values("/usr/include", "/var/lib/dpkg/info"));

TEST_P(ScanRealTree, MatchesAnIndependentListingOfRegularFilesAndLinksToThem) {
    const char* chosen = std::getenv("KESTROVA_SCAN_TREE");
    const fs::path tree = fs::weakly_canonical(chosen ? chosen : GetParam());
    if (!fs::is_directory(tree) || !run_command("find --version >/dev/null 2>&1")) {
        GTEST_SKIP() << "no tree or no GNU find here";
    }
    // A zone with daylight saving puts the local-time conversion to work.
    const char* previous_tz = std::getenv("TZ");
    const std::optional<std::string> saved_tz =
        previous_tz ? std::optional<std::string>(previous_tz) : std::nullopt;
    if (fs::exists("/usr/share/zoneinfo/Europe/Berlin")) {
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }

    // Folders: links to folders and folders named by a pattern or a cloud
    // service are pruned; files: those named by a pattern are left out.
    std::string names;
    for (const std::string_view pattern : kBuiltinExcludePatterns) {
        names += (names.empty() ? "" : " -o ") + std::string("-iname ") +
                 shell_quote(std::string(pattern));
    }
    std::string cloud;
    for (const char* name : {"mega", "pcloud", "dropbox", "onedrive", "tresorit", "box sync",
                             "sync.com", "google drive", "icloud drive"}) {
        cloud += std::string(" -o -iname ") + shell_quote(name);
    }
    const std::string command = "find -L " + shell_quote(tree.native()) + " -mindepth 1 " +
                                "\\( -xtype l -type d \\) -prune -o " + "\\( -type d \\( " + names +
                                cloud + " \\) \\) -prune -o " + "-type f ! \\( " + names + " \\) " +
                                "-printf '%P\\0%s\\0%TY-%Tm-%TdT%TH:%TM:%TS\\0' 2>/dev/null";
    const std::optional<std::string> listing = run_command(command + "; true");
    ASSERT_TRUE(listing);

    std::map<std::string, ScanEntry> expected;
    std::size_t carried = 0;
    std::size_t with_fraction = 0;
    std::vector<std::string> fields;
    for (std::size_t start = 0, end; (end = listing->find('\0', start)) != std::string::npos;
         start = end + 1) {
        fields.push_back(listing->substr(start, end - start));
    }
    ASSERT_EQ(fields.size() % 3, 0u);
    for (std::size_t i = 0; i < fields.size(); i += 3) {
        const std::optional<std::string> modified = rounded_find_time(fields[i + 2]);
        if (!modified) {
            ++carried;
            continue;
        }
        with_fraction += modified->size() > 19 ? 1 : 0;
        expected[fields[i]] = ScanEntry{std::stoll(fields[i + 1]), *modified};
    }
    ASSERT_GT(expected.size(), 0u);

    const fs::path scratch = test::make_scratch_dir("real-tree");
    BackupEngine engine(scratch / "kestrova.db", tree, scratch / "backup");
    const ScanMap scanned = engine._scan_directory(engine.source_dir());

    std::size_t compared = 0;
    for (const auto& [path, entry] : scanned) {
        const auto found = expected.find(std::string(path));
        if (found == expected.end()) {
            continue;  // reported below by the count, or a carried stamp
        }
        EXPECT_EQ(entry.size, found->second.size) << path;
        EXPECT_EQ(entry.modified, found->second.modified) << path;
        ++compared;
    }
    EXPECT_EQ(compared, expected.size());
    RecordProperty("files_compared", static_cast<int>(compared));
    RecordProperty("files_with_fraction", static_cast<int>(with_fraction));
    EXPECT_EQ(scanned.size(), expected.size() + carried);

    saved_tz ? ::setenv("TZ", saved_tz->c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace kestrova
