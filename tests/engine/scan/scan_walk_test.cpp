#include <fcntl.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/logging.h"
#include "engine/run/backup_engine.h"
#include "platform/file_system.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using test::make_scratch_dir;
using test::write_file;

// Records "LEVEL message" for every engine message and can react to one.
class RecordingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Takes the same mutex that the base class holds while a message is being written, and returns
    // a copy, so the caller can read it while logging goes on. It must not be called from
    // on_message, where that mutex is already held.
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Called on the logging thread in the middle of the engine's work, which lets a test change
    // the file tree at a known moment of the scan.
    std::function<void(const std::string&)> on_message;

protected:
    // The base class calls this with its mutex locked, so lines_ needs no lock of its own here.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The payload is a view without a closing zero, so its length has to be passed along.
        std::string text(msg.payload.data(), msg.payload.size());
        const auto name = spdlog::level::to_string_view(msg.level);
        std::string level(name.data(), name.size());
        // toupper is only defined for values of an unsigned char, hence the parameter type.
        std::transform(level.begin(), level.end(), level.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        lines_.push_back(level + " " + text);
        // Calling an empty std::function throws, and most tests set no reaction.
        if (on_message) {
            on_message(text);
        }
    }
    // Nothing is buffered, so there is nothing to flush.
    void flush_() override {}

private:
    std::vector<std::string> lines_;
};

class SourceScan : public ::testing::Test {
protected:
    void SetUp() override {
        // Resolved at once because the engine reports resolved paths: a link inside the scratch
        // path would make the expected messages differ from the logged ones.
        root_ = fs::canonical(make_scratch_dir("scan"));
        source_ = root_ / "source";
        backup_ = root_ / "backup";
        fs::create_directories(source_);
        fs::create_directories(backup_);
        // Attached before any engine exists, so messages from construction are recorded as well.
        logging::attach_sink(logging::kEngineLogger, sink_);
        if (const char* tz = std::getenv("TZ")) {
            saved_tz_ = tz;
        }
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    void TearDown() override {
        // Detached so that messages from later tests do not reach this test's sink.
        logging::detach_sink(logging::kEngineLogger, sink_);
        saved_tz_ ? ::setenv("TZ", saved_tz_->c_str(), 1) : ::unsetenv("TZ");
        ::tzset();
    }

    // The catalogue file lies in root_, beside the source folder and not in it, so it does not
    // turn up in the scan results.
    std::unique_ptr<BackupEngine> engine(std::vector<std::string> patterns = {},
                                         std::optional<std::int64_t> limit = std::nullopt,
                                         std::vector<fs::path> excluded = {}) {
        return std::make_unique<BackupEngine>(root_ / "kestrova.db", source_, backup_, excluded,
                                              std::move(patterns), limit);
    }

    ScanMap scan(BackupEngine& e) { return e._scan_directory(e.source_dir()); }

    static std::vector<std::string> keys(const ScanMap& map) {
        std::vector<std::string> result;
        for (const auto& [path, entry] : map) {
            result.emplace_back(path);
        }
        return result;
    }
    static std::set<std::string> key_set(const ScanMap& map) {
        const auto list = keys(map);
        return {list.begin(), list.end()};
    }
    // Messages at info level or above; debug never reaches the log.
    std::vector<std::string> messages() { return sink_->lines(); }

    fs::path root_;
    fs::path source_;
    fs::path backup_;
    // Made anew with each fixture object, so a test starts with no recorded lines. It is shared
    // because spdlog holds its sinks by shared pointer.
    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();

private:
    std::optional<std::string> saved_tz_;
};

TEST_F(SourceScan, KeepsEveryFileUnderItsRelativePathTopDown) {
    write_file(source_ / "top.txt", "12345");
    write_file(source_ / "a" / "one.txt", "1");
    write_file(source_ / "a" / "deeper" / "two.txt", "22");
    write_file(source_ / "b" / "three.txt", "333");
    // Folders get no entry of their own, so this branch must leave no trace in the map.
    fs::create_directories(source_ / "empty" / "nested");
    const timespec times[2] = {{0, UTIME_OMIT}, {1'709'284'500, 120'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (source_ / "top.txt").c_str(), times, 0), 0);

    auto e = engine();
    const ScanMap map = scan(*e);

    ASSERT_EQ(key_set(map),
              (std::set<std::string>{"top.txt", "a/one.txt", "a/deeper/two.txt", "b/three.txt"}));
    // The third value is the whole stamp in nanoseconds: 1,709,284,500 seconds times
    // 1,000,000,000, plus 120,000. The text beside it shows the same stamp in the fixture's UTC
    // zone.
    EXPECT_EQ(*map.find("top.txt"),
              (ScanEntry{5, "2024-03-01T09:15:00.000120", 1'709'284'500'000'120'000}));
    EXPECT_EQ(map.find("b/three.txt")->size, 3);

    // Each folder's files come before anything below it, and a folder's whole
    // subtree is walked before its next sibling.
    const auto order = keys(map);
    // Gives a key's place in the walk. A missing key would give the list's length, but the check
    // of the key set above has already ruled that out.
    const auto at = [&](const std::string& key) {
        return std::find(order.begin(), order.end(), key) - order.begin();
    };
    EXPECT_EQ(at("top.txt"), 0);
    EXPECT_LT(at("a/one.txt"), at("a/deeper/two.txt"));
    // The folder a holds just these two files, so they must be neighbours whether a or b is walked
    // first. A walk that went level by level could put b/three.txt between them.
    EXPECT_EQ(std::abs(at("a/one.txt") - at("a/deeper/two.txt")), 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(SourceScan, LeavesOutWhatThePatternsExcludeAtAnyDepth) {
    // Near misses of the rules below: "build" lacks the digit that "build[0-9]" asks for, "x.tar"
    // lacks the ".gz", and "My Dropbox" is not the whole cloud name.
    const std::vector<std::string> kept = {"notes.txt",   "deep/er/notes.TXT",
                                           "build/out.o", "My Dropbox/photo.jpg",
                                           "x.tar",       ".hidden"};
    // A name without a point hits files and folders alike: one node_modules here is a folder with
    // content, the other a plain file.
    const std::vector<std::string> dropped = {
        "report.log",        "deep/REPORT.Log",      "deep/er/node_modules/pkg/index.js",
        "deep/node_modules", "src/.git/config",      "__pycache__/m.pyc",
        "cache.TMP",         "archive.tar.gz",       "old.BAK",
        "deep/secret.txt",   "build7/out.o",         "Thumbs.db",
        "Dropbox/doc.txt",   "Google Drive/doc.txt", ".DS_Store"};
    for (const auto& name : kept) {
        write_file(source_ / name, "k");
    }
    for (const auto& name : dropped) {
        write_file(source_ / name, "d");
    }

    auto e = engine({"*.tar.gz", "*.bak", "secret.txt", "build[0-9]"});
    EXPECT_EQ(key_set(scan(*e)), std::set<std::string>(kept.begin(), kept.end()));

    // The cloud folders are reported; name-pattern drops are silent.
    const auto lines = messages();
    // Compared as a set because the file system decides which of the two folders is met first.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
              (std::set<std::string>{
                  "INFO Skipping cloud storage folder: " + (source_ / "Dropbox").native(),
                  "INFO Skipping cloud storage folder: " + (source_ / "Google Drive").native()}));
}

TEST_F(SourceScan, SourceFolderItselfIsNeverPutToTheFolderTest) {
    // The source carries a cloud service's name and is reached through a link. Either would get a
    // folder below the source skipped, but the source itself must be scanned.
    source_ = root_ / "OneDrive";
    write_file(source_ / "doc.txt", "x");
    fs::create_directory_symlink(source_, root_ / "via-link");
    source_ = root_ / "via-link";

    auto e = engine();
    // The engine keeps the resolved folder, not the link it was given.
    EXPECT_EQ(e->source_dir(), root_ / "OneDrive");
    EXPECT_EQ(keys(scan(*e)), std::vector<std::string>{"doc.txt"});
    EXPECT_TRUE(messages().empty());
}

TEST_F(SourceScan, LinksToFilesAreKeptLinksToFoldersAndOddEntriesAreNot) {
    write_file(root_ / "outside" / "target.txt", "target");
    write_file(root_ / "outside" / "inner.txt", "inner");
    // The stamp is put on the target, not on the link, so the entry for file-link shows whose time
    // and size the scan takes: 6 bytes, the length of "target".
    const timespec times[2] = {{0, UTIME_OMIT}, {1'709'284'500, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / "outside" / "target.txt").c_str(), times, 0), 0);
    fs::create_symlink(root_ / "outside" / "target.txt", source_ / "file-link");
    fs::create_directory_symlink(root_ / "outside", source_ / "folder-link");
    fs::create_symlink(source_ / "nowhere", source_ / "dangling");
    // Two links that point at each other can never be resolved. They must end in a warning, not in
    // an endless walk.
    fs::create_symlink(source_ / "loop-b", source_ / "loop-a");
    fs::create_symlink(source_ / "loop-a", source_ / "loop-b");
    fs::create_symlink(source_ / "nowhere", source_ / "dangling.log");  // excluded by name first
    // Opening a FIFO for reading waits for a writer, and here none will come.
    ASSERT_EQ(::mkfifo((source_ / "pipe").c_str(), 0600), 0);

    auto e = engine();
    const ScanMap map = scan(*e);  // returns at all: a FIFO is never opened

    EXPECT_EQ(keys(map), std::vector<std::string>{"file-link"});
    EXPECT_EQ(*map.find("file-link"),
              (ScanEntry{6, "2024-03-01T09:15:00", 1'709'284'500'000'000'000}));

    std::set<std::string> lines;
    for (const auto& line : messages()) {
        // A warning ends in ": " and the system's reason, whose wording can vary, so it is cut off
        // at the last such mark. Info lines are compared whole.
        lines.insert(line.starts_with("WARNING") ? line.substr(0, line.rfind(": ")) : line);
    }
    // The pipe and dangling.log have no line here: both are left out silently. For dangling.log
    // this shows that the name is tested before the link is followed.
    EXPECT_EQ(lines,
              (std::set<std::string>{"INFO Skipping symlink: " + (source_ / "folder-link").native(),
                                     "WARNING Cannot access " + (source_ / "dangling").native(),
                                     "WARNING Cannot access " + (source_ / "loop-a").native(),
                                     "WARNING Cannot access " + (source_ / "loop-b").native()}));
}

TEST_F(SourceScan, NeverEntersTheBackupRootOrAnExcludedFolder) {
    write_file(source_ / "keep.txt", "k");
    write_file(source_ / "backups" / "2024-03-01" / "copy.txt", "c");
    write_file(source_ / "private" / "secret.txt", "s");
    // The backup root is given through a link and still recognised.
    fs::create_directory_symlink(source_ / "backups", root_ / "backup-link");
    // Has to be set before engine() is called, which takes the backup root from this member.
    backup_ = root_ / "backup-link";

    auto e = engine({}, std::nullopt, {source_ / "private"});
    // The set holds the resolved folder, not backup-link. Without that the walk, which meets the
    // folder under its real path, would not recognise it and would back up its own backups.
    EXPECT_TRUE(e->excluded_folders().contains(source_ / "backups"));
    EXPECT_EQ(keys(scan(*e)), std::vector<std::string>{"keep.txt"});
    EXPECT_TRUE(messages().empty());
}

// The settings name an excluded folder as the user chose it, which need not
// be the path the walk meets.
TEST_F(SourceScan, AnExcludedFolderIsMetByItsResolvedPath) {
    write_file(source_ / "keep.txt", "k");
    for (const char* folder : {"linked", "dotted", "trailing"}) {
        write_file(source_ / folder / "left-out.txt", "x");
    }
    fs::create_directory_symlink(source_, root_ / "source-link");

    auto e = engine({}, std::nullopt,
                    {root_ / "source-link" / "linked", source_ / "x" / ".." / "dotted",
                     source_ / "trailing" / ""});
    EXPECT_EQ(keys(scan(*e)), std::vector<std::string>{"keep.txt"});
}

TEST_F(SourceScan, KeysNamesOfAnyBytesUnderExactlyThoseBytes) {
    const std::vector<std::string> names = {std::string("latin1-\xe9t\xe9.txt"),
                                            "line\nbreak.txt",
                                            "back\\slash.txt",
                                            "star*and?.txt",
                                            " leading space",
                                            std::string("dir-\xff") + "/inner.txt"};
    for (const auto& name : names) {
        // Each file holds its own key as content, so the sizes checked below tell whether an entry
        // belongs to its name.
        write_file(source_ / fs::path(name), name);
    }
    auto e = engine();
    const ScanMap map = scan(*e);
    EXPECT_EQ(key_set(map), std::set<std::string>(names.begin(), names.end()));
    for (const auto& name : names) {
        // Stops the test when a key is missing, since the next line reads through the pointer.
        ASSERT_NE(map.find(name), nullptr) << name;
        EXPECT_EQ(map.find(name)->size, static_cast<std::int64_t>(name.size()));
    }
}

TEST_F(SourceScan, EmptyOrMissingSourceGivesAnEmptyMap) {
    auto empty = engine();
    EXPECT_TRUE(scan(*empty).empty());

    // The first engine keeps the folder it was built with; only the next call to engine() sees
    // this path.
    source_ = root_ / "missing" / "folder";
    auto missing = engine();
    // A path that does not exist is still accepted and kept as given, and the scan then simply
    // finds nothing.
    EXPECT_EQ(missing->source_dir(), root_ / "missing" / "folder");
    EXPECT_TRUE(scan(*missing).empty());
    EXPECT_TRUE(messages().empty());
}

TEST_F(SourceScan, FolderThatCannotBeListedIsSkippedSilently) {
    write_file(source_ / "kept.txt", "k");
    write_file(source_ / "parent" / "vanishing" / "lost.txt", "l");
    write_file(source_ / "parent" / "vanishing" / "below" / "lost.txt", "l");
    // This folder is here for its message alone, which is the signal for the deletion below.
    write_file(source_ / "parent" / "Dropbox" / "x.txt", "x");
    // The folder disappears after its parent was listed, before it is read.
    sink_->on_message = [&](const std::string& text) {
        // The message comes while the entries of parent are being tested, before the walk goes
        // down into them. So vanishing is gone before it is read, whichever of the two is listed
        // first. The sink's mutex is held here, so this code must not ask for messages().
        if (text.starts_with("Skipping cloud storage folder:")) {
            fs::remove_all(source_ / "parent" / "vanishing");
        }
    };

    auto e = engine();
    EXPECT_EQ(keys(scan(*e)), std::vector<std::string>{"kept.txt"});
    // The lost folder leaves no line: one that disappears during a scan is not treated as an
    // error.
    EXPECT_EQ(messages(), std::vector<std::string>{"INFO Skipping cloud storage folder: " +
                                                   (source_ / "parent" / "Dropbox").native()});
}

// A copy or restore cut off midway leaves its temporary file beside the
// file it was writing; backing that up would only store a broken copy.
TEST_F(SourceScan, OwnTemporaryFilesAreNeverTaken) {
    // A name is taken for such a file when it starts with a point and ends in ".kvtmp-" and
    // exactly six characters. Each kept name below that contains ".kvtmp-" breaks one part of
    // this.
    const std::vector<std::string> dropped = {".report.txt.kvtmp-Ab12Cd", "sub/.x.kvtmp-000000"};
    const std::vector<std::string> kept = {
        "report.txt",
        ".report.txt.kvtmp-12345",    // five characters, not the copy's six
        "report.txt.kvtmp-Ab12Cd",    // no leading point
        ".report.txt.kvtmp-Ab12Cd.x"  // more after the random part
    };
    // Both lists are written before the scan, so the kept names have their near twins beside them.
    for (const auto* group : {&dropped, &kept}) {
        for (const auto& path : *group) {
            write_file(source_ / path, "x");
        }
    }
    auto e = engine();
    EXPECT_EQ(key_set(scan(*e)), (std::set<std::string>(kept.begin(), kept.end())));
}

TEST_F(SourceScan, SizeLimitKeepsAFileOfExactlyTheLimit) {
    write_file(source_ / "at-limit.bin", "");
    write_file(source_ / "over-limit.bin", "");
    fs::resize_file(source_ / "at-limit.bin", 524'288'000);  // sparse: no disk used
    fs::resize_file(source_ / "over-limit.bin", 524'288'001);

    auto limited = engine({}, 500);
    EXPECT_EQ(keys(scan(*limited)), std::vector<std::string>{"at-limit.bin"});
    // Without a limit both files are taken. The temporary engine lives until the end of this
    // statement, and scan returns the map by value.
    EXPECT_EQ(scan(*engine()).size(), 2u);

    // A size that cannot be read excludes nothing; the name rule still applies.
    EXPECT_FALSE(limited->_should_exclude_file(source_ / "missing.bin"));
    // The file does not exist, so the built-in "*.log" must decide from the name alone.
    EXPECT_TRUE(limited->_should_exclude_file(source_ / "missing.log"));
    EXPECT_TRUE(limited->_should_exclude_file(source_ / "over-limit.bin"));
}

TEST_F(SourceScan, ConstructionBuildsThePatternListAndSetExcludePatternsReplacesIt) {
    write_file(source_ / "a.log", "l");
    write_file(source_ / "b.bak", "b");
    auto e = engine({"*.bak"});
    // Nine built-in patterns come first, then the one given here.
    ASSERT_EQ(e->exclude_patterns().size(), 10u);
    EXPECT_EQ(e->exclude_patterns().front(), "*.tmp");
    EXPECT_EQ(e->exclude_patterns().back(), "*.bak");
    // Lists only what the caller passed in, without the built-in patterns.
    EXPECT_EQ(e->excluded_file_types(), std::vector<std::string>{"*.bak"});
    // Both files are dropped, a.log by a built-in pattern and b.bak by the caller's.
    EXPECT_TRUE(scan(*e).empty());

    // The new list takes the place of the old one, built-in patterns included, so a.log is now
    // kept. "*.BAK" still catches b.bak because case is ignored.
    e->set_exclude_patterns({"*.BAK"});
    EXPECT_EQ(e->exclude_patterns(), std::vector<std::string>{"*.BAK"});
    EXPECT_EQ(keys(scan(*e)), std::vector<std::string>{"a.log"});
    e->close();
    // A second close must be harmless.
    e->close();
}

TEST_F(SourceScan, CatalogueThatCannotBeOpenedFailsConstruction) {
    EXPECT_ANY_THROW(BackupEngine(root_ / "no-such-folder" / "kestrova.db", source_, backup_));
    // The failed attempt must not have created the missing folder on the way.
    EXPECT_FALSE(fs::exists(root_ / "no-such-folder"));
}

TEST_F(SourceScan, FolderTestOrderAndMessages) {
    fs::create_directories(source_ / "real");
    fs::create_directories(source_ / "Dropbox");
    fs::create_directory_symlink(source_ / "real", source_ / "link");
    auto e = engine({}, std::nullopt, {source_ / "real"});

    // An excluded folder reached through a link is excluded silently: the
    // excluded-folder step looks at the resolved path and comes first.
    EXPECT_TRUE(e->_should_exclude_folder(source_ / "link"));
    // Called directly, outside a scan, so the messages come in the order of these calls and can be
    // compared as a list.
    EXPECT_TRUE(e->_should_exclude_folder(source_ / "Dropbox"));
    // A folder that does not exist is not excluded by this test and brings no message.
    EXPECT_FALSE(e->_should_exclude_folder(source_ / "missing"));
    EXPECT_FALSE(e->_should_exclude_folder(source_ / "My Dropbox"));
    std::vector<std::string> expected = {"INFO Skipping cloud storage folder: " +
                                         (source_ / "Dropbox").native()};
    // Only where a proc file system is mounted can the pseudo file system step be tried.
    if (fs::exists("/proc/self")) {
        EXPECT_TRUE(e->_should_exclude_folder("/proc"));
        expected.push_back("INFO Skipping pseudo file system: /proc");
    }
    EXPECT_EQ(messages(), expected);
}

TEST(ScanMap, KeepsWalkOrderAndTheFirstEntryOfAPathThroughGrowth) {
    ScanMap empty;
    EXPECT_EQ(empty.find("a"), nullptr);
    EXPECT_FALSE(empty.contains(""));

    // Enough entries to grow the index several times, in a scrambled order.
    ScanMap map;
    std::vector<std::string> order;
    for (int i = 0; i < 5000; ++i) {
        order.push_back("dir/" + std::to_string(i * 7919 % 5000));
        ASSERT_TRUE(map.insert(order.back(), ScanEntry{i, "t"}));
    }
    EXPECT_FALSE(map.insert("dir/0", ScanEntry{-1, "again"}));
    EXPECT_TRUE(map.insert("", ScanEntry{-2, "empty key"}));
    order.push_back("");
    ASSERT_EQ(map.size(), order.size());

    const auto check = [&](const ScanMap& m) {
        std::vector<std::string> walked;
        for (const auto& [path, entry] : m) {
            walked.emplace_back(path);
        }
        EXPECT_EQ(walked, order);
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            const ScanEntry* entry = m.find(order[i]);
            ASSERT_NE(entry, nullptr) << order[i];
            EXPECT_EQ(entry->size, static_cast<std::int64_t>(i)) << order[i];
        }
        EXPECT_EQ(m.find("")->size, -2);
        for (const char* missing : {"dir/5000", "dir/", "dir/01", "DIR/1"}) {
            EXPECT_FALSE(m.contains(missing)) << missing;
        }
    };
    check(map);
    const ScanMap copy = map;
    check(copy);
    const ScanMap moved = std::move(map);
    check(moved);

    ScanMap reserved;
    reserved.reserve(100);
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(reserved.insert(std::to_string(i), ScanEntry{i, "t"}));
    }
    EXPECT_EQ(reserved.find("299")->size, 299);
}

TEST(ScanMap, KeepsPathsOfAnyLengthAcrossItsStorageBlocks) {
    // Paths fill several blocks of the shared storage; one is longer than a
    // block, one is empty. Each must stay whole and apart, also in a copy.
    ScanMap map;
    std::vector<std::string> paths;
    for (int i = 0; i < 3000; ++i) {
        paths.push_back(std::string(997, static_cast<char>('a' + i % 26)) + std::to_string(i));
    }
    paths.push_back(std::string(3 << 20, 'L'));
    paths.push_back("");
    paths.push_back("after/the/long/one");
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ASSERT_TRUE(map.insert(paths[i], ScanEntry{static_cast<std::int64_t>(i), "t"}));
    }
    const ScanMap copy = map;
    for (const ScanMap* m : {static_cast<const ScanMap*>(&map), &copy}) {
        ASSERT_EQ(m->size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            ASSERT_EQ(m->path_at(i), paths[i]) << i;
            ASSERT_EQ(m->position_of(paths[i]), i) << i;
        }
        EXPECT_FALSE(m->contains(std::string(3 << 20, 'M')));
    }
}

TEST(SanitisedSourcePath, RemovesTheDriveColonOrTheLeadingRoot) {
    // Backslashes are ordinary characters in a path on Linux, so the Windows forms have to be
    // handled as text. A drive "C:" becomes "C", a share gets "UNC" in front, and the "\\?\"
    // prefix disappears from both.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Data\\Reports", "C\\Data\\Reports"},
        {"\\\\server\\share\\docs", "UNC\\server\\share\\docs"},
        {"\\\\?\\C:\\Data", "C\\Data"},
        {"\\\\?\\UNC\\server\\share", "UNC\\server\\share"},
        {"/srv/data", "srv/data"},
        {"/", ""},
        {"//srv/data", "srv/data"},
        {"relative", "relative"},
    };
    for (const auto& [source, expected] : cases) {
        const fs::path result = BackupEngine::sanitised_source_path(fs::path(source));
        EXPECT_EQ(result.native(), expected) << source;
        // The result is meant to be joined below another folder, and joining a path that has a
        // root would replace that folder instead of extending it.
        EXPECT_FALSE(result.has_root_path()) << source;
    }
}

TEST_F(SourceScan, BackupPathForSourceUsesTheResolvedPath) {
    fs::create_directories(root_ / "real" / "docs");
    fs::create_directory_symlink(root_ / "real", root_ / "alias");
    auto e = engine();
    // The link alias is followed to real before the leading root is removed, so one folder gets
    // the same place in the backup whichever way it is named.
    EXPECT_EQ(e->_get_backup_path_for_source(root_ / "alias" / "docs"),
              (root_ / "real" / "docs").relative_path());
}

}  // namespace
}  // namespace kestrova
