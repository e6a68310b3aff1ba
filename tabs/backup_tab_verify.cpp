// The Backup tab's check of the stored copies: "Verify Backup" reads the
// copy of every current version on a worker and compares it with the
// catalogue (engine/run/backup_verify.h), with the tab's two bars for the
// copies and the bytes. It never changes the backup, and never runs
// together with a backup: the tab refuses either while the other runs, as
// the backup root's lock would. Also the tab's offer to rebuild a lost
// catalogue.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <limits>

#include "app/settings/path_text.h"
#include "engine/logging.h"
#include "engine/run/backup_verify.h"
#include "tabs/backup_tab.h"
#include "tabs/catalogue_rebuild_run.h"
#include "tabs/live_log.h"
#include "tabs/rebuild_offer.h"
#include "tabs/report_dialog.h"
#include "tabs/task_progress_text.h"
#include "tabs/task_worker.h"

namespace kestrova {
namespace {

// The live log shows the first problems as they are found; the list at the
// end holds them all.
constexpr std::uint64_t kLoggedFindings = 100;
constexpr int kBytesBarRange = 1000;

int bar_value(std::uint64_t count) {
    return static_cast<int>(std::min<std::uint64_t>(
        count, static_cast<std::uint64_t>(std::numeric_limits<int>::max())));
}

QString text_of(const std::string& text) {
    return QString::fromStdString(text);
}

// The problems in the order checked, then the notes.
QString verify_problems_report(const VerifyReport& report) {
    QString problems;
    QString notes;
    int number = 0;
    for (const VerifyFinding& finding : report.findings) {
        if (finding.kind == CopyFinding::no_digest) {
            notes += QStringLiteral("- ") + text_of(finding_text(finding)) + QLatin1Char('\n');
        } else {
            problems += QStringLiteral("%1. ").arg(++number) + text_of(finding_text(finding)) +
                        QLatin1Char('\n');
        }
    }
    QString text = BackupTab::tr("Backup Verification Report\n") + QString(80, QLatin1Char('=')) +
                   QStringLiteral("\n\n") + text_of(result_text(report)) + QLatin1Char('\n') +
                   text_of(summary_text(report)) + BackupTab::tr("\n\nProblems:\n") + problems;
    if (!notes.isEmpty()) {
        text += BackupTab::tr("\nNotes:\n") + notes;
    }
    return text;
}

// One problem a line.
QString verify_problems_clipboard_text(const VerifyReport& report) {
    QString text;
    for (const VerifyFinding& finding : report.findings) {
        if (finding.kind != CopyFinding::no_digest) {
            text += text_of(finding_text(finding)) + QLatin1Char('\n');
        }
    }
    return text;
}

}  // namespace

bool BackupTab::is_verify_running() const {
    return verify_worker_ != nullptr;
}

void BackupTab::set_verifying_look(bool verifying) {
    verify_button_->setText(verifying ? tr("Cancel Verify") : tr("Verify Backup"));
    verify_button_->setToolTip(
        verifying ? tr("Stop the check; nothing in the backup changes either way")
                  : tr("Read every stored copy of the current versions and compare "
                       "it with the catalogue. The backup is not changed."));
    verify_button_->setEnabled(!is_backup_running());
}

void BackupTab::verify_backup() {
    if (is_verify_running()) {
        return;
    }
    if (is_backup_running()) {
        services_.dialogs->warning(this, tr("Backup Running"),
                                   tr("A backup is in progress. Verify the backup "
                                      "when it has finished."));
        return;
    }
    const QString backup = settings_.backup_directory();
    if (backup.isEmpty()) {
        services_.dialogs->critical(this, tr("Configuration Error"),
                                    tr("Backup directory not configured."));
        return;
    }

    add_log_line(QString());
    add_log_line(tr("[%1] Verifying the stored copies in %2...").arg(time_text(), backup));
    overall_label_->setText(tr("Verifying: ") + backup);
    overall_label_->show();
    overall_progress_->setRange(0, 1);
    overall_progress_->setValue(0);
    overall_progress_->setFormat(tr("Copy %v of %m"));
    overall_progress_->show();
    file_progress_label_->setText(tr("Reading the catalogue..."));
    file_progress_label_->show();
    file_progress_->setRange(0, kBytesBarRange);
    file_progress_->setValue(0);
    file_progress_->setFormat(tr("%p% read"));
    file_progress_->show();
    current_file_label_->hide();

    verify_report_ = std::make_shared<VerifyReport>();
    auto* worker =
        new TaskWorker([report = verify_report_, root = qstring_to_path(backup)](TaskWorker& task) {
            std::uint64_t said = 0;
            VerifyOptions options;
            options.cancel = task.cancel_flag();
            options.progress = task.progress_callback();
            options.on_finding = [&task, &said](const VerifyFinding& finding) {
                if (said < kLoggedFindings) {
                    task.say(text_of(finding_text(finding)));
                } else if (said == kLoggedFindings) {
                    task.say(
                        tr("More findings follow; the list at the end holds them "
                           "all."));
                }
                ++said;
            };
            *report = kestrova::verify_backup(root, options);
        });
    connect(worker, &TaskWorker::progress_changed, this, &BackupTab::on_verify_progress);
    connect(worker, &TaskWorker::line_said, this, [this](const QString& line) {
        add_log_line(QStringLiteral("[%1] ").arg(time_text()) + line);
    });
    connect(worker, &TaskWorker::ended, this, &BackupTab::on_verify_ended, Qt::QueuedConnection);
    verify_worker_ = worker;
    verify_clock_.start();
    set_verifying_look(true);
    worker->start();
}

void BackupTab::cancel_verify() {
    if (!is_verify_running() || verify_worker_->cancel_requested()) {
        return;
    }
    verify_worker_->cancel();
    verify_button_->setText(tr("Cancelling..."));
    verify_button_->setEnabled(false);
    file_progress_label_->setText(tr("Cancelling..."));
}

void BackupTab::on_verify_progress(const TaskProgress& progress) {
    overall_progress_->setMaximum(std::max(1, bar_value(progress.files_total)));
    overall_progress_->setValue(bar_value(progress.files_done));
    file_progress_->setValue(bytes_per_mille(progress));
    if (is_verify_running() && !verify_worker_->cancel_requested()) {
        file_progress_label_->setText(task_progress_text(
            progress, tr("read"), static_cast<double>(verify_clock_.elapsed()) / 1000.0));
    }
}

void BackupTab::on_verify_ended() {
    TaskWorker* worker = verify_worker_;
    if (worker == nullptr) {
        return;
    }
    worker->wait();
    const QString failure = worker->failure();
    verify_worker_ = nullptr;
    worker->deleteLater();
    const std::shared_ptr<VerifyReport> report = std::exchange(verify_report_, nullptr);

    for (QWidget* widget : std::initializer_list<QWidget*>{overall_label_, overall_progress_,
                                                           file_progress_label_, file_progress_}) {
        widget->hide();
    }
    // The bars are the backup's again.
    overall_progress_->setFormat(tr("Folder %v of %m"));
    file_progress_->setRange(0, 100);
    file_progress_->setFormat(tr("%p% - %v/%m files"));
    set_verifying_look(false);

    if (!failure.isEmpty()) {
        logging::get(logging::kGuiLogger)
            ->error("Verifying the backup failed: {}", failure.toStdString());
        add_log_line(tr("[%1] Verifying failed: ").arg(time_text()) + failure);
        live_log_->flush();
        // A damaged catalogue reaches the check as an error.
        if (const auto lost = lost_catalogue(qstring_to_path(settings_.backup_directory()))) {
            offer_rebuild_of(*lost, tr("Nothing was verified."));
        } else {
            services_.dialogs->critical(this, tr("Verify Failed"),
                                        tr("The backup could not be verified:\n") + failure);
        }
        return;
    }
    tell_verify_result(*report);
}

void BackupTab::tell_verify_result(const VerifyReport& report) {
    const QString backup = settings_.backup_directory();
    const QString result = text_of(result_text(report));
    switch (report.outcome) {
        case VerifyOutcome::no_catalogue:
            add_log_line(tr("[%1] Nothing was verified: no catalogue.").arg(time_text()));
            live_log_->flush();
            if (const auto lost = lost_catalogue(qstring_to_path(backup))) {
                offer_rebuild_of(*lost, tr("Nothing was verified."));
                return;
            }
            services_.dialogs->warning(this, tr("Nothing to Verify"),
                                       tr("There is no backup catalogue (kestrova.db) in:\n%1\n\n"
                                          "The drive that holds the backup may not be connected. "
                                          "Nothing was verified.")
                                           .arg(backup));
            return;
        case VerifyOutcome::backup_running:
            add_log_line(tr("[%1] Nothing was verified: a backup is running.").arg(time_text()));
            live_log_->flush();
            services_.dialogs->warning(
                this, tr("Backup Running"),
                tr("A backup is running on this backup folder (started by another "
                   "program, such as kestrova-cli). Nothing was verified; verify "
                   "the backup when it has finished."));
            return;
        case VerifyOutcome::cannot_lock:
            add_log_line(tr("[%1] Nothing was verified: ").arg(time_text()) +
                         text_of(report.error));
            live_log_->flush();
            services_.dialogs->critical(this, tr("Verify Failed"),
                                        tr("Cannot lock the backup folder: %1\n\n"
                                           "Nothing was verified.")
                                            .arg(text_of(report.error)));
            return;
        case VerifyOutcome::verified:
        case VerifyOutcome::cancelled:
            break;
    }
    add_log_line(QStringLiteral("[%1] ").arg(time_text()) + result);
    add_log_line(QStringLiteral("[%1] ").arg(time_text()) + text_of(summary_text(report)));
    live_log_->flush();
    if (report.problems() > 0) {
        show_report(*services_.dialogs, this,
                    report.problems() == 1
                        ? tr("Backup Verification (1 problem)")
                        : tr("Backup Verification (%1 problems)").arg(report.problems()),
                    verify_problems_report(report), verify_problems_clipboard_text(report));
    } else if (report.outcome == VerifyOutcome::cancelled) {
        services_.dialogs->information(this, tr("Verify Cancelled"), result);
    } else {
        services_.dialogs->information(this, tr("Backup Verified"), result);
    }
}

bool BackupTab::offer_rebuild_of(const LostCatalogue& lost, const QString& consequence) {
    if (!offer_rebuild(*services_.dialogs, this, lost, settings_.backup_directory(), consequence)) {
        // The offer stays, beside the notice.
        show_lost_catalogue();
        return false;
    }
    rebuild_catalogue();
    return true;
}

void BackupTab::rebuild_catalogue() {
    start_catalogue_rebuild(services_.dialogs, settings_.backup_directory(), this, [this] {
        refresh_catalogue_view();
        Q_EMIT catalogue_rebuilt();
    });
}

bool BackupTab::show_lost_catalogue() {
    const auto lost = lost_catalogue(qstring_to_path(settings_.backup_directory()));
    if (!lost) {
        return false;
    }
    show_unread_catalogue(lost_catalogue_notice(*lost));
    catalogue_rebuild_button_->show();
    return true;
}

}  // namespace kestrova
