// Verifying a backup: every kind of damage found and told, the sound
// copies counted, nothing changed, and the backup root's lock respected.

#include "engine/run/backup_verify.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/run/backup_root_lock.h"
#include "tests/engine/run/run_test_fixture.h"
#include "tests/engine/run/trust_test_support.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class VerifyTest : public RunTest {
protected:
    void back_up_two_files() {
        write_file(source_ / "a.txt", "alpha");
        write_file(source_ / "docs" / "b.txt", "bravo, longer");
        ASSERT_TRUE(run());
    }

    fs::path copy_of(const std::string& relative_path, const std::string& date = "2024-03-01") {
        return copy_folder(date) / relative_path;
    }
};

TEST_F(VerifyTest, ASoundBackupVerifiesEveryCopyAndChangesNothing) {
    back_up_two_files();
    const std::string catalogue_before = read_file(catalogue());
    std::vector<TaskProgress> reported;
    VerifyOptions options;
    options.progress = [&](const TaskProgress& progress) { reported.push_back(progress); };

    const VerifyReport report = verify_backup(root_, options);

    EXPECT_EQ(report.outcome, VerifyOutcome::verified);
    EXPECT_EQ(report.copies, 2U);
    EXPECT_EQ(report.sound, 2U);
    EXPECT_EQ(report.problems(), 0U);
    EXPECT_EQ(report.bytes_read, 5U + 13U);
    EXPECT_THAT(report.findings, IsEmpty());
    EXPECT_EQ(result_text(report), "All 2 files verified");
    EXPECT_EQ(summary_text(report),
              "2 copies: 2 sound, 0 missing, 0 damaged, 0 unreadable, 0 without a digest; "
              "18.00 B read (18 bytes)");
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().files_done, 2U);
    EXPECT_EQ(reported.back().bytes_done, 18U);
    EXPECT_EQ(reported.back().bytes_total, 18U);
    EXPECT_EQ(read_file(catalogue()), catalogue_before);
    EXPECT_EQ(read_file(copy_of("a.txt")), "alpha");
}

TEST_F(VerifyTest, EachKindOfDamageIsFoundAndTold) {
    struct Case {
        const char* name;
        // Done to the copy of docs/b.txt (version 2) or to the catalogue.
        std::function<void(const fs::path& copy, const fs::path& catalogue)> damage;
        CopyFinding kind;
        const char* line_start;
        bool is_problem;
    };
    const std::vector<Case> cases = {
        {"the copy is gone", [](const fs::path& copy, const fs::path&) { fs::remove(copy); },
         CopyFinding::missing, "Missing copy: docs/b.txt (version 2 of 2024-03-01, from ", true},
        {"a folder where the copy was",
         [](const fs::path& copy, const fs::path&) {
             fs::remove(copy);
             fs::create_directory(copy);
         },
         CopyFinding::missing, "Missing copy: docs/b.txt", true},
        {"the copy grew",
         [](const fs::path& copy, const fs::path&) { write_file(copy, "bravo, longer!"); },
         CopyFinding::size_differs, "Size differs: docs/b.txt (version 2 of 2024-03-01, from ",
         true},
        {"the copy's bytes changed, its size did not",
         [](const fs::path& copy, const fs::path&) { write_file(copy, "BRAVO, longer"); },
         CopyFinding::digest_differs, "Digest differs: docs/b.txt", true},
        {"the catalogue places the copy outside the backup root",
         [](const fs::path&, const fs::path& catalogue) {
             run_sql(catalogue,
                     "UPDATE file_versions SET backup_folder = '/elsewhere' "
                     "WHERE id = 2");
         },
         CopyFinding::unreadable, "Cannot read copy: docs/b.txt", true},
        {"no digest was recorded",
         [](const fs::path&, const fs::path& catalogue) {
             run_sql(catalogue, "UPDATE file_versions SET md5_hash = NULL WHERE id = 2");
         },
         CopyFinding::no_digest, "Note: no digest recorded, cannot verify: docs/b.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source_ = make_scratch_dir("source");
        root_ = make_scratch_dir("backup-root");
        back_up_two_files();
        c.damage(copy_of("docs/b.txt"), catalogue());

        const VerifyReport report = verify_backup(root_, {});

        EXPECT_EQ(report.outcome, VerifyOutcome::verified);
        ASSERT_EQ(report.findings.size(), 1U);
        EXPECT_EQ(report.findings[0].kind, c.kind);
        EXPECT_THAT(finding_text(report.findings[0]), StartsWith(c.line_start));
        EXPECT_EQ(report.problems(), c.is_problem ? 1U : 0U);
        EXPECT_EQ(report.sound, 1U) << "a.txt";
        EXPECT_EQ(report.without_digest, c.is_problem ? 0U : 1U);
    }
}

TEST_F(VerifyTest, EarlierVersionsAreReadOnlyWhenAsked) {
    write_file(source_ / "notes.txt", "monday");
    ASSERT_TRUE(run("2024-03-01"));
    write_file(source_ / "notes.txt", "tuesday");
    ASSERT_TRUE(run("2024-03-02"));
    write_file(copy_of("notes.txt", "2024-03-01"), "MONDAY");

    const VerifyReport current = verify_backup(root_, {});
    EXPECT_EQ(current.copies, 1U);
    EXPECT_EQ(current.problems(), 0U);

    VerifyOptions every;
    every.all_versions = true;
    const VerifyReport all = verify_backup(root_, every);
    EXPECT_EQ(all.copies, 2U);
    EXPECT_EQ(all.digest_differs, 1U);
    ASSERT_EQ(all.findings.size(), 1U);
    EXPECT_EQ(all.findings[0].copy.backup_date, "2024-03-01");
}

TEST_F(VerifyTest, FindingsComeInTheCatalogueOrderWhateverThreadReadThem) {
    std::vector<std::string> damaged;
    for (int i = 0; i < 40; ++i) {
        write_file(source_ / ("f" + std::to_string(100 + i) + ".txt"),
                   std::string(static_cast<std::size_t>(1000 * (40 - i)), 'x'));
    }
    ASSERT_TRUE(run());
    for (int i = 3; i < 40; i += 7) {
        const std::string name = "f" + std::to_string(100 + i) + ".txt";
        write_file(copy_of(name), std::string(static_cast<std::size_t>(1000 * (40 - i)), 'y'));
        damaged.push_back(name);
    }
    std::vector<std::string> told;
    VerifyOptions options;
    options.threads = 2;
    options.on_finding = [&](const VerifyFinding& finding) {
        told.push_back(finding.copy.relative_path);
    };

    const VerifyReport report = verify_backup(root_, options);

    EXPECT_EQ(told, damaged);
    EXPECT_EQ(report.digest_differs, damaged.size());
    EXPECT_EQ(report.sound, 40U - damaged.size());
}

TEST_F(VerifyTest, CopiesAreReadWhereTheRootLiesNow) {
    back_up_two_files();
    const fs::path moved = make_scratch_dir("moved") / "root";
    fs::rename(root_, moved);

    const VerifyReport report = verify_backup(moved, {});

    EXPECT_EQ(report.sound, 2U);
    EXPECT_EQ(report.problems(), 0U);
}

TEST_F(VerifyTest, NothingIsReadWhileABackupRunsOrAfterACancel) {
    back_up_two_files();
    {
        BackupRootLock running;
        ASSERT_EQ(running.try_acquire(root_), BackupRootLock::Outcome::acquired);
        const VerifyReport refused = verify_backup(root_, {});
        EXPECT_EQ(refused.outcome, VerifyOutcome::backup_running);
        EXPECT_EQ(refused.copies, 0U);
    }
    VerifyOptions cancelled;
    cancelled.cancel.request();
    const VerifyReport stopped = verify_backup(root_, cancelled);
    EXPECT_EQ(stopped.outcome, VerifyOutcome::cancelled);
    EXPECT_EQ(stopped.sound, 0U);

    const fs::path empty = make_scratch_dir("empty-root");
    EXPECT_EQ(verify_backup(empty, {}).outcome, VerifyOutcome::no_catalogue);
    EXPECT_TRUE(fs::is_empty(empty)) << "a check makes no catalogue, not even a lock file";
}

}  // namespace
}  // namespace kestrova::test
