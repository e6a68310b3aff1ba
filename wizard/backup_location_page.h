#pragma once

// BackupLocationPage: where the backups go. Next asks before accepting a
// location on the system drive, creates the folder and adopts the backup
// set there, or starts one (app/backup_plan/backup_location.h); a folder that cannot
// be created or used keeps the user on the page.

#include <QWizardPage>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/desktop.h"

class QLineEdit;
class QPushButton;

namespace kestrova {

class UserDialogs;

// True when a location lies on the system drive.
using SystemDriveTest = std::function<bool(const std::filesystem::path& location)>;

class BackupLocationPage : public QWizardPage {
    Q_OBJECT

public:
    // The examples, the tips and the same-drive question speak of `desktop`.
    BackupLocationPage(std::shared_ptr<UserDialogs> dialogs, SystemDriveTest on_system_drive,
                       platform::Desktop desktop, QWidget* parent = nullptr);

    // A relative location becomes absolute first (from the working folder),
    // then the same-drive question, then the folder is created.
    bool validatePage() override;

    // The identity of the catalogue in the accepted folder.
    const QString& catalogue_id() const { return catalogue_id_; }

    QLineEdit* location_edit() const { return location_edit_; }
    QPushButton* browse_button() const { return browse_button_; }

public Q_SLOTS:
    void browse();

private:
    QWidget* make_location_group();
    QWidget* make_tips_group();

    std::shared_ptr<UserDialogs> dialogs_;
    SystemDriveTest on_system_drive_;
    platform::Desktop desktop_;
    QLineEdit* location_edit_ = nullptr;
    QPushButton* browse_button_ = nullptr;
    QString catalogue_id_;
};

}  // namespace kestrova
