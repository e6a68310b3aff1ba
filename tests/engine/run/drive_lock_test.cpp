/*
 * Tests how a drive's lock state is worked out from the text of the drive-encryption tool. The
 * parser gets that text plus a callback saying whether the folder can be listed, and the callback
 * decides when a report says "Unlocked" but encrypted. Above it, the check runs the tool through a
 * replaceable runner and maps a timeout to error and a failure to start to unlocked. Fake runners
 * supply the answers, except in the last test, which starts a real process from a changed PATH.
 */
#include "engine/run/drive_lock.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::CaptureResult;

using test::LogCapture;

// Status reports as the drive-encryption tool writes them.
std::string status_report(const std::string& conversion, const std::string& lock,
                          const std::string& protection = "Protection On") {
    // The fixed fields stay the same whatever the arguments say: "Encryption In Progress" still
    // comes with 100.0%, so a test on it shows that the conversion text counts, not the
    // percentage. Lines end in CR LF and values are padded after the colon, so a parser has to
    // trim both.
    return "BitLocker Drive Encryption: Configuration Tool version 10.0.19041\r\n"
           "Copyright (C) 2013 Microsoft Corporation. All rights reserved.\r\n\r\n"
           "Volume E: [Backup]\r\n[Data Volume]\r\n\r\n"
           "    Size:                 931.48 GB\r\n"
           "    BitLocker Version:    2.0\r\n"
           "    Conversion Status:    " +
           conversion +
           "\r\n"
           "    Percentage Encrypted: 100.0%\r\n"
           "    Encryption Method:    XTS-AES 128\r\n"
           "    Protection Status:    " +
           protection +
           "\r\n"
           "    Lock Status:          " +
           lock +
           "\r\n"
           "    Identification Field: Unknown\r\n"
           "    Automatic Unlock:     Disabled\r\n";
}

// An explicit "Locked" is enough by itself. With "Unlocked", a conversion status of fully or
// used-space-only encrypted counts as locked if the folder cannot be listed. Text without
// recognised fields gives unlocked, even when listing fails, so an error message or a translated
// report does not block a backup.
TEST(DriveLockParseTest, OnlyALockedOrUnlistableEncryptedDriveIsLocked) {
    struct Case {
        const char* what;
        std::string output;
        bool listable;
        DriveLockState expected;
    };
    // Neighbouring rows differ in one input where possible: "Fully Encrypted" with "Unlocked"
    // gives unlocked when listable is true and locked when it is false. The upper-case row needs
    // matching that ignores case and trailing blanks, and the next-line row keeps a value from
    // being taken from the line after its label.
    const Case cases[] = {
        {"locked", status_report("Unknown", "Locked", "Unknown"), true, DriveLockState::locked},
        {"locked, upper case", "ENCRYPTION METHOD: XTS-AES 128\nLOCK STATUS:   LOCKED  \n", true,
         DriveLockState::locked},
        {"unlocked, not fully encrypted", status_report("Encryption In Progress", "Unlocked"),
         false, DriveLockState::unlocked},
        {"fully encrypted, listable", status_report("Fully Encrypted", "Unlocked"), true,
         DriveLockState::unlocked},
        {"fully encrypted, unlistable", status_report("Fully Encrypted", "Unlocked"), false,
         DriveLockState::locked},
        {"used space only, unlistable", status_report("Used Space Only Encrypted", "Unlocked"),
         false, DriveLockState::locked},
        {"not encrypted", status_report("Fully Decrypted", "Unlocked", "Protection Off"), false,
         DriveLockState::unlocked},
        {"lock value on the next line only", "Protection Status: On\nLock Status:\nLocked\n", true,
         DriveLockState::unlocked},
        {"error text",
         "BitLocker Drive Encryption: Configuration Tool\r\n"
         "ERROR: An attempt to access a required resource was denied.\r\n"
         "Check that you have administrative rights on the computer.\r\n",
         false, DriveLockState::unlocked},
        {"another language",
         "Volume E: [Sicherung]\r\n    Konvertierungsstatus: Vollständig verschlüsselt\r\n"
         "    Verschlüsselungsmethode: XTS-AES 128\r\n    Sperrstatus: Gesperrt\r\n",
         false, DriveLockState::unlocked},
        {"empty", "", false, DriveLockState::unlocked},
    };
    for (const auto& c : cases) {
        // The listing result is passed as a callback, so these cases need no real folder or drive.
        EXPECT_EQ(parse_drive_lock_status(c.output, [&] { return c.listable; }), c.expected)
            << c.what;
    }
}

// The drive is the text up to and including the first colon, with its case kept: "E:\a:b" gives
// "E:", not "E:\a:".
TEST(DriveLockParseTest, DriveNamesAndRefusalLines) {
    EXPECT_EQ(drive_of("E:\\Backups"), "E:");
    EXPECT_EQ(drive_of("e:"), "e:");
    EXPECT_EQ(drive_of("E:\\a:b"), "E:");
    EXPECT_EQ(to_string(DriveLockState::unlocked), "unlocked");
    EXPECT_EQ(to_string(DriveLockState::locked), "locked");
    EXPECT_EQ(to_string(DriveLockState::error), "error");
    // The whole list is compared, so order and wording count; the drive name has to appear in both
    // the first line and the command in the last.
    EXPECT_EQ(
        drive_lock_refusal_lines(drive_of("E:\\Backups")),
        (std::vector<std::string>{
            "Backup drive E: is BitLocker-encrypted and locked",
            "Please unlock the drive or enable auto-unlock:", "  1. Unlock the drive manually, OR",
            "  2. Run as Administrator: manage-bde -autounlock -enable E:"}));
}

// Querying the tool is off by default. The fake runner would report a locked drive, so an unlocked
// result with an empty log shows that its answer played no part.
TEST(DriveLockCheckTest, WithoutTheToolTheDriveIsUnlockedAndNothingRuns) {
    LogCapture log;
    DriveLockCheckOptions options;
    EXPECT_FALSE(options.query_tool);
    bool ran = false;
    options.runner = [&](const std::string&, const std::vector<std::string>&,
                         std::chrono::milliseconds) {
        ran = true;
        return CaptureResult{CaptureResult::Status::exited, status_report("Unknown", "Locked"), 0,
                             ""};
    };
    EXPECT_EQ(check_bitlocker_status("E:\\Backups", log.logger, options), DriveLockState::unlocked);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.lines().empty());
}

TEST(DriveLockCheckTest, TheToolsAnswerTimeOutAndFailureToStart) {
    // A real folder is needed here because the check does its own listing, unlike the parser
    // tests; the "gone" path below it is never created and so cannot be listed.
    const auto listable = test::make_scratch_dir("listable");
    struct Case {
        const char* what;
        fs::path path;
        CaptureResult answer;
        DriveLockState expected;
        // Expected log entries in the form "level|message", in order; empty means that nothing may
        // be logged.
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"locked",
         "E:\\Backups",
         {CaptureResult::Status::exited, status_report("Unknown", "Locked"), 0, ""},
         DriveLockState::locked,
         {}},
        {"fully encrypted, folder listable",
         listable,
         {CaptureResult::Status::exited, status_report("Fully Encrypted", "Unlocked"), 0, ""},
         DriveLockState::unlocked,
         {}},
        {"fully encrypted, folder missing",
         listable / "gone",
         {CaptureResult::Status::exited, status_report("Fully Encrypted", "Unlocked"), 0, ""},
         DriveLockState::locked,
         {}},
        {"timed out",
         "E:\\Backups",
         {CaptureResult::Status::timed_out, "", std::nullopt, ""},
         DriveLockState::error,
         {"warning|BitLocker status check timed out"}},
        {"cannot start",
         "E:\\Backups",
         {CaptureResult::Status::failed_to_start, "", std::nullopt, "No such file or directory"},
         DriveLockState::unlocked,
         {"debug|Could not check BitLocker status: No such file or directory"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        DriveLockCheckOptions options;
        options.query_tool = true;
        options.timeout = 250ms;
        std::vector<std::string> call;
        options.runner = [&](const std::string& program, const std::vector<std::string>& arguments,
                             std::chrono::milliseconds timeout) {
            // Program and arguments go into one list for a single comparison. If the runner is
            // never called the list stays empty and that comparison fails.
            call = {program};
            call.insert(call.end(), arguments.begin(), arguments.end());
            EXPECT_EQ(timeout, 250ms);
            return c.answer;
        };
        EXPECT_EQ(check_bitlocker_status(c.path, log.logger, options), c.expected);
        EXPECT_EQ(call, (std::vector<std::string>{"manage-bde", "-status", drive_of(c.path)}));
        EXPECT_EQ(log.lines(), c.log);
    }
}

TEST(DriveLockCheckTest, TheRealRunnerTimesOutOnAToolThatHangs) {
    // A stand-in for the tool that never answers, found on PATH.
    const auto bin = test::make_scratch_dir("bin");
    // With exec the shell becomes the sleep process under the same process id, so ending the
    // started process ends the sleep too, with no child left behind.
    test::write_file(bin / "manage-bde", "#!/bin/sh\nexec sleep 1000\n");
    fs::permissions(bin / "manage-bde", fs::perms::owner_all);
    const std::string saved_path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + saved_path).c_str(), 1);

    LogCapture log;
    // The runner keeps its default here, so a real process is started and the 200 ms limit has to
    // cut off a sleep of 1000 seconds.
    DriveLockCheckOptions options;
    options.query_tool = true;
    options.timeout = 200ms;
    EXPECT_EQ(check_bitlocker_status("E:\\Backups", log.logger, options), DriveLockState::error);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"warning|BitLocker status check timed out"});
    ::setenv("PATH", saved_path.c_str(), 1);
}

}  // namespace
}  // namespace kestrova
