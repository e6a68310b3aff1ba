// Backups onto a drive that fills up, and with write and flush errors: the
// run records the files it could not copy, or fails with a clear message;
// it never records a version whose copy is incomplete, leaves no temporary
// file, keeps the catalogue sound and loses no earlier session, and a later
// run with room again backs up what was missed. A restore onto a full disk
// leaves the current file as it was.
//
// The full disks are small tmpfs file systems, mounted in a mount namespace
// of the test process alone: nobody else sees them, and they go away with
// the process. That needs root; elsewhere those tests are skipped.

#include <gmock/gmock.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/copy/content_digest.h"
#include "engine/copy/stall_guarded_copy.h"
#include "platform/path_text.h"
#include "tests/engine/catalogue/database_test_support.h"
#include "tests/engine/run/run_test_fixture.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr std::size_t kMiB = 1024 * 1024;

std::vector<std::string> integrity_of(const fs::path& catalogue) {
    RawConnection raw(catalogue);
    return raw.column("PRAGMA integrity_check");
}

// Fills the file system that holds `folder` up to its last byte.
void fill_up(const fs::path& folder) {
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string chunk(64 * 1024, 'f');
    while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
        filler.flush();
    }
    // The last partial chunk may still be buffered; what did not fit is lost.
}

class FullDiskTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "mounting a small file system needs root";
        }
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            GTEST_SKIP() << "no mount namespace of our own: " << std::strerror(errno);
        }
    }

    static void mount_small_disk(const fs::path& at, std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        ASSERT_EQ(::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()), 0)
            << std::strerror(errno);
    }

    static void resize_small_disk(const fs::path& at, std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        ASSERT_EQ(::mount("tmpfs", at.c_str(), "tmpfs", MS_REMOUNT, options.c_str()), 0)
            << std::strerror(errno);
    }

    // Every recorded version's copy is whole: present, of the recorded size
    // and with the recorded digest.
    void expect_every_version_whole() {
        BackupDatabase db(catalogue());
        for (const auto& file : db.get_all_files(true)) {
            for (const auto& version : db.get_file_versions(file.id)) {
                const fs::path copy = platform::path_from_utf8(version.backup_folder) /
                                      platform::path_from_utf8(file.relative_path);
                ASSERT_TRUE(fs::exists(copy)) << copy;
                EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(copy)), version.file_size_bytes)
                    << copy;
                auto logger = logging::get(logging::kEngineLogger);
                EXPECT_EQ(calculate_md5(copy, *logger, DigestLimits()), version.md5_hash) << copy;
            }
        }
    }

    std::vector<std::string> recorded_paths() {
        BackupDatabase db(catalogue());
        std::vector<std::string> paths;
        for (const auto& file : db.get_all_files(true)) {
            paths.push_back(file.relative_path);
        }
        return paths;
    }
};

TEST_F(FullDiskTest, CopiesThatDoNotFitAreFailedFilesAndALaterRunTakesThem) {
    for (int i = 0; i < 20; ++i) {
        write_file(source_ / "small" / ("f" + std::to_string(i) + ".txt"),
                   std::string(10 * 1024, static_cast<char>('a' + i)));
    }
    write_file(source_ / "big.bin", std::string(3 * kMiB, 'x'));
    mount_small_disk(root_, 2 * kMiB);

    ASSERT_TRUE(run("2024-03-01"));
    const auto lines = texts();
    EXPECT_THAT(lines, Contains(AllOf(StartsWith("Cannot copy big.bin: "),
                                      HasSubstr(std::strerror(ENOSPC)))));
    EXPECT_THAT(lines, Contains("Skipped (stalled): big.bin"));
    EXPECT_THAT(temporary_copies_below(root_), IsEmpty());
    EXPECT_THAT(integrity_of(catalogue()), ElementsAre("ok"));
    expect_every_version_whole();
    std::vector<std::string> missed;
    {
        BackupDatabase db(catalogue());
        const auto session = db.get_backup_sessions().front();
        EXPECT_EQ(session.status, "completed");
        for (const auto& failed : db.get_failed_files(session.id)) {
            missed.push_back(failed.file_path);
            EXPECT_FALSE(db.get_file_by_path(failed.file_path)) << failed.file_path;
        }
    }
    EXPECT_THAT(missed, Contains("big.bin"));
    EXPECT_EQ(recorded_paths().size() + missed.size(), 21U);

    // With room again, the next run backs up what was missed and nothing else.
    resize_small_disk(root_, 64 * kMiB);
    ASSERT_TRUE(run("2024-03-02"));
    EXPECT_THAT(texts(), Contains("New files: " + std::to_string(missed.size())));
    EXPECT_EQ(recorded_paths().size(), 21U);
    expect_every_version_whole();
    EXPECT_THAT(temporary_copies_below(root_), IsEmpty());
}

TEST_F(FullDiskTest, ACatalogueThatCannotGrowFailsTheRunAndLosesNoEarlierSession) {
    for (int i = 0; i < 5; ++i) {
        write_file(source_ / ("early" + std::to_string(i) + ".txt"), "early");
    }
    mount_small_disk(root_, 8 * kMiB);
    ASSERT_TRUE(run("2024-03-01"));
    for (int i = 0; i < 300; ++i) {
        write_file(source_ / "later" / ("file-with-a-long-name-" + std::to_string(i) + ".txt"),
                   "later");
    }

    // The copies fit; then the drive fills up before their versions are
    // recorded.
    BackupRunOptions options = run_options();
    options.flush_copies = [this](const fs::path& folder) {
        fill_up(root_);
        return platform::flush_file_system(folder);
    };
    EXPECT_FALSE(run("2024-03-02", {}, options));
    EXPECT_THAT(texts(), Contains(StartsWith("Backup failed: ")));

    fs::remove(root_ / "filler");
    EXPECT_THAT(integrity_of(catalogue()), ElementsAre("ok"));
    {
        BackupDatabase db(catalogue());
        const auto sessions = db.get_backup_sessions();
        ASSERT_EQ(sessions.size(), 2U);
        const auto& first = sessions.back();
        EXPECT_EQ(first.status, "completed");
        EXPECT_EQ(first.files_added, 5);
        EXPECT_NE(sessions.front().status, "completed");
        EXPECT_EQ(db.get_all_files().size(), 5U) << "none of the failed run's versions";
    }

    ASSERT_TRUE(run("2024-03-03"));
    EXPECT_EQ(recorded_paths().size(), 305U);
    expect_every_version_whole();
    EXPECT_THAT(temporary_copies_below(root_), IsEmpty());
    EXPECT_THAT(integrity_of(catalogue()), ElementsAre("ok"));
}

TEST_F(FullDiskTest, ARestoreOntoAFullDiskLeavesTheCurrentFileAsItWas) {
    write_file(source_ / "doc.bin", std::string(2 * kMiB, 'n'));
    ASSERT_TRUE(run("2024-03-01"));
    const fs::path target = make_scratch_dir("full-target");
    mount_small_disk(target, 1 * kMiB);
    write_file(target / "doc.bin", "the current file");

    BackupEngine engine(catalogue(), source_, root_);
    const auto version = engine.db().get_file_versions_by_path("doc.bin").front();
    EXPECT_FALSE(engine.restore_file("doc.bin", version.id, target));
    engine.close();
    EXPECT_THAT(texts(), Contains(StartsWith("Failed to restore file: ")));
    EXPECT_EQ(read_file(target / "doc.bin"), "the current file");
    EXPECT_THAT(temporary_copies_below(target), IsEmpty());
}

// ---- Injected write and flush errors ------------------------------------

class WriteErrorTest : public RunTest {};

TEST_F(WriteErrorTest, AFailingWriteIsAFailedFileAndTheNextRunTakesIt) {
    write_file(source_ / "good.txt", "good");
    write_file(source_ / "bad.txt", "the drive fails on this one");
    BackupRunOptions options = run_options();
    options.copy_primitive = [](const CopyStreams& streams, std::string* digest) {
        if (streams.source_size != 4) {
            std::error_code ignored;
            streams.destination.write_all("the dri", 7, ignored);
            return std::string(std::strerror(EIO));
        }
        return copy_bytes(streams, digest);
    };
    ASSERT_TRUE(run("2024-03-01", {}, options));
    EXPECT_THAT(texts(), Contains("Cannot copy bad.txt: " + std::string(std::strerror(EIO))));
    EXPECT_THAT(temporary_copies_below(root_), IsEmpty());
    EXPECT_FALSE(fs::exists(copy_folder() / "bad.txt"));
    {
        BackupDatabase db(catalogue());
        EXPECT_FALSE(db.get_file_by_path("bad.txt"));
        EXPECT_TRUE(db.get_file_by_path("good.txt"));
        const auto failed = db.get_failed_files(db.get_backup_sessions().front().id);
        ASSERT_EQ(failed.size(), 1U);
        EXPECT_EQ(failed[0].error_message, "Cannot copy: " + std::string(std::strerror(EIO)))
            << "the failed row keeps the drive's error";
    }
    ASSERT_TRUE(run("2024-03-02"));
    EXPECT_EQ(read_file(copy_folder("2024-03-02") / "bad.txt"), "the drive fails on this one");
}

TEST_F(WriteErrorTest, AFailingFlushFailsTheRunBeforeAnyVersionIsRecorded) {
    write_file(source_ / "a.txt", "alpha");
    write_file(source_ / "b.txt", "beta");
    BackupRunOptions options = run_options();
    options.flush_copies = [](const fs::path&) {
        return platform::FlushResult{false, std::strerror(EIO)};
    };
    EXPECT_FALSE(run("2024-03-01", {}, options));
    EXPECT_THAT(texts(), Contains("Backup failed: Cannot flush the backup copies to disk: " +
                                  std::string(std::strerror(EIO))));
    {
        BackupDatabase db(catalogue());
        EXPECT_THAT(db.get_all_files(true), IsEmpty());
        const auto session = db.get_backup_sessions().front();
        EXPECT_EQ(session.status, "failed");
        EXPECT_EQ(session.error_message,
                  "Cannot flush the backup copies to disk: " + std::string(std::strerror(EIO)));
    }
    ASSERT_TRUE(run("2024-03-01"));
    BackupDatabase db(catalogue());
    EXPECT_EQ(db.get_all_files().size(), 2U);
}

}  // namespace
}  // namespace kestrova::test
