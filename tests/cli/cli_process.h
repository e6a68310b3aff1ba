#pragma once

// Runs the real kestrova-cli in a child process, as a user or a script
// would, and reads what it printed: what the tests of the tool share.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_environment.h"

extern char** environ;

namespace kestrova::cli {

namespace fs = std::filesystem;

struct CliResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// The real executable and `arguments`, as argv wants them (pointing into
// `words`, which receives them).
inline std::vector<char*> tool_argv(std::vector<std::string>& words,
                                    const std::vector<std::string>& arguments) {
    words.push_back(KESTROVA_CLI_PATH);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Waits for the child; its exit status, or 128 + the signal that ended it.
inline int exit_status_of(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the real executable with `arguments` passed as raw bytes, its output
// caught in files; `launcher` (such as a program that changes the user)
// starts it when given.
inline CliResult run_cli(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& launcher = {}) {
    const fs::path scratch = test::make_scratch_dir("cli-output");
    const fs::path out_file = scratch / "out";
    const fs::path err_file = scratch / "err";
    std::vector<std::string> words = launcher;
    std::vector<char*> argv = tool_argv(words, arguments);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t child = 0;
    CliResult result;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << "cannot start " << words.front();
    if (spawned != 0) {
        return result;
    }
    result.exit_code = exit_status_of(child);
    result.out = test::read_file(out_file);
    result.err = test::read_file(err_file);
    return result;
}

inline std::string md5_hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0f];
    }
    return text;
}

inline std::vector<std::vector<std::string>> table_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) {
            fields.push_back(cell);
        }
        rows.push_back(fields);
    }
    return rows;
}

inline void set_mtime(const fs::path& file, std::chrono::seconds ago) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - ago);
}

}  // namespace kestrova::cli
