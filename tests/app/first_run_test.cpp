// A new user's first start: the wizard finished through the main window's
// hook, then the first backup the Finish button promises, run for real.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSplashScreen>
#include <QTreeWidget>

#include "app/main_window.h"
#include "app/startup.h"
#include "tabs/backup_tab.h"
#include "tests/app/support/fake_tray_icon.h"
#include "tests/support/eventually.h"
#include "tests/wizard/support/wizard_fixture.h"
#include "wizard/welcome_page.h"

namespace kestrova {
namespace {

using test::child_named;
using test::text_of;

// Adds nothing of its own: the folders to back up, the scripted dialogs and the wizard's services
// come from the wizard fixture.
class FirstRunTest : public test::WizardTest {};

// The wizard runs inside the KestrovaGUI constructor, through the first_run_wizard hook, so the
// hook must be set before the window is built.
TEST_F(FirstRunTest, AFinishedWizardLeadsToAFirstBackupThatCompletes) {
    test::write_file(root_ / "docs" / "letter.txt", "dear reader");
    test::write_file(root_ / "skipped" / "other.txt", "not chosen");
    const std::filesystem::path backups = test::make_scratch_dir("backups");

    WindowServices services;
    services.dialogs = dialogs_;
    test::FakeTrayFactory tray;
    services.make_tray = tray.factory();
    services.resource_folder = test::make_scratch_dir("resources");
    services.exit_application = [](int) {};
    // Four next() calls lead to the page where accept() finishes the wizard. The folder tree is
    // looked up after the first of them, because entering a page initializes it and that builds
    // the tree. A false result would count as a cancelled setup.
    services.first_run_wizard = [&](QWidget* parent) {
        OnboardingWizard wizard(parent, wizard_services());
        wizard.show();
        wizard.welcome_page()->terms_check()->setChecked(true);
        wizard.next();
        child_named(wizard.exclusions_page()->root_item(), "docs")->setCheckState(0, Qt::Checked);
        wizard.next();
        wizard.location_page()->location_edit()->setText(text_of(backups));
        wizard.next();
        wizard.next();
        wizard.accept();
        return wizard.result() == QDialog::Accepted;
    };
    auto gui = std::make_unique<KestrovaGUI>(services);
    // Ownership moves into wrap_main_window(), so this pointer is the way back to the window and
    // is good only while it lives.
    KestrovaGUI* raw = gui.get();
    ASSERT_TRUE(raw->first_run_completed());
    const auto window = wrap_main_window(std::move(gui));
    QSplashScreen splash(QPixmap(10, 10));
    enter_start_mode(*window, splash, {});

    EXPECT_TRUE(raw->isVisible());
    EXPECT_EQ(raw->backup_tab()->run_backup_calls(), 1);
    // Both conditions are needed: a tab that is no longer running does not yet prove that the
    // closing message was shown.
    ASSERT_TRUE(test::eventually([&] {
        QCoreApplication::processEvents();
        return !raw->backup_tab()->is_backup_running() && !dialogs_->requests().empty();
    }));
    ASSERT_EQ(dialogs_->requests().size(), 1u);
    EXPECT_EQ(dialogs_->last_request().message.title, "Backup Complete");
    EXPECT_TRUE(std::filesystem::exists(backups / "kestrova.db"));
    int copies = 0;
    // Files are found by name at any depth, so the check does not depend on how the backup lays
    // out its folders.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(backups)) {
        if (entry.path().filename() == "letter.txt") {
            ++copies;
        }
        EXPECT_NE(entry.path().filename(), "other.txt");
    }
    EXPECT_EQ(copies, 1);
}

}  // namespace
}  // namespace kestrova
