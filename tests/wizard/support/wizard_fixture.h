#pragma once

// What the wizard's tests share: an empty settings store, a folder tree of
// the test's own as the tree's root, scripted dialogs, a recorded browser
// and auto-start entry, and a wizard built on them.

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/support/test_environment.h"
#include "wizard/exclusions_page.h"
#include "wizard/onboarding_wizard.h"

// Texts in test failures as text, not as bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kestrova::test {

// Makes each folder (relative to `root`, "/"-separated) with its parents.
inline void make_folders(const std::filesystem::path& root,
                         std::initializer_list<const char*> folders) {
    for (const char* folder : folders) {
        std::filesystem::create_directories(root / folder);
    }
}

// The child of `item` whose text is `name`, or nullptr.
inline QTreeWidgetItem* child_named(QTreeWidgetItem* item, const QString& name) {
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(ExclusionsPage::kNameColumn) == name) {
            return item->child(i);
        }
    }
    return nullptr;
}

// The texts of the children of `item`, in order.
inline QStringList child_names(const QTreeWidgetItem* item) {
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i) {
        names.append(item->child(i)->text(ExclusionsPage::kNameColumn));
    }
    return names;
}

inline QString text_of(const std::filesystem::path& path) {
    return QString::fromStdString(path.native());
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
        store.clear();
        store.sync();
        root_ = make_scratch_dir("drive");
    }

    FolderPageServices folder_services() {
        FolderPageServices services;
        services.root = root_;
        services.open_address = recording_opener();
        services.desktop = desktop_;
        return services;
    }

    AddressOpener recording_opener() {
        return [this](const QString& address) {
            opened_.append(address);
            return std::optional<std::string>();
        };
    }

    WizardServices wizard_services() {
        WizardServices services;
        services.dialogs = dialogs_;
        services.folder_page = folder_services();
        services.open_address = recording_opener();
        services.on_system_drive = [this](const std::filesystem::path& location) {
            checked_locations_.push_back(location);
            return location_on_system_drive_;
        };
        services.auto_start.write = [this] {
            ++auto_start_writes_;
            return auto_start_error_;
        };
        services.auto_start.remove = [this] {
            ++auto_start_removals_;
            return std::optional<std::string>();
        };
        services.source_directory = "/";
        services.desktop = desktop_;
        return services;
    }

    std::unique_ptr<OnboardingWizard> make_wizard() {
        auto wizard = std::make_unique<OnboardingWizard>(nullptr, wizard_services());
        wizard->show();
        return wizard;
    }

    static QSettings store() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
    }

    std::filesystem::path root_;
    // The desktop whose texts the pages show; a test of the product's
    // Windows texts chooses Windows.
    platform::Desktop desktop_ = platform::this_desktop();
    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    QStringList opened_;
    bool location_on_system_drive_ = false;
    std::vector<std::filesystem::path> checked_locations_;
    std::optional<std::string> auto_start_error_;
    int auto_start_writes_ = 0;
    int auto_start_removals_ = 0;
};

}  // namespace kestrova::test
