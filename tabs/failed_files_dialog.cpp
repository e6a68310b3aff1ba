#include "tabs/failed_files_dialog.h"

#include <QCoreApplication>

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct FailedFilesTexts {
    Q_DECLARE_TR_FUNCTIONS(FailedFilesTexts)
};

}  // namespace

QString failed_files_report(const std::vector<FailedFile>& failed_files) {
    QString report = FailedFilesTexts::tr("Failed Files Report\n") + QString(80, QLatin1Char('=')) +
                     QStringLiteral("\n\n");
    int number = 0;
    for (const FailedFile& file : failed_files) {
        report +=
            QStringLiteral("%1. %2\n").arg(++number).arg(QString::fromStdString(file.file_path));
        report += FailedFilesTexts::tr("   Error: ") + QString::fromStdString(file.error_message) +
                  QLatin1Char('\n');
        report += FailedFilesTexts::tr("   Time: ") + QString::fromStdString(file.created_at) +
                  QStringLiteral("\n\n");
    }
    return report;
}

QString failed_files_clipboard_text(const std::vector<FailedFile>& failed_files) {
    QString text = FailedFilesTexts::tr("Failed Files:\n\n");
    for (const FailedFile& file : failed_files) {
        text += QString::fromStdString(file.file_path) + QLatin1Char('\n');
    }
    return text;
}

FailedFilesDialog::FailedFilesDialog(const std::vector<FailedFile>& failed_files, QWidget* parent)
    : ReportDialog(FailedFilesTexts::tr("Failed Files (%1 files)").arg(failed_files.size()),
                   failed_files_report(failed_files), parent) {}

}  // namespace kestrova
