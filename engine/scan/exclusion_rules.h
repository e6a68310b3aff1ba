#pragma once

// The name rules of the source scan: shell-style wildcard patterns that
// ignore letter case (as the Windows file system does), the last-extension
// rule of the file test, the size limit and the cloud-folder names.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

// Always left out, in this order, ahead of the user's own patterns.
inline constexpr std::array<std::string_view, 9> kBuiltinExcludePatterns = {
    "*.tmp", "*.temp",       "*.log",     "*.cache",  "__pycache__",
    ".git",  "node_modules", "Thumbs.db", ".DS_Store"};

// One compiled shell-style pattern: "*" any run (a leading point included),
// "?" one character, "[...]" one of a set with ranges, "[!...]" one outside
// it; everything else matches itself, ignoring case; the pattern covers the
// whole name. An unclosed "[" matches itself. Names are bytes: valid UTF-8
// sequences count as one character, any other byte as one character of its
// own.
class WildcardPattern {
public:
    explicit WildcardPattern(std::string_view pattern);

    bool matches(std::string_view name) const;
    // The same for a name already decoded and case-folded with fold_name().
    bool matches_folded(std::u32string_view folded_name) const;
    // The same for a name of plain ASCII bytes (see is_ascii()), which needs
    // no decoding: each byte is one character.
    bool matches_ascii(std::string_view ascii_name) const;

    // Decodes `name` into characters and folds their case.
    static std::u32string fold_name(std::string_view name);

private:
    enum class TokenKind { literal, any_one, any_run, set };
    struct Token {
        TokenKind kind = TokenKind::literal;
        char32_t character = 0;                             // literal
        bool negated = false;                               // set
        std::vector<std::pair<char32_t, char32_t>> ranges;  // set, inclusive
    };
    // Most patterns are a fixed name ("node_modules") or a star and a fixed
    // ending ("*.log"); with ASCII literals those compare as bytes.
    enum class Shape { fixed_name, fixed_ending, general };

    static bool token_matches(const Token& token, char32_t character);
    template <typename CharacterAt>
    bool match_tokens(std::size_t length, CharacterAt character_at) const;

    std::vector<Token> tokens_;
    Shape shape_ = Shape::general;
    std::string fixed_text_;  // fixed_name, fixed_ending: the folded ASCII literals
};

// True when every byte of `text` is below 0x80.
bool is_ascii(std::string_view text);

// Convenience for single checks.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The last extension of a file name: its final point and what follows. A
// name whose only point is its first character (".bashrc") has none.
std::string_view last_extension(std::string_view name);

// True when two texts are equal ignoring case (same folding as the patterns).
bool equal_ignoring_case(std::string_view a, std::string_view b);

// True when a "*.ext" pattern of `patterns` has ".ext" equal to `extension`
// (when there is one), or another pattern equals the whole `file_name`, both
// ignoring case. Callers pass the extension as their rule defines it.
bool extension_or_name_in(const std::vector<std::string>& patterns, std::string_view file_name,
                          std::string_view extension);

// True when a file of `size` bytes is over a limit of `limit_mb` MB
// (1 MB = 1,048,576 bytes). A file of exactly the limit is not.
bool exceeds_size_limit(std::int64_t size, std::optional<std::int64_t> limit_mb);

// True when the folder's own name, lower-cased, is a known cloud-storage
// folder ("dropbox", "google drive", ...).
bool is_cloud_folder_name(std::string_view name);

// The ordered pattern list with its compiled form.
class ExclusionRules {
public:
    // The built-in patterns followed by `extra_patterns`.
    static ExclusionRules with_builtins(const std::vector<std::string>& extra_patterns);

    ExclusionRules() = default;
    explicit ExclusionRules(std::vector<std::string> patterns);

    const std::vector<std::string>& patterns() const { return patterns_; }

    // The wildcard test: the name matches at least one pattern.
    bool name_matches(std::string_view name) const;

    // Step 2 of the file test: a "*.ext" pattern excludes the file when
    // ".ext" equals its last extension; any other pattern when it equals the
    // whole name (both ignoring case).
    bool extension_or_name_excludes(std::string_view file_name) const;

private:
    std::vector<std::string> patterns_;
    std::vector<WildcardPattern> compiled_;
};

}  // namespace kestrova
