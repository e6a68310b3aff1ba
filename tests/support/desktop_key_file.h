#pragma once

// Reading a desktop entry, or a key file of the same syntax (a Nemo
// action), the way its readers do: "[Group]" lines, "Key=Value" lines with
// the spaces around "=" dropped, comments and blank lines skipped, and the
// string escapes of a value ("\s", "\n", "\t", "\r", "\\") undone. Any
// other escape is a fault of the writer and fails the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/test_environment.h"

namespace kestrova::test {

// A value's string escapes undone.
inline std::string unescape_key_value(std::string_view raw) {
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            value += raw[i];
            continue;
        }
        if (i + 1 == raw.size()) {
            ADD_FAILURE() << "a value ends in a lone backslash: " << raw;
            break;
        }
        switch (raw[++i]) {
            case 's':
                value += ' ';
                break;
            case 'n':
                value += '\n';
                break;
            case 't':
                value += '\t';
                break;
            case 'r':
                value += '\r';
                break;
            case '\\':
                value += '\\';
                break;
            default:
                ADD_FAILURE() << "unknown escape \\" << raw[i] << " in " << raw;
                value += raw[i];
        }
    }
    return value;
}

class KeyFile {
public:
    explicit KeyFile(const std::filesystem::path& file) {
        const std::string text = read_file(file);
        std::string group;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            const std::string_view line(text.data() + start, end - start);
            start = end + 1;
            if (line.empty() || line.front() == '#') {
                continue;
            }
            if (line.front() == '[' && line.back() == ']') {
                group = std::string(line.substr(1, line.size() - 2));
                EXPECT_EQ(groups_.count(group), 0u) << "group [" << group << "] twice";
                groups_[group];
                continue;
            }
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos) {
                ADD_FAILURE() << "not a key: " << line;
                continue;
            }
            std::string_view key = line.substr(0, equals);
            while (!key.empty() && key.back() == ' ') {
                key.remove_suffix(1);
            }
            std::string_view raw = line.substr(equals + 1);
            while (!raw.empty() && raw.front() == ' ') {
                raw.remove_prefix(1);
            }
            EXPECT_FALSE(group.empty()) << "a key before the first group: " << line;
            EXPECT_EQ(groups_[group].count(std::string(key)), 0u) << "key " << key << " twice";
            groups_[group][std::string(key)] = unescape_key_value(raw);
        }
    }

    bool has_group(const std::string& group) const { return groups_.count(group) == 1; }

    // The value of `key` in `group`, or nothing.
    std::optional<std::string> value(const std::string& group, const std::string& key) const {
        const auto found = groups_.find(group);
        if (found == groups_.end()) {
            return std::nullopt;
        }
        const auto entry = found->second.find(key);
        if (entry == found->second.end()) {
            return std::nullopt;
        }
        return entry->second;
    }

    // The keys of `group` with their values.
    std::map<std::string, std::string> group(const std::string& name) const {
        const auto found = groups_.find(name);
        return found == groups_.end() ? std::map<std::string, std::string>{} : found->second;
    }

private:
    std::map<std::string, std::map<std::string, std::string>> groups_;
};

}  // namespace kestrova::test
