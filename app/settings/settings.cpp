#include "app/settings/settings.h"

#include <QVariant>
#include <filesystem>

namespace kestrova {
namespace {

QString key_name(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// A value the store gives back as text (POSIX) or typed (registry).
std::optional<bool> to_bool(const QVariant& stored) {
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool();
    }
    const QString text = stored.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        return false;
    }
    return std::nullopt;
}

std::optional<int> to_int(const QVariant& stored) {
    if (stored.typeId() == QMetaType::Bool) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = stored.toString().trimmed().toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

// The ini store reads an unquoted text with commas as a list; such a value
// (for example edited by hand) still means the text it was written as.
QString to_text(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QStringList) {
        return stored.toStringList().join(QLatin1Char(','));
    }
    return stored.toString();
}

QStringList split_trimmed(const QString& text, QChar separator) {
    QStringList pieces;
    for (const QString& piece : text.split(separator)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) {
            pieces.append(trimmed);
        }
    }
    return pieces;
}

// A list the store gives back: a list, one text (the ini store writes a
// list of one entry as a plain text), or nothing (an empty list).
QStringList to_list(const QVariant& stored) {
    QStringList entries;
    if (stored.typeId() == QMetaType::QStringList) {
        entries = stored.toStringList();
    } else if (stored.isValid()) {
        entries.append(stored.toString());
    }
    entries.removeAll(QString());
    return entries;
}

}  // namespace

bool is_full_folder_path(const QString& entry) {
    return std::filesystem::path(entry.toStdU16String()).is_absolute();
}

AppSettings::AppSettings()
    : store_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrova"),
             QStringLiteral("Kestrova")) {}

bool AppSettings::value(const settings_keys::BoolKey& key) const {
    const QVariant stored = store_.value(key_name(key.name));
    if (!stored.isValid()) {
        return key.fallback;
    }
    return to_bool(stored).value_or(key.fallback);
}

int AppSettings::value(const settings_keys::IntKey& key) const {
    const QVariant stored = store_.value(key_name(key.name));
    if (!stored.isValid()) {
        return key.fallback;
    }
    return to_int(stored).value_or(key.fallback);
}

QString AppSettings::value(const settings_keys::StringKey& key) const {
    const QVariant stored = store_.value(key_name(key.name));
    if (!stored.isValid()) {
        return QString::fromUtf8(key.fallback.data(), static_cast<qsizetype>(key.fallback.size()));
    }
    return to_text(stored);
}

void AppSettings::set_value(const settings_keys::BoolKey& key, bool value) {
    store_.setValue(key_name(key.name), value);
}

void AppSettings::set_value(const settings_keys::IntKey& key, int value) {
    store_.setValue(key_name(key.name), value);
}

void AppSettings::set_value(const settings_keys::StringKey& key, const QString& value) {
    store_.setValue(key_name(key.name), value);
}

QStringList AppSettings::value(const settings_keys::ListKey& key) const {
    return to_list(store_.value(key_name(key.name)));
}

void AppSettings::set_value(const settings_keys::ListKey& key, const QStringList& value) {
    store_.setValue(key_name(key.name), value);
}

QStringList AppSettings::included_folders() const {
    if (store_.contains(key_name(settings_keys::source_folders.name))) {
        return value(settings_keys::source_folders);
    }
    return split_trimmed(value(settings_keys::included_folders), QLatin1Char(','));
}

void AppSettings::set_included_folders(const QStringList& folders) {
    set_value(settings_keys::source_folders, folders);
    // An older build reading the text would split a name at its comma.
    store_.remove(key_name(settings_keys::included_folders.name));
}

QStringList AppSettings::refused_folder_entries() const {
    QStringList refused;
    for (const QStringList& entries : {included_folders(), excluded_folders()}) {
        for (const QString& entry : entries) {
            if (!is_full_folder_path(entry)) {
                refused.append(entry);
            }
        }
    }
    return refused;
}

QStringList AppSettings::excluded_file_types() const {
    return split_trimmed(value(settings_keys::excluded_file_types), QLatin1Char('\n'));
}

std::optional<int> AppSettings::effective_max_file_size_mb() const {
    if (!exclude_large_files()) {
        return std::nullopt;
    }
    return max_file_size_mb();
}

void AppSettings::set_schedule_time(int hour, int minute) {
    set_value(settings_keys::schedule_hour, hour);
    set_value(settings_keys::schedule_minute, minute);
}

int AppSettings::history_column_width(int column) const {
    if (column < 0 || column >= settings_keys::kHistoryColumnCount) {
        return 0;
    }
    return value(settings_keys::history_column_width[static_cast<size_t>(column)]);
}

std::array<int, settings_keys::kHistoryColumnCount> AppSettings::history_column_widths() const {
    std::array<int, settings_keys::kHistoryColumnCount> widths{};
    for (int column = 0; column < settings_keys::kHistoryColumnCount; ++column) {
        widths[static_cast<size_t>(column)] = history_column_width(column);
    }
    return widths;
}

void AppSettings::set_history_column_widths(
    const std::array<int, settings_keys::kHistoryColumnCount>& widths) {
    for (size_t column = 0; column < widths.size(); ++column) {
        set_value(settings_keys::history_column_width[column], widths[column]);
    }
}

void AppSettings::sync() {
    store_.sync();
}

}  // namespace kestrova
