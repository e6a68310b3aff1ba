#pragma once

// What the tests of the verify, rebuild and folder-restore forms look at in
// a backup root and a catalogue: the stored copies, every file's bytes
// below a folder, and the catalogue changed with SQL.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/services/user_dialogs.h"
#include "platform/path_text.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/support/test_environment.h"

namespace kestrova::test {

// Every file below `folder` by its relative path, with its bytes.
inline std::map<std::string, std::string> files_below(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[platform::path_to_utf8(entry.path().lexically_relative(folder))] =
                read_file(entry.path());
        }
    }
    return files;
}

// The stored copy named `name` in the dated folder `day` of `backup_root`.
inline std::filesystem::path stored_copy(const std::filesystem::path& backup_root,
                                         const std::string& day, const std::string& name) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(backup_root / day)) {
        if (entry.is_regular_file() && entry.path().filename() == name) {
            return entry.path();
        }
    }
    ADD_FAILURE() << "no copy of " << name << " in " << day;
    return {};
}

inline void run_sql(const std::filesystem::path& catalogue, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(platform::path_to_utf8(catalogue).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(result, SQLITE_OK) << message;
}

// The message boxes asked for so far: kind and title.
inline std::vector<std::pair<MessageKind, QString>> boxes_of(const ScriptedDialogs& dialogs) {
    std::vector<std::pair<MessageKind, QString>> result;
    for (const DialogRequest& request : dialogs.requests()) {
        if (request.type == DialogRequestType::message) {
            result.emplace_back(request.message.kind, request.message.title);
        }
    }
    return result;
}

// The last message box asked for with `title`; fails the test when none was.
inline MessageRequest box_titled(const ScriptedDialogs& dialogs, const QString& title) {
    for (auto request = dialogs.requests().rbegin(); request != dialogs.requests().rend();
         ++request) {
        if (request->type == DialogRequestType::message && request->message.title == title) {
            return request->message;
        }
    }
    ADD_FAILURE() << "no box titled " << title.toStdString();
    return {};
}

}  // namespace kestrova::test
