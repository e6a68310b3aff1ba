#include "wizard/onboarding_wizard.h"

#include <QAbstractButton>
#include <QDialog>

#include "app/services/palette.h"
#include "app/services/user_dialogs.h"
#include "app/settings/path_text.h"
#include "app/settings/settings.h"
#include "platform/system_drive.h"
#include "wizard/completion_page.h"
#include "wizard/empty_selection_question.h"
#include "wizard/schedule_page.h"
#include "wizard/welcome_page.h"
#include "wizard/wizard_fields.h"

namespace kestrova {
namespace {

constexpr int kMinimumWidth = 750;
constexpr int kMinimumHeight = 650;
constexpr int kInitialWidth = 800;
constexpr int kInitialHeight = 700;

WizardServices with_defaults(WizardServices services) {
    if (!services.dialogs) {
        services.dialogs = std::make_shared<QtUserDialogs>();
    }
    if (!services.open_address) {
        services.open_address = system_address_opener();
    }
    if (!services.folder_page.open_address) {
        services.folder_page.open_address = services.open_address;
    }
    if (!services.on_system_drive) {
        services.on_system_drive = platform::is_on_system_drive;
    }
    if (!services.auto_start.write || !services.auto_start.remove) {
        services.auto_start = system_auto_start_entry();
    }
    services.folder_page.desktop = services.desktop;
    if (services.source_directory.empty()) {
        services.source_directory = platform::system_drive_root();
    }
    return services;
}

}  // namespace

OnboardingWizard::OnboardingWizard(QWidget* parent, WizardServices services)
    : QWizard(parent), services_(with_defaults(std::move(services))) {
    setWizardStyle(QWizard::ModernStyle);
    setWindowTitle(tr("Kestrova Setup Wizard"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kInitialWidth, kInitialHeight);
    setButtonText(QWizard::FinishButton, tr("Finish && Run First Backup"));
    // The only long one of the wizard's buttons.
    button(QWizard::FinishButton)->setStyleSheet(QLatin1String(palette::kPlainButton));

    welcome_page_ = new WelcomePage(services_.open_address, services_.desktop, this);
    exclusions_page_ = new ExclusionsPage(services_.folder_page, this);
    location_page_ = new BackupLocationPage(services_.dialogs, services_.on_system_drive,
                                            services_.desktop, this);
    schedule_page_ = new SchedulePage(services_.desktop, this);
    completion_page_ = new CompletionPage(this);
    setPage(welcome_page_id, welcome_page_);
    setPage(exclusions_page_id, exclusions_page_);
    setPage(location_page_id, location_page_);
    setPage(schedule_page_id, schedule_page_);
    setPage(completion_page_id, completion_page_);
    setStartId(welcome_page_id);
}

void OnboardingWizard::accept() {
    // No: the wizard stays on its page.
    if (exclusions_page_->get_checked_folders().isEmpty() &&
        !confirm_empty_folder_selection(*services_.dialogs, this)) {
        return;
    }
    write_configuration();
    if (field(wizard_field::auto_start).toBool()) {
        setup_auto_start();
    }
    QWizard::accept();
}

void OnboardingWizard::done(int result) {
    exclusions_page_->stop_size_calculation();
    QWizard::done(result);
}

void OnboardingWizard::write_configuration() {
    AppSettings settings;
    const QTime time = schedule_page_->get_schedule_time();
    // In this order; the readers find the whole configuration once
    // `setup_complete` is there.
    settings.set_source_directory(path_to_qstring(services_.source_directory));
    settings.set_backup_directory(field(wizard_field::backup_directory).toString());
    settings.set_backup_catalogue_id(location_page_->catalogue_id());
    settings.set_included_folders(exclusions_page_->get_checked_folders());
    settings.set_excluded_folders(exclusions_page_->get_excluded_folders());
    settings.set_excluded_file_types_text(field(wizard_field::excluded_file_types).toString());
    settings.set_exclude_large_files(field(wizard_field::exclude_large_files).toBool());
    settings.set_max_file_size_mb(field(wizard_field::max_file_size_mb).toInt());
    settings.set_auto_start(field(wizard_field::auto_start).toBool());
    settings.set_scheduled_backup_enabled(field(wizard_field::scheduled_enabled).toBool());
    settings.set_backup_on_shutdown(field(wizard_field::backup_on_shutdown).toBool());
    settings.set_schedule_time(time.hour(), time.minute());
    settings.set_setup_complete(true);
    settings.sync();
}

void OnboardingWizard::setup_auto_start() {
    // The qualifier is needed: the member of the same name hides the free function.
    kestrova::setup_auto_start(this, *services_.dialogs, services_.auto_start);
}

bool run_first_run_wizard(QWidget* parent, std::shared_ptr<UserDialogs> dialogs) {
    WizardServices services;
    services.dialogs = std::move(dialogs);
    OnboardingWizard wizard(parent, std::move(services));
    return wizard.dialogs().run_modal(wizard) == QDialog::Accepted;
}

}  // namespace kestrova
