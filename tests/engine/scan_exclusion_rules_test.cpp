/*
 * Runs the exclusion rules over tables of inputs and expected answers, from single wildcard
 * patterns up to a whole rule set. A rule set answers in two ways that can disagree on the same
 * name: one compares the last extension or the whole name, the other tries the patterns as
 * wildcards. The size limit and the cloud folder names are free functions, checked without a rule
 * set. The checks do not stop a loop, so one run reports every failing row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/exclusion_rules.h"

namespace kestrova {
namespace {

// One row: whether the whole of name, not just a part of it, fits pattern. So "build[0-9]" must
// not match "build", and "node_modules" must not match "node_modules2".
struct WildcardCase {
    const char* pattern;
    std::string name;
    bool matches;
};

// Several stars may each take an empty run: "*a*a*a*" fits "aaa" with nothing left for any star. A
// "]" directly after "[" or "[!" is a member of the set, and a reversed range such as "[z-a]"
// holds no character.
TEST(WildcardPattern, MatchesShellStyleIgnoringCase) {
    const WildcardCase cases[] = {
        // "*": any run, the empty run and a leading point included
        {"*", "", true},
        {"*", ".hidden", true},
        {"*.txt", ".txt", true},
        {"*.TXT", "notes.txt", true},
        {"*.txt", "notes.txt.bak", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"*a*a*a*", "aaa", true},
        {"**x", "x", true},
        {"*.tar.gz", "backup.TAR.GZ", true},
        // "?": exactly one character (a UTF-8 sequence counts as one)
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"file?.txt", "file1.txt", true},
        {"?.log", "\xc3\xa9.log", true},
        // sets, ranges and negated sets
        {"[abc]x", "bx", true},
        {"[abc]x", "dx", false},
        {"[a-c]1", "B1", true},
        {"[A-C]1", "b1", true},
        {"[!a-c]1", "d1", true},
        {"[!a-c]1", "A1", false},
        {"[!a-c]1", "1", false},
        {"[]]", "]", true},
        {"[!]]", "a", true},
        {"[!]]", "]", false},
        {"[z-a]", "m", false},
        {"build[0-9]", "build7", true},
        {"build[0-9]", "build", false},
        // everything else matches itself; an unclosed "[" too, and "\" is no escape
        {"[abc", "[abc", true},
        {"[abc", "a", false},
        {"\\*", "\\anything", true},
        {"node_modules", "NODE_MODULES", true},
        {"node_modules", "node_modules2", false},
        {"Thumbs.db", "thumbs.db", true},
        // bytes that are not UTF-8 are characters of their own
        {"\xff*",
         "\xff"
         "abc",
         true},
        {"?", "\xff", true},
        {"\xfe", "\xff", false},
    };
    for (const WildcardCase& c : cases) {
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches)
            << "pattern '" << c.pattern << "' name '" << c.name << "'";
    }
}

// The first character does not count as an extension's point, so ".bashrc" gives an empty result
// while ".hidden.txt" gives ".txt". A trailing point is an extension of its own: "file." gives
// ".".
TEST(ExclusionRules, LastExtensionIsTheFinalPointAndWhatFollows) {
    const std::pair<const char*, const char*> cases[] = {
        {"report.log", ".log"}, {"a.tar.gz", ".gz"}, {".bashrc", ""},
        {"noext", ""},          {"file.", "."},      {".hidden.txt", ".txt"},
    };
    for (const auto& [name, extension] : cases) {
        EXPECT_EQ(last_extension(name), extension) << name;
    }
}

TEST(ExclusionRules, ExtensionRuleAndWildcardTestDiffer) {
    // The built-in patterns are in force as well, which is why "node_modules" and "Thumbs.DB" are
    // excluded below although neither is passed here.
    const ExclusionRules rules =
        ExclusionRules::with_builtins({"*.LOG", "*.tar.gz", "secret.txt", "*.bak*"});
    // Both answers are kept side by side for each name, so a row with two different values marks a
    // place where the two tests must not be merged.
    struct Case {
        const char* name;
        bool by_extension_or_name;
        bool by_wildcard;
    };
    const Case cases[] = {
        {"report.log", true, true},
        {"REPORT.Log", true, true},
        // the last extension of a.tar.gz is .gz: only the wildcard test catches it
        {"a.tar.gz", false, true},
        {"SECRET.TXT", true, true},
        {"secret.txt.old", false, false},
        {"node_modules", true, true},
        {"Thumbs.DB", true, true},
        // a name whose only point is its first character has no extension
        {".log", false, true},
        // "*.bak*" is no extension pattern in the file test: ".bak*" is never an extension
        {"x.bak1", false, true},
        {"notes.txt", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules.extension_or_name_excludes(c.name), c.by_extension_or_name) << c.name;
        EXPECT_EQ(rules.name_matches(c.name), c.by_wildcard) << c.name;
    }
}

TEST(ExclusionRules, BuiltinsComeFirstThenTheCallersPatterns) {
    const ExclusionRules rules = ExclusionRules::with_builtins({"*.iso", "*.tmp"});
    // The order is part of the contract and duplicates stay: "*.tmp" is both built in and passed
    // by the caller, so it appears first and again last, giving eleven entries.
    const std::vector<std::string> expected = {"*.tmp",       "*.temp", "*.log",        "*.cache",
                                               "__pycache__", ".git",   "node_modules", "Thumbs.db",
                                               ".DS_Store",   "*.iso",  "*.tmp"};
    EXPECT_EQ(rules.patterns(), expected);
    EXPECT_FALSE(ExclusionRules().name_matches("anything"));
}

// The limit is in units of 1024 * 1024 bytes and is itself still allowed: 500 gives 524,288,000
// bytes, which passes, and one byte more is excluded.
TEST(ExclusionRules, SizeLimitExcludesOnlyWhatIsOverIt) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t size;
        // No value means no limit, which differs from 0: a limit of 0 lets only an empty file
        // through. A limit of -1 excludes the 5-byte file, and the largest limit must not overflow
        // when turned into bytes.
        std::optional<std::int64_t> limit_mb;
        bool excluded;
    } cases[] = {
        {524'288'000, 500, false},   {524'288'001, 500, true}, {0, 0, false}, {1, 0, true},
        {kMax, std::nullopt, false}, {kMax, kMax, false},      {5, -1, true},
    };
    for (const auto& c : cases) {
        // The -999 only stands for "no limit" in the failure message; it is not passed to the
        // function.
        EXPECT_EQ(exceeds_size_limit(c.size, c.limit_mb), c.excluded)
            << c.size << " bytes, limit " << c.limit_mb.value_or(-999);
    }
}

TEST(ExclusionRules, CloudFolderNamesMatchTheWholeNameInAnyCase) {
    for (const char* name : {"Dropbox", "Google Drive", "GOOGLE DRIVE", "icloud drive", "sync.com",
                             "Box Sync", "MEGA", "pCloud", "OneDrive", "Tresorit"}) {
        EXPECT_TRUE(is_cloud_folder_name(name)) << name;
    }
    // Near misses: a word before or after the service's name, or a part of it such as "drive", is
    // not enough.
    for (const char* name : {"My Dropbox", "OneDrive - Work", "Dropbox2", "drive", ""}) {
        EXPECT_FALSE(is_cloud_folder_name(name)) << name;
    }
}

}  // namespace
}  // namespace kestrova
