#pragma once

// OnboardingWizard, the first-run set-up: the terms, the folders to back up
// with their exclusions, the backup location, the schedule and start-up.
// Finish writes the whole initial configuration and the auto-start entry;
// Cancel writes nothing.

#include <QWizard>
#include <filesystem>
#include <memory>

#include "app/services/auto_start.h"
#include "app/services/product_site.h"
#include "wizard/backup_location_page.h"
#include "wizard/exclusions_page.h"

namespace kestrova {

class CompletionPage;
class SchedulePage;
class UserDialogs;
class WelcomePage;

// What the wizard talks to outside itself, handed in by whoever builds it.
// Members left empty take the production defaults.
struct WizardServices {
    std::shared_ptr<UserDialogs> dialogs;
    // The folder page's tree root and browser; default: the system drive.
    FolderPageServices folder_page;
    // Opens the terms page; default: the browser.
    AddressOpener open_address;
    // Default: the platform's same-drive test.
    SystemDriveTest on_system_drive;
    // Default: the platform's entry for the running executable.
    AutoStartEntry auto_start;
    // The source folder the configuration names; default: the system
    // drive's root.
    std::filesystem::path source_directory;
    // The desktop every page speaks of, the folder page's included.
    platform::Desktop desktop = platform::this_desktop();
};

class OnboardingWizard : public QWizard {
    Q_OBJECT

public:
    enum PageId {
        welcome_page_id,
        exclusions_page_id,
        location_page_id,
        schedule_page_id,
        completion_page_id
    };

    explicit OnboardingWizard(QWidget* parent = nullptr, WizardServices services = {});

    // Finish: with no folder ticked, asks first and stays on its page
    // unless the user wants that; writes the configuration, then the
    // auto-start entry when it is asked for, and closes with the accepted
    // result.
    void accept() override;
    // Every way the dialog ends stops a size calculation first.
    void done(int result) override;

    // Writes the auto-start entry; a failure is shown and the wizard goes on.
    void setup_auto_start();

    UserDialogs& dialogs() const { return *services_.dialogs; }
    WelcomePage* welcome_page() const { return welcome_page_; }
    ExclusionsPage* exclusions_page() const { return exclusions_page_; }
    BackupLocationPage* location_page() const { return location_page_; }
    SchedulePage* schedule_page() const { return schedule_page_; }
    CompletionPage* completion_page() const { return completion_page_; }

private:
    void write_configuration();

    WizardServices services_;
    WelcomePage* welcome_page_ = nullptr;
    ExclusionsPage* exclusions_page_ = nullptr;
    BackupLocationPage* location_page_ = nullptr;
    SchedulePage* schedule_page_ = nullptr;
    CompletionPage* completion_page_ = nullptr;
};

// The main window's first-run hook: runs the wizard modally through
// `dialogs` (the window's); true when the user finished it.
bool run_first_run_wizard(QWidget* parent, std::shared_ptr<UserDialogs> dialogs);

}  // namespace kestrova
