#pragma once

// The application settings: the per-user key/value store (organisation and
// application "Kestrova", Qt's native format) that holds the whole
// configuration. This file is the one place that names a key; everything
// else goes through the typed accessors of AppSettings.
//
// On POSIX the store is a text file, so every value reads back as text:
// booleans accept "true"/"false" (and "1"/"0"), integers any decimal number.
// A missing value, or one that does not convert, yields the key's default.

#include <QSettings>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>

namespace kestrova {

namespace settings_keys {

struct BoolKey {
    std::string_view name;
    bool fallback;
};
struct IntKey {
    std::string_view name;
    int fallback;
};
struct StringKey {
    std::string_view name;
    std::string_view fallback;
};
// A list of texts, each kept exactly as given (commas, blanks and all);
// missing: empty.
struct ListKey {
    std::string_view name;
};

inline constexpr BoolKey setup_complete{"setup_complete", false};
inline constexpr StringKey source_directory{"source_directory", ""};
inline constexpr StringKey backup_directory{"backup_directory", ""};
// The folders to back up as earlier builds stored them: one text split at
// every comma. Read only while `source_folders` is missing; writing the
// folders removes it.
inline constexpr StringKey included_folders{"included_folders", ""};
// The folders to back up, one entry each.
inline constexpr ListKey source_folders{"source_folders"};
// Folders below a source folder that the user left out of it.
inline constexpr ListKey excluded_folders{"excluded_folders"};
inline constexpr StringKey excluded_file_types{"excluded_file_types", ""};
inline constexpr BoolKey exclude_large_files{"exclude_large_files", false};
inline constexpr IntKey max_file_size_mb{"max_file_size_mb", 500};
inline constexpr BoolKey scheduled_backup_enabled{"scheduled_backup_enabled", true};
inline constexpr IntKey schedule_hour{"schedule_hour", 2};
inline constexpr IntKey schedule_minute{"schedule_minute", 0};
inline constexpr StringKey last_backup_date{"last_backup_date", ""};
// The identity of the catalogue in the backup directory (BackupDatabase::
// catalogue_id): a run refuses a directory that no longer holds it.
inline constexpr StringKey backup_catalogue_id{"backup_catalogue_id", ""};
inline constexpr BoolKey show_tray_notification{"show_tray_notification", true};
inline constexpr BoolKey auto_start{"auto_start", true};
inline constexpr BoolKey backup_on_shutdown{"backup_on_shutdown", false};
inline constexpr BoolKey start_minimized{"start_minimized", false};
inline constexpr BoolKey catch_up_missed_backup{"catch_up_missed_backup", false};

// The widths of the eight columns of the backup history table, stored as
// "history_column_{n}_width".
inline constexpr int kHistoryColumnCount = 8;
inline constexpr std::array<IntKey, kHistoryColumnCount> history_column_width{{
    {"history_column_0_width", 150},
    {"history_column_1_width", 300},
    {"history_column_2_width", 70},
    {"history_column_3_width", 80},
    {"history_column_4_width", 70},
    {"history_column_5_width", 70},
    {"history_column_6_width", 90},
    {"history_column_7_width", 90},
}};

}  // namespace settings_keys

// True when a stored folder entry is a full path of this system: "/..."
// here, a drive or server path on Windows.
bool is_full_folder_path(const QString& entry);

// One handle on the store. Every handle in the process sees the same values:
// a value written through one is returned by the next read through any other.
// A handle belongs to the thread that made it.
class AppSettings {
public:
    AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // Generic typed access through the key table.
    bool value(const settings_keys::BoolKey& key) const;
    int value(const settings_keys::IntKey& key) const;
    QString value(const settings_keys::StringKey& key) const;
    void set_value(const settings_keys::BoolKey& key, bool value);
    void set_value(const settings_keys::IntKey& key, int value);
    void set_value(const settings_keys::StringKey& key, const QString& value);
    QStringList value(const settings_keys::ListKey& key) const;
    void set_value(const settings_keys::ListKey& key, const QStringList& value);

    bool setup_complete() const { return value(settings_keys::setup_complete); }
    void set_setup_complete(bool on) { set_value(settings_keys::setup_complete, on); }

    QString source_directory() const { return value(settings_keys::source_directory); }
    void set_source_directory(const QString& path) {
        set_value(settings_keys::source_directory, path);
    }

    QString backup_directory() const { return value(settings_keys::backup_directory); }
    void set_backup_directory(const QString& path) {
        set_value(settings_keys::backup_directory, path);
    }

    // The folders to back up, order kept: the `source_folders` entries, or
    // while that key is missing the older text, split at every ",", each
    // piece trimmed, empty pieces dropped. Every entry is returned as
    // stored; one that is not a full path names no folder
    // (`is_full_folder_path`).
    QStringList included_folders() const;
    // Stores the folders one entry each, so a name holding a comma stays
    // whole, and removes the older text.
    void set_included_folders(const QStringList& folders);

    // The folders left out of the source folders above them, as stored.
    QStringList excluded_folders() const { return value(settings_keys::excluded_folders); }
    void set_excluded_folders(const QStringList& folders) {
        set_value(settings_keys::excluded_folders, folders);
    }

    // The entries of both folder lists that are not full paths, in order:
    // they are refused, never resolved against the working folder.
    QStringList refused_folder_entries() const;

    // The exclusion patterns: the stored text split at every line feed, each
    // line trimmed, empty lines dropped, order kept.
    QStringList excluded_file_types() const;
    // The stored text as typed (one pattern per line).
    QString excluded_file_types_text() const { return value(settings_keys::excluded_file_types); }
    void set_excluded_file_types_text(const QString& text) {
        set_value(settings_keys::excluded_file_types, text);
    }

    bool exclude_large_files() const { return value(settings_keys::exclude_large_files); }
    void set_exclude_large_files(bool on) { set_value(settings_keys::exclude_large_files, on); }
    int max_file_size_mb() const { return value(settings_keys::max_file_size_mb); }
    void set_max_file_size_mb(int megabytes) {
        set_value(settings_keys::max_file_size_mb, megabytes);
    }
    // The size limit in megabytes that applies to a backup: nothing unless
    // `exclude_large_files` is set.
    std::optional<int> effective_max_file_size_mb() const;

    bool scheduled_backup_enabled() const { return value(settings_keys::scheduled_backup_enabled); }
    void set_scheduled_backup_enabled(bool on) {
        set_value(settings_keys::scheduled_backup_enabled, on);
    }
    int schedule_hour() const { return value(settings_keys::schedule_hour); }
    int schedule_minute() const { return value(settings_keys::schedule_minute); }
    // Hour and minute come from one time picker and are written together.
    void set_schedule_time(int hour, int minute);

    QString last_backup_date() const { return value(settings_keys::last_backup_date); }
    void set_last_backup_date(const QString& date) {
        set_value(settings_keys::last_backup_date, date);
    }

    // Empty: not known yet (a new backup set, or settings of an earlier
    // build).
    QString backup_catalogue_id() const { return value(settings_keys::backup_catalogue_id); }
    void set_backup_catalogue_id(const QString& id) {
        set_value(settings_keys::backup_catalogue_id, id);
    }

    bool show_tray_notification() const { return value(settings_keys::show_tray_notification); }
    void set_show_tray_notification(bool on) {
        set_value(settings_keys::show_tray_notification, on);
    }
    bool auto_start() const { return value(settings_keys::auto_start); }
    void set_auto_start(bool on) { set_value(settings_keys::auto_start, on); }
    bool backup_on_shutdown() const { return value(settings_keys::backup_on_shutdown); }
    void set_backup_on_shutdown(bool on) { set_value(settings_keys::backup_on_shutdown, on); }
    bool start_minimized() const { return value(settings_keys::start_minimized); }
    void set_start_minimized(bool on) { set_value(settings_keys::start_minimized, on); }
    // Whether a daily backup whose time passed while the program was not
    // running (or the computer slept) runs at the next scheduler check.
    bool catch_up_missed_backup() const { return value(settings_keys::catch_up_missed_backup); }
    void set_catch_up_missed_backup(bool on) {
        set_value(settings_keys::catch_up_missed_backup, on);
    }

    // Column n (0 to 7) of the backup history table; a column outside that
    // range reads 0 and is never written.
    int history_column_width(int column) const;
    std::array<int, settings_keys::kHistoryColumnCount> history_column_widths() const;
    // Stores all eight widths together.
    void set_history_column_widths(
        const std::array<int, settings_keys::kHistoryColumnCount>& widths);

    // Writes pending changes to the store now (they are written at the latest
    // when the last handle goes away).
    void sync();

private:
    mutable QSettings store_;
};

}  // namespace kestrova
