#include "tabs/history_rows.h"

#include <QCoreApplication>
#include <QDateTime>

#include "engine/catalogue/format_bytes.h"

namespace kestrova::history {
namespace {

// The context of this file's texts in the translations.
struct HistoryRowTexts {
    Q_DECLARE_TR_FUNCTIONS(HistoryRowTexts)
};

}  // namespace

QStringList column_headers() {
    return {HistoryRowTexts::tr("Date & Time"), HistoryRowTexts::tr("Source Path"),
            HistoryRowTexts::tr("Added"),       HistoryRowTexts::tr("Modified"),
            HistoryRowTexts::tr("Deleted"),     HistoryRowTexts::tr("Failed"),
            HistoryRowTexts::tr("Size"),        HistoryRowTexts::tr("Status")};
}

namespace {

bool has_time(const QString& created_at) {
    return created_at.contains(QLatin1Char('T')) || created_at.contains(QLatin1Char(' '));
}

}  // namespace

std::optional<QDateTime> created_at_time(const QString& created_at) {
    if (!has_time(created_at)) {
        return std::nullopt;
    }
    QString iso = created_at;
    iso.replace(QLatin1Char(' '), QLatin1Char('T'));
    // The catalogue's stamps are UTC without a zone of their own: read as
    // UTC; a stamp that names its zone keeps it.
    QDateTime stamp = QDateTime::fromString(iso + QLatin1Char('Z'), Qt::ISODateWithMs);
    if (!stamp.isValid()) {
        stamp = QDateTime::fromString(iso, Qt::ISODateWithMs);
    }
    if (!stamp.isValid()) {
        return std::nullopt;
    }
    return stamp;
}

QString format_created_at(const QString& created_at) {
    if (!has_time(created_at)) {
        return created_at + HistoryRowTexts::tr(" (time unknown)");
    }
    const std::optional<QDateTime> stamp = created_at_time(created_at);
    if (!stamp) {
        return created_at;
    }
    // Shown in local time. With "AP" in the format, "hh" is the 12-hour
    // clock; AM and PM are English whatever the locale.
    return stamp->toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss AP"));
}

std::array<QString, kColumnCount> cell_texts(const BackupSession& session) {
    return {format_created_at(QString::fromStdString(session.created_at)),
            QString::fromStdString(session.source_directory),
            QString::number(session.files_added),
            QString::number(session.files_modified),
            QString::number(session.files_deleted),
            QString::number(session.files_failed),
            QString::fromStdString(format_bytes(static_cast<double>(session.total_size_bytes))),
            QString::fromStdString(session.status).toUpper()};
}

QString with_thousands_separators(long long value) {
    // Negating as unsigned also works for the smallest long long, whose magnitude has no positive
    // long long.
    const auto magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
    QString digits = QString::number(magnitude);
    // Working from the right keeps the positions still to come valid: "1234567" becomes
    // "1234,567", then "1,234,567". Stopping at 0 keeps "123" free of a leading comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, QLatin1Char(','));
    }
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

}  // namespace kestrova::history
