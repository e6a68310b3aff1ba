// Sparse files (a virtual disk of many GiB with little written) copied with
// their holes: the copy takes the room of its data, not of its size, and
// holds the same bytes with the same digest.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/copy/content_digest.h"
#include "engine/copy/stall_guarded_copy.h"
#include "tests/support/sparse_file.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using test::DataAt;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kGiB = 1024 * kMiB;

TEST(SparseCopyTest, HolesStayHolesAndTheBytesAndDigestStayTheSame) {
    struct Layout {
        const char* what;
        std::uint64_t size;
        std::vector<DataAt> runs;
    };
    const std::vector<Layout> layouts = {
        {"data at the start and midway, a hole at the end",
         kGiB,
         {{0, std::string(4 * kKiB, 'a')}, {512 * kMiB, std::string(4 * kKiB, 'b')}}},
        {"a hole first, data at the very end", 64 * kMiB, {{64 * kMiB - 3, "end"}}},
        {"nothing but a hole", 64 * kMiB, {}},
    };
    const fs::path folder = test::make_scratch_dir("sparse");
    auto logger = spdlog::logger("BackupEngine");
    for (const Layout& layout : layouts) {
        const fs::path source = folder / "disk.img";
        test::make_sparse_file(source, layout.size, layout.runs);
        const auto source_md5 = calculate_md5(source, logger, DigestLimits{600.0});
        ASSERT_TRUE(source_md5);
        // The run's copy leaves the digest to a later pass; a restore
        // digests what it writes.
        for (const bool digest : {false, true}) {
            SCOPED_TRACE(std::string(layout.what) + (digest ? ", digested" : ""));
            const fs::path copy = folder / "copy.img";
            CopyOptions options;
            options.compute_md5 = digest;
            options.stall_timeout = std::chrono::seconds(600);
            const CopyResult result = copy_file_guarded(source, copy, options);
            ASSERT_TRUE(result.copied) << result.error;
            EXPECT_EQ(fs::file_size(copy), layout.size);
            EXPECT_LE(test::allocated_bytes(copy), 1 * kMiB) << "the holes took room";
            EXPECT_TRUE(test::same_bytes(source, copy));
            if (digest) {
                EXPECT_EQ(result.md5, source_md5);
            }
            fs::remove(copy);
        }
        fs::remove(source);
    }
}

}  // namespace
}  // namespace kestrova
