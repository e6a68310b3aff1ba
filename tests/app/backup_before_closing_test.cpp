// The backup that `backup_on_shutdown` offers when the user quits, by the
// close question's "Exit completely" or by the tray's Exit.
#include <QAction>
#include <QTabWidget>
#include <stdexcept>

#include "app/tab_index.h"
#include "tests/app/support/backup_window_fixture.h"

namespace kestrova {
namespace {

// The two ways to quit. The close question quits on No, while the tray's confirmation quits on
// Yes, so the helpers below have to pick the confirming button by the way taken.
enum class Quit { close_answered_no, tray_exit_confirmed };

class BackupBeforeClosingTest : public test::BackupWindowTest {
protected:
    // Runs before each test and is also called by hand at the start of each table case, so that
    // calls, hooks and dialog requests from one case don't count in the next.
    void SetUp() override {
        BackupWindowTest::SetUp();
        backup_->calls.clear();
        backup_->running = false;
        backup_->on_run = nullptr;
        backup_->answer = BackupStart::started;
        dialogs_->reset();
    }

    // The stored date serves as a marker: it stays at 2025-03-01 unless a backup starts, in which
    // case the tests expect 2025-03-07. The tests call this before they build the window.
    static void set_backup_on_shutdown(bool on) {
        QSettings store = settings_store();
        store.setValue("backup_on_shutdown", on);
        store.setValue("last_backup_date", "2025-03-01");
        store.sync();
    }

    // A window as the user has it before quitting: shown for the close
    // button, hidden in the tray for the tray's Exit.
    std::unique_ptr<KestrovaGUI> make_window_for(Quit way) {
        auto window = make_window();
        // Starting away from the Backup tab makes a later switch to it visible to the test.
        window->tab_widget()->setCurrentIndex(tab_position(TabIndex::settings));
        if (way == Quit::close_answered_no) {
            window->show();
        }
        return window;
    }

    // Confirms quitting, then answers the backup question (if it comes)
    // with `answer`. For the close button: whether the close was accepted.
    bool quit(KestrovaGUI& window, Quit way, QMessageBox::StandardButton answer) {
        if (way == Quit::close_answered_no) {
            // Both answers are queued before the close, because the questions are asked while
            // close() is still running. The first confirms quitting and the second is for the
            // backup question.
            dialogs_->answer_message(QMessageBox::No);
            dialogs_->answer_message(answer);
            return window.close();
        }
        dialogs_->answer_message(QMessageBox::Yes);
        dialogs_->answer_message(answer);
        tray().menu_action("Exit")->trigger();
        // The tray's action reports nothing about acceptance, so false is a fixed value here; the
        // expectations allow for it.
        return false;
    }

    // The titles of every message box asked, in order.
    QStringList box_titles() const {
        QStringList titles;
        for (const test::DialogRequest& request : dialogs_->requests()) {
            titles.append(request.message.title);
        }
        return titles;
    }

    static QString confirmation_title(Quit way) {
        return way == Quit::close_answered_no ? "Close Kestrova" : "Quit Kestrova";
    }
    static std::string closing_line(Quit way) {
        return way == Quit::close_answered_no
                   ? " - KestrovaGUI - INFO - Application closing via X button"
                   : " - KestrovaGUI - INFO - Application closing";
    }
};

TEST_F(BackupBeforeClosingTest, TheQuestionComesOnlyWithTheSetting) {
    struct Case {
        const char* name;
        Quit way;
    };
    const Case cases[] = {
        {"close, not set", Quit::close_answered_no},
        {"tray, not set", Quit::tray_exit_confirmed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set_backup_on_shutdown(false);
        const auto window = make_window_for(c.way);
        dialogs_->answer_message(c.way == Quit::close_answered_no ? QMessageBox::No
                                                                  : QMessageBox::Yes);
        if (c.way == Quit::close_answered_no) {
            EXPECT_TRUE(window->close());
        } else {
            tray().menu_action("Exit")->trigger();
        }
        EXPECT_EQ(box_titles(), QStringList{confirmation_title(c.way)});
        EXPECT_EQ(backup_->calls, std::vector<std::string>{"exit 0"});
        EXPECT_TRUE(logged(closing_line(c.way)));
    }
}

// With a backup running, quitting offers no other backup: it asks whether to
// stop the running one, and Yes quits once the stopped run has ended.
TEST_F(BackupBeforeClosingTest, QuittingDuringABackupAsksToStopItAndWaitsForItsEnd) {
    struct Case {
        const char* name;
        Quit way;
        bool setting;
        QMessageBox::StandardButton answer;
    };
    const Case cases[] = {
        {"close, not set, stopped", Quit::close_answered_no, false, QMessageBox::Yes},
        {"close, set, stopped", Quit::close_answered_no, true, QMessageBox::Yes},
        {"close, kept running", Quit::close_answered_no, true, QMessageBox::No},
        {"tray, not set, stopped", Quit::tray_exit_confirmed, false, QMessageBox::Yes},
        {"tray, set, stopped", Quit::tray_exit_confirmed, true, QMessageBox::Yes},
        {"tray, kept running", Quit::tray_exit_confirmed, false, QMessageBox::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set_backup_on_shutdown(c.setting);
        backup_->running = true;
        const auto window = make_window_for(c.way);
        if (c.way == Quit::close_answered_no) {
            dialogs_->answer_message(QMessageBox::No);
        }
        dialogs_->answer_message(c.answer);
        if (c.way == Quit::close_answered_no) {
            EXPECT_FALSE(window->close()) << "the window stays until the run has ended";
        } else {
            tray().menu_action("Exit")->trigger();
        }

        // The tray's Exit asks the one question that matters then.
        const QStringList asked = c.way == Quit::close_answered_no
                                      ? QStringList{"Close Kestrova", "Quit Kestrova"}
                                      : QStringList{"Quit Kestrova"};
        EXPECT_EQ(box_titles(), asked);
        const MessageRequest& question = dialogs_->last_request().message;
        EXPECT_EQ(question.kind, MessageKind::question);
        EXPECT_EQ(question.text, "A backup is running. Stop it and quit?");
        EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(question.default_button, QMessageBox::No);
        if (c.answer == QMessageBox::No) {
            EXPECT_TRUE(backup_->calls.empty());
            continue;
        }
        EXPECT_EQ(backup_->calls, (std::vector<std::string>{"close_after_backup", "stop_backup"}));
        EXPECT_TRUE(
            logged(" - KestrovaGUI - INFO - Cancelling the running backup before quitting"));
        if (c.way == Quit::close_answered_no) {
            EXPECT_FALSE(window->close()) << "closing again neither asks nor ends the run";
            EXPECT_EQ(box_titles(), asked);
        }
        backup_->finish();
        EXPECT_EQ(backup_->calls,
                  (std::vector<std::string>{"close_after_backup", "stop_backup", "exit 0"}));
        EXPECT_TRUE(logged(closing_line(c.way)));
        EXPECT_TRUE(window->close()) << "on the way out every window closes";
    }
}

TEST_F(BackupBeforeClosingTest, AsksWithYesNoCancelYesAsDefaultAndEscapeCancel) {
    set_backup_on_shutdown(true);
    const auto window = make_window_for(Quit::close_answered_no);
    quit(*window, Quit::close_answered_no, QMessageBox::Cancel);

    // Asserted rather than expected, because the checks below read the last request and would
    // otherwise examine the wrong box.
    ASSERT_EQ(box_titles(), (QStringList{"Close Kestrova", "Backup Before Closing"}));
    const MessageRequest& asked = dialogs_->last_request().message;
    EXPECT_EQ(asked.kind, MessageKind::question);
    EXPECT_EQ(asked.text,
              "Would you like to run a backup before Kestrova closes?\n\n"
              "Yes - Run a backup now and close when it has finished\n"
              "No - Close without a backup");
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(asked.default_button, QMessageBox::Yes);
    EXPECT_EQ(asked.escape_button, QMessageBox::Cancel);
}

// Goes through Yes, No and Cancel for both ways of quitting, and through three outcomes of Yes:
// the backup starts, is refused, or throws. Each case checks the state right after the answer;
// those with a started backup then go on to its end.
TEST_F(BackupBeforeClosingTest, EachAnswerQuitsNowLaterOrNotAtAll) {
    // What the fake does when asked to run. It only matters for the Yes cases, since No and Cancel
    // are expected not to call run_backup.
    enum class Start { starts, refused, fails };
    struct Case {
        const char* name;
        Quit way;
        QMessageBox::StandardButton answer;
        Start start;
        std::vector<std::string> calls;  // right after the answer
        QString last_backup_date;
    };
    const std::vector<std::string> quit_now{"exit 0"};
    const std::vector<std::string> backing_up{"run_backup", "close_after_backup"};
    // Shared by the refusal and the exception: in both, the quit goes ahead without a backup and
    // the stored date stays unchanged.
    const std::vector<std::string> refused{"run_backup", "exit 0"};
    // Cancel leads to no calls at all, and the application goes on running.
    const std::vector<std::string> still_running;
    // clang-format off
    const Case cases[] = {
        {"close, yes", Quit::close_answered_no, QMessageBox::Yes, Start::starts,
         backing_up, "2025-03-07"},
        {"tray, yes", Quit::tray_exit_confirmed, QMessageBox::Yes, Start::starts,
         backing_up, "2025-03-07"},
        {"close, yes, the tab refuses", Quit::close_answered_no, QMessageBox::Yes, Start::refused,
         refused, "2025-03-01"},
        {"tray, yes, the start fails", Quit::tray_exit_confirmed, QMessageBox::Yes, Start::fails,
         refused, "2025-03-01"},
        {"close, no", Quit::close_answered_no, QMessageBox::No, Start::starts,
         quit_now, "2025-03-01"},
        {"tray, no", Quit::tray_exit_confirmed, QMessageBox::No, Start::starts,
         quit_now, "2025-03-01"},
        {"close, cancel", Quit::close_answered_no, QMessageBox::Cancel, Start::starts,
         still_running, "2025-03-01"},
        {"tray, cancel", Quit::tray_exit_confirmed, QMessageBox::Cancel, Start::starts,
         still_running, "2025-03-01"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set_backup_on_shutdown(true);
        // The hook decides the outcome at the moment the window asks for the backup, so setting
        // `running` there doesn't make a backup appear to be active when quitting begins.
        backup_->on_run = [this, start = c.start] {
            switch (start) {
                case Start::starts:
                    backup_->running = true;
                    break;
                case Start::refused:
                    backup_->answer = BackupStart::refused;
                    break;
                case Start::fails:
                    // Thrown out of the fake's run; the case passes only if the window handles it
                    // and still quits.
                    throw std::runtime_error("backup root vanished");
            }
        };
        const auto window = make_window_for(c.way);
        // True for the close button and false for the tray, whose window was never shown. Taken
        // before quitting as the baseline for the visibility checks.
        const bool shown = window->isVisible();

        const bool accepted = quit(*window, c.way, c.answer);
        EXPECT_EQ(backup_->calls, c.calls);
        // The emptiness test guards back(), which is undefined on the empty Cancel list.
        // {"run_backup", "exit 0"} gives true, while {"run_backup", "close_after_backup"} gives
        // false because the exit is still to come.
        const bool quits_now = !c.calls.empty() && c.calls.back() == "exit 0";
        EXPECT_EQ(accepted, c.way == Quit::close_answered_no && quits_now);
        // The window disappears only through an accepted close. After Cancel, or while the backup
        // runs, a shown window stays visible, and the tray's window stays hidden throughout.
        EXPECT_EQ(window->isVisible(), shown && !accepted);
        // Recorded by the window's run_backup once a backup has started.
        EXPECT_EQ(settings_store().value("last_backup_date").toString(), c.last_backup_date);
        EXPECT_EQ(logged(closing_line(c.way)), quits_now);
        EXPECT_EQ(logged(" - KestrovaGUI - INFO - Backup before closing did not start"),
                  c.calls == refused);
        // The remaining steps need a backup in progress, so only the two cases in which one
        // started continue.
        if (c.calls != backing_up) {
            continue;
        }

        // While it runs the window stays as it was, turned to the Backup tab
        // when shown, and closing it asks as always, without a second offer.
        EXPECT_TRUE(logged(" - KestrovaGUI - INFO - Running backup before closing"));
        EXPECT_EQ(window->isVisible(), shown);
        EXPECT_EQ(window->tab_widget()->currentIndex(),
                  tab_position(shown ? TabIndex::backup : TabIndex::settings));
        // The tray case's window is still hidden, so it is shown first to let both cases try the
        // close button.
        window->show();
        dialogs_->answer_message(QMessageBox::Cancel);
        EXPECT_FALSE(window->close());
        // The latest box is the ordinary close question, and the count of one shows that the
        // backup offer from the first quit wasn't repeated.
        EXPECT_EQ(box_titles().back(), "Close Kestrova");
        EXPECT_EQ(box_titles().count("Backup Before Closing"), 1);

        // Ends the backup. The exit is expected only now, and without a cancel_for_quit before it.
        backup_->finish();
        EXPECT_EQ(backup_->calls,
                  (std::vector<std::string>{"run_backup", "close_after_backup", "exit 0"}))
            << "nothing to stop: the backup has ended";
        EXPECT_TRUE(logged(" - KestrovaGUI - INFO - Backup before closing finished"));
        EXPECT_TRUE(logged(closing_line(c.way)));
        // On the way out every window is closed; that must not ask again.
        const qsizetype boxes = box_titles().size();
        // No answer is queued for this close; the unchanged number of boxes shows that none was
        // asked.
        EXPECT_TRUE(window->close());
        EXPECT_EQ(box_titles().size(), boxes);
    }
}

TEST_F(BackupBeforeClosingTest, QuittingDuringTheBackupStopsItAndNothingQuitsTwice) {
    set_backup_on_shutdown(true);
    backup_->on_run = [this] { backup_->running = true; };
    const auto window = make_window_for(Quit::tray_exit_confirmed);
    quit(*window, Quit::tray_exit_confirmed, QMessageBox::Yes);
    ASSERT_EQ(backup_->calls, (std::vector<std::string>{"run_backup", "close_after_backup"}));

    dialogs_->answer_message(QMessageBox::Yes);
    tray().menu_action("Exit")->trigger();
    backup_->finish();
    EXPECT_EQ(backup_->calls,
              (std::vector<std::string>{"run_backup", "close_after_backup", "close_after_backup",
                                        "stop_backup", "exit 0"}));
    EXPECT_EQ(box_titles().count("Backup Before Closing"), 1);
}

}  // namespace
}  // namespace kestrova
