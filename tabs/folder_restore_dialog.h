#pragma once

// "Restore Folder": the choices of a folder restore. The moment (local
// time, now at first) at which the folder is restored as it was, the
// source folder it is restored from where source folders nest, and the
// target: the original location, or a folder chosen through the dialogs'
// folder chooser, below which each file goes at its path in the source
// folder.

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/run/local_moment.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kestrova {

class UserDialogs;

// One source folder the folder can be restored from.
struct FolderRestoreSource {
    QString source;             // the source folder, as shown
    QString original_location;  // the folder itself there, as shown
};

struct FolderRestoreChoice {
    std::size_t source_index = 0;  // of the sources offered
    LocalMoment moment;
    // None: each file to where it was backed up from.
    std::optional<std::filesystem::path> target;
};

class FolderRestoreDialog final : public QDialog {
    Q_OBJECT

public:
    FolderRestoreDialog(const QString& folder, std::vector<FolderRestoreSource> sources,
                        const QDateTime& now, std::shared_ptr<UserDialogs> dialogs,
                        QWidget* parent);

    FolderRestoreChoice choice() const;

    QDateTimeEdit* moment_edit() const { return moment_edit_; }
    // Shown when the folder lies in more than one source folder.
    QComboBox* source_box() const { return source_box_; }
    QRadioButton* original_button() const { return original_button_; }
    QRadioButton* other_folder_button() const { return other_folder_button_; }
    QPushButton* choose_button() const { return choose_button_; }
    QLabel* original_label() const { return original_label_; }
    QLabel* other_folder_label() const { return other_folder_label_; }
    QPushButton* restore_button() const { return restore_button_; }

public Q_SLOTS:
    // The folder chooser; a folder chosen becomes the target.
    void choose_folder();

private:
    void show_original_location();
    void update_restore_button();

    std::vector<FolderRestoreSource> sources_;
    std::shared_ptr<UserDialogs> dialogs_;
    std::optional<std::filesystem::path> chosen_folder_;

    QDateTimeEdit* moment_edit_ = nullptr;
    QComboBox* source_box_ = nullptr;
    QRadioButton* original_button_ = nullptr;
    QLabel* original_label_ = nullptr;
    QRadioButton* other_folder_button_ = nullptr;
    QLabel* other_folder_label_ = nullptr;
    QPushButton* choose_button_ = nullptr;
    QPushButton* restore_button_ = nullptr;
};

}  // namespace kestrova
