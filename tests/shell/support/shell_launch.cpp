#include "tests/shell/support/shell_launch.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <cctype>

namespace kestrova::test {
namespace {

// An upper bound for a program started here, never a measured time.
constexpr int kRunLimitMs = 60000;

struct ExecWord {
    std::string text;
    bool quoted = false;
};

// The Exec value split into arguments: separated by spaces, a quoted one in
// double quotes where '"', '`', '$' and '\' must be escaped by a backslash;
// outside quotes none of the reserved characters may appear.
std::vector<ExecWord> exec_words(std::string_view exec) {
    constexpr std::string_view kReserved = "\t\n\"'\\><~|&;$*?#()`";
    std::vector<ExecWord> words;
    std::size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ') {
            ++i;
            continue;
        }
        ExecWord word;
        if (exec[i] == '"') {
            word.quoted = true;
            bool closed = false;
            for (++i; i < exec.size();) {
                const char character = exec[i++];
                if (character == '"') {
                    closed = true;
                    break;
                }
                if (character == '\\') {
                    if (i == exec.size() ||
                        std::string_view("\"`$\\").find(exec[i]) == std::string_view::npos) {
                        ADD_FAILURE() << "a backslash that escapes nothing in " << exec;
                        continue;
                    }
                    word.text += exec[i++];
                    continue;
                }
                EXPECT_TRUE(character != '`' && character != '$')
                    << "unescaped " << character << " in quotes: " << exec;
                word.text += character;
            }
            EXPECT_TRUE(closed) << "an unclosed quote in " << exec;
            EXPECT_TRUE(i == exec.size() || exec[i] == ' ')
                << "a quoted argument must be a whole argument: " << exec;
        } else {
            while (i < exec.size() && exec[i] != ' ') {
                const char character = exec[i++];
                EXPECT_EQ(kReserved.find(character), std::string_view::npos)
                    << "reserved character " << character << " outside quotes: " << exec;
                word.text += character;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string file_url(const std::string& path) {
    std::string url = "file://";
    constexpr std::string_view kHex = "0123456789ABCDEF";
    for (const unsigned char character : path) {
        if (std::isalnum(character) || std::string_view("/-_.~").find(static_cast<char>(
                                           character)) != std::string_view::npos) {
            url += static_cast<char>(character);
        } else {
            url += '%';
            url += kHex[character >> 4];
            url += kHex[character & 0x0f];
        }
    }
    return url;
}

}  // namespace

std::vector<std::string> desktop_entry_command(const KeyFile& entry, const std::string& group,
                                               const std::optional<std::string>& file) {
    const auto exec = entry.value(group, "Exec");
    EXPECT_TRUE(exec.has_value()) << "no Exec in [" << group << "]";
    std::vector<std::string> command;
    int file_codes = 0;
    for (const ExecWord& word : exec_words(exec.value_or(""))) {
        if (!word.quoted && word.text.size() == 2 && word.text[0] == '%') {
            switch (word.text[1]) {
                case 'f':
                case 'F':
                    ++file_codes;
                    if (file) {
                        command.push_back(*file);
                    }
                    continue;
                case 'u':
                case 'U':
                    ++file_codes;
                    if (file) {
                        command.push_back(file_url(*file));
                    }
                    continue;
                case 'i':
                    if (const auto icon = entry.value(group, "Icon")) {
                        command.push_back("--icon");
                        command.push_back(*icon);
                    }
                    continue;
                case 'c':
                    command.push_back(entry.value(group, "Name").value_or(""));
                    continue;
                case 'k':
                    command.push_back("");
                    continue;
                case 'd':
                case 'D':
                case 'n':
                case 'N':
                case 'v':
                case 'm':
                    continue;
                default:
                    break;
            }
        }
        // Anywhere else a "%" may only stand for itself, as "%%".
        std::string argument;
        for (std::size_t i = 0; i < word.text.size(); ++i) {
            if (word.text[i] == '%') {
                EXPECT_TRUE(i + 1 < word.text.size() && word.text[i + 1] == '%')
                    << "a field code inside an argument: " << word.text;
                ++i;
            }
            argument += word.text[i];
        }
        command.push_back(argument);
    }
    EXPECT_LE(file_codes, 1) << "more than one of %f %F %u %U";
    return command;
}

std::vector<std::string> nemo_action_command(const KeyFile& action,
                                             const std::optional<std::string>& file) {
    const std::string group = "Nemo Action";
    std::string exec = action.value(group, "Exec").value_or("");
    const std::string quote = action.value(group, "Quote").value_or("");
    std::size_t from = 0;
    for (;;) {
        const std::size_t percent = exec.find('%', from);
        if (percent == std::string::npos) {
            break;
        }
        const std::string token = exec.substr(percent, 2);
        std::string insertion;
        if (token == "%%") {
            insertion = "%";
        } else if (token == "%F") {
            EXPECT_EQ(quote, "single") << "our actions quote paths in single quotes";
            EXPECT_TRUE(file.has_value()) << "%F without a selection";
            // Nemo's single quoting: a quote inside becomes '\''.
            insertion = "'";
            for (const char character : file.value_or("")) {
                insertion += character == '\'' ? std::string("'\\''") : std::string(1, character);
            }
            insertion += "'";
        } else if (token.size() == 2 &&
                   std::string_view("UPRfpDeXN").find(token[1]) != std::string_view::npos) {
            ADD_FAILURE() << "a token our actions do not use: " << token;
            break;
        } else {
            // Nemo stops at the first "%" that is no token.
            break;
        }
        exec.replace(percent, 2, insertion);
        from = percent + insertion.size();
    }
    return shell_words(exec);
}

std::vector<std::string> shell_words(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    std::size_t i = 0;
    const auto finish = [&] {
        if (in_word) {
            words.push_back(word);
            word.clear();
            in_word = false;
        }
    };
    while (i < line.size()) {
        const char character = line[i];
        if (character == ' ' || character == '\t' || character == '\n') {
            finish();
            ++i;
        } else if (character == '#' && !in_word) {
            while (i < line.size() && line[i] != '\n') {
                ++i;
            }
        } else if (character == '\'') {
            in_word = true;
            const std::size_t end = line.find('\'', i + 1);
            EXPECT_NE(end, std::string_view::npos) << "an unclosed single quote: " << line;
            word += line.substr(i + 1, end == std::string_view::npos ? end : end - i - 1);
            i = end == std::string_view::npos ? line.size() : end + 1;
        } else if (character == '"') {
            in_word = true;
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size() &&
                    std::string_view("$`\"\\\n").find(line[i + 1]) != std::string_view::npos) {
                    if (line[++i] != '\n') {
                        word += line[i];
                    }
                    continue;
                }
                EXPECT_TRUE(line[i] != '$' && line[i] != '`')
                    << "an expansion the shell would make: " << line;
                word += line[i];
            }
            EXPECT_LT(i, line.size()) << "an unclosed double quote: " << line;
            ++i;
        } else if (character == '\\') {
            in_word = true;
            if (i + 1 < line.size() && line[i + 1] != '\n') {
                word += line[i + 1];
            }
            i += 2;
        } else {
            EXPECT_EQ(std::string_view("$`|&;<>()*?~[").find(character), std::string_view::npos)
                << "a character the shell would treat specially: " << character << " in " << line;
            in_word = true;
            word += character;
            ++i;
        }
    }
    finish();
    return words;
}

std::optional<int> run_command(const std::vector<std::string>& command,
                               const std::filesystem::path& folder,
                               const QProcessEnvironment& environment) {
    if (command.empty()) {
        ADD_FAILURE() << "no command to run";
        return std::nullopt;
    }
    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i) {
        arguments << QString::fromStdString(command[i]);
    }
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.native()));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QString::fromStdString(command.front()), arguments);
    if (!process.waitForStarted(kRunLimitMs)) {
        ADD_FAILURE() << "cannot start " << command.front() << ": "
                      << process.errorString().toStdString();
        return std::nullopt;
    }
    if (!process.waitForFinished(kRunLimitMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(kRunLimitMs);
        return std::nullopt;
    }
    return process.exitCode();
}

}  // namespace kestrova::test
