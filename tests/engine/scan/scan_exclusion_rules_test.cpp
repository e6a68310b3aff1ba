/*
 * Puts the rules that decide what a scan leaves out through tables of inputs and expected answers.
 * The lowest layer is the wildcard matcher, with its two ways of reading a name; on it rest the
 * rule set of built-in and caller patterns, and beside it stand the extension, size and cloud
 * folder helpers. The rows are checked with EXPECT and print their own input, so one failing row
 * does not hide the rows after it. The tests share no state and touch no files, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/scan/exclusion_rules.h"

namespace kestrova {
namespace {

// One row of the wildcard table: the pattern, the name it is tried on, and whether the pattern
// must cover the whole name.
struct WildcardCase {
    const char* pattern;
    std::string name;
    bool matches;
};

TEST(WildcardPattern, MatchesShellStyleIgnoringCase) {
    // Two rows need a second look. "[!a-c]1" fails on "1" because the set has to use up a
    // character: it takes the "1" and nothing is left for the literal. The name "\xff" "abc" is
    // written as two literals because a hex escape swallows every hex digit after it, and a, b and
    // c are hex digits.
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
        // only ASCII letters fold; a fixed ending is a whole character
        {"*.TMP", "\xc3\xa9.tmp", true},
        {"\xc3\x89", "\xc3\xa9", false},
        {"*\xa9", "x\xc3\xa9", false},
        {"*\xa9", "x\xa9", true},
    };
    for (const WildcardCase& c : cases) {
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches)
            << "pattern '" << c.pattern << "' name '" << c.name << "'";
    }
}

// Plain ASCII names are matched without decoding them; that must give what
// the decoded, folded name gives, for every kind of pattern.
TEST(WildcardPattern, AsciiNamesMatchLikeTheirDecodedForm) {
    // The patterns mix plain names, the empty pattern, fixed endings, several stars, sets and an
    // unclosed "[". The last three hold bytes above 0x7F, which no ASCII name contains, so both
    // ways must refuse them for each name below.
    const char* patterns[] = {"*.tmp",    "*.TMP", "node_modules", "Thumbs.db", "",         "*",
                              "**",       "a*b?c", "[a-c]*.LOG",   "*x*",       "?",        "[!a]",
                              "*.tar.gz", "[abc",  "\xc3\xa9*",    "*\xff",     "*\xc3\xa9"};
    // These names must stay pure ASCII, since matches_ascii is asked about them directly. Upper
    // and lower case are mixed so that both ways have letters to fold.
    const char* names[] = {"",
                           "a",
                           "file.tmp",
                           "FILE.TMP",
                           "tmp",
                           ".tmp",
                           "x.tmp.bak",
                           "node_modules",
                           "NODE_Modules",
                           "thumbs.DB",
                           "abxc",
                           "aXXbYc",
                           "ab.log",
                           "B.Log",
                           "x.TAR.GZ",
                           "[abc",
                           "[ABC",
                           "b",
                           "xx",
                           "a b c"};
    for (const char* pattern_text : patterns) {
        const WildcardPattern pattern(pattern_text);
        for (const char* name : names) {
            // Only agreement is asked for here; which answer is the right one is settled by the
            // table in the test above. The second way needs its name folded first, so fold_name
            // has to come before matches_folded.
            EXPECT_EQ(pattern.matches_ascii(name),
                      pattern.matches_folded(WildcardPattern::fold_name(name)))
                << "pattern '" << pattern_text << "' name '" << name << "'";
        }
    }
}

// "[" and "{" differ by 0x20, just as "A" and "a" do, and so do "@" and "`". They lie right beside
// the letter ranges, so a fold that flips that bit without checking the range would call them
// equal.
TEST(ExclusionRules, EqualIgnoringCaseFoldsAsciiLettersOnly) {
    const struct {
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"Report.LOG", "report.log", true},
        {"a", "ab", false},
        {"\xc3\xa9", "\xc3\x89", false},
        {"A\xff", "a\xff", true},
        {"\xff", "\xfe", false},
        {"[", "{", false},
        {"@", "`", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        // Both orders are tried because the comparison must be symmetric: "a" against "ab" and
        // "ab" against "a" both have to give false.
        EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(equal_ignoring_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

// The point is part of the extension, so "file." gives "." and not an empty text. A point in first
// place starts a hidden name instead: ".bashrc" has no extension, while ".hidden.txt" still has
// ".txt".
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
    const ExclusionRules rules =
        ExclusionRules::with_builtins({"*.LOG", "*.tar.gz", "secret.txt", "*.bak*"});
    // The two expected answers stand side by side because the tests may differ. In the three rows
    // where they do, the wildcard test is the one that excludes.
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
        // The file test compares the last extension or the whole name, so "secret.txt" excludes
        // "SECRET.TXT" but not "secret.txt.old". The wildcard test below it tries the name against
        // the full patterns.
        EXPECT_EQ(rules.extension_or_name_excludes(c.name), c.by_extension_or_name) << c.name;
        EXPECT_EQ(rules.name_matches(c.name), c.by_wildcard) << c.name;
    }
}

TEST(ExclusionRules, BuiltinsComeFirstThenTheCallersPatterns) {
    const ExclusionRules rules = ExclusionRules::with_builtins({"*.iso", "*.tmp"});
    // The second "*.tmp" is the caller's own: a pattern that repeats a built-in one is kept in its
    // place, not merged away.
    const std::vector<std::string> expected = {"*.tmp",       "*.temp", "*.log",        "*.cache",
                                               "__pycache__", ".git",   "node_modules", "Thumbs.db",
                                               ".DS_Store",   "*.iso",  "*.tmp"};
    EXPECT_EQ(rules.patterns(), expected);
    // Rules built without any pattern can be asked at once and exclude nothing here.
    EXPECT_FALSE(ExclusionRules().name_matches("anything"));
}

TEST(ExclusionRules, SizeLimitExcludesOnlyWhatIsOverIt) {
    // As a limit in megabytes this value cannot be turned into bytes without overflowing 64 bits.
    // The row with kMax on both sides expects such a limit to exclude nothing.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t size;
        // No value means no limit. Zero is a real limit: it keeps an empty file and excludes one
        // of a single byte. With -1 a file of 5 bytes is excluded.
        std::optional<std::int64_t> limit_mb;
        bool excluded;
    } cases[] = {
        {524'288'000, 500, false},   {524'288'001, 500, true}, {0, 0, false}, {1, 0, true},
        {kMax, std::nullopt, false}, {kMax, kMax, false},      {5, -1, true},
    };
    for (const auto& c : cases) {
        // One megabyte is 1,048,576 bytes here, so 500 of them make 524,288,000: that size is kept
        // and one byte more is excluded. The -999 only stands for a missing limit in the failure
        // text.
        EXPECT_EQ(exceeds_size_limit(c.size, c.limit_mb), c.excluded)
            << c.size << " bytes, limit " << c.limit_mb.value_or(-999);
    }
}

TEST(ExclusionRules, CloudFolderNamesMatchTheWholeNameInAnyCase) {
    for (const char* name : {"Dropbox", "Google Drive", "GOOGLE DRIVE", "icloud drive", "sync.com",
                             "Box Sync", "MEGA", "pCloud", "OneDrive", "Tresorit"}) {
        EXPECT_TRUE(is_cloud_folder_name(name)) << name;
    }
    // Near misses: a known name with words before or after it, a part of one ("drive"), and the
    // empty name. Matching by substring would wrongly drop a user's own folder such as "My
    // Dropbox".
    for (const char* name : {"My Dropbox", "OneDrive - Work", "Dropbox2", "drive", ""}) {
        EXPECT_FALSE(is_cloud_folder_name(name)) << name;
    }
}

}  // namespace
}  // namespace kestrova
