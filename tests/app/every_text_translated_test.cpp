// Every text the screens show goes through the translation: with a
// translation made from the template (translations/kestrova.ts) in which
// every text is its English text marked, the main window with its three
// tabs, every page of the first-run wizard and the tabs' dialogs show no
// unmarked text of ours. It also catches a text marked under another context than the one
// it is looked up in, which shows up untranslated just the same.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWizardPage>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/settings/path_text.h"
#include "app/translations.h"
#include "tabs/failed_files_dialog.h"
#include "tabs/folder_restore_dialog.h"
#include "tabs/settings_tab.h"
#include "tabs/shutdown_countdown_dialog.h"
#include "tabs/task_progress_dialog.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/app/support/quiet_window.h"
#include "tests/support/test_environment.h"
#include "wizard/onboarding_wizard.h"
#include "wizard/welcome_page.h"

namespace kestrova {
namespace {

const QString kMarkStart = QStringLiteral("\u27e6");
const QString kMarkEnd = QStringLiteral("\u27e7");

// The template with every text translated as itself between the marks.
QString marked_translation(const QString& ts) {
    static const QRegularExpression unfinished(
        QStringLiteral(
            "<source>(.*?)</source>(\\s*)<translation type=\"unfinished\"></translation>"),
        QRegularExpression::DotMatchesEverythingOption);
    QString marked = ts;
    marked.replace(unfinished, QStringLiteral("<source>\\1</source>\\2<translation>") + kMarkStart +
                                   QStringLiteral("\\1") + kMarkEnd +
                                   QStringLiteral("</translation>"));
    return marked;
}

// A resource folder whose translations folder holds the marked translation
// as kestrova_eo.qm, made with lrelease.
std::filesystem::path marked_resources() {
    QFile template_file(QStringLiteral(KESTROVA_TRANSLATION_TEMPLATE));
    EXPECT_TRUE(template_file.open(QIODevice::ReadOnly));
    const std::filesystem::path resources = test::make_scratch_dir("marked");
    const std::filesystem::path folder = translations_folder(resources);
    std::filesystem::create_directories(folder);
    QFile ts(path_to_qstring(folder / "kestrova_eo.ts"));
    EXPECT_TRUE(ts.open(QIODevice::WriteOnly));
    ts.write(marked_translation(QString::fromUtf8(template_file.readAll())).toUtf8());
    ts.close();
    QProcess lrelease;
    lrelease.start(QStringLiteral(KESTROVA_LRELEASE), {ts.fileName(), QStringLiteral("-qm"),
                                                       path_to_qstring(folder / "kestrova_eo.qm")});
    EXPECT_TRUE(lrelease.waitForFinished(60000));
    EXPECT_EQ(lrelease.exitCode(), 0) << lrelease.readAllStandardError().toStdString();
    return resources;
}

// A text that is ours to translate: one with words, not a path, a number
// or a date the screen shows; Qt's own buttons are Qt's.
bool ours(const QString& text) {
    static const std::set<QString> qt_texts = {"< &Back", "&Next >", "Cancel", "&Finish",
                                               "&Help",   "&Commit", "Commit"};
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))) &&
           !text.startsWith(QLatin1Char('/')) && !qt_texts.contains(text);
}

// The texts of `root` and the widgets below it that are not marked.
std::set<std::string> unmarked_texts(const QWidget& root) {
    QStringList texts{root.windowTitle()};
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        texts.append(widget->toolTip());
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            texts.append(label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            texts.append(button->text());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            texts.append(group->title());
        } else if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
            texts.append(line->placeholderText());
        } else if (const auto* tabs = qobject_cast<const QTabWidget*>(widget)) {
            for (int index = 0; index < tabs->count(); ++index) {
                texts.append(tabs->tabText(index));
            }
        } else if (const auto* table = qobject_cast<const QTableWidget*>(widget)) {
            for (int column = 0; column < table->columnCount(); ++column) {
                texts.append(table->horizontalHeaderItem(column)->text());
            }
        } else if (const auto* tree = qobject_cast<const QTreeWidget*>(widget)) {
            for (int column = 0; column < tree->columnCount(); ++column) {
                texts.append(tree->headerItem()->text(column));
            }
        } else if (const auto* page = qobject_cast<const QWizardPage*>(widget)) {
            texts.append(page->title());
            texts.append(page->subTitle());
        } else if (const auto* menus = qobject_cast<const QMenuBar*>(widget)) {
            for (const QAction* menu : menus->actions()) {
                texts.append(menu->text());
            }
        }
    }
    std::set<std::string> unmarked;
    for (const QString& text : texts) {
        if (ours(text) && !text.contains(kMarkStart)) {
            unmarked.insert(text.toStdString());
        }
    }
    return unmarked;
}

class EveryTextTranslatedTest : public ::testing::Test {
protected:
    void SetUp() override { test::store_only_a_finished_setup(); }

    const InstalledTranslators translators_ =
        install_translations(marked_resources(), QLocale(QLocale::Esperanto));
    test::FakeTrayFactory tray_factory_;
};

TEST_F(EveryTextTranslatedTest, TheMainWindowAndItsTabsShowOnlyTranslatedTexts) {
    ASSERT_FALSE(translators_.empty());
    KestrovaGUI window(test::quiet_window_services(tray_factory_));
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.settings_tab()->save_button()->text().startsWith(kMarkStart));
    EXPECT_EQ(unmarked_texts(window), std::set<std::string>());
}

TEST_F(EveryTextTranslatedTest, EveryPageOfTheWizardShowsOnlyTranslatedTexts) {
    ASSERT_FALSE(translators_.empty());
    WizardServices services;
    services.dialogs = std::make_shared<test::ScriptedDialogs>();
    services.folder_page.root = test::make_scratch_dir("drive");
    services.folder_page.open_address = [](const QString&) { return std::nullopt; };
    services.open_address = [](const QString&) { return std::nullopt; };
    OnboardingWizard wizard(nullptr, std::move(services));
    wizard.show();
    QApplication::processEvents();
    EXPECT_TRUE(wizard.welcome_page()->title().startsWith(kMarkStart));
    EXPECT_EQ(unmarked_texts(wizard), std::set<std::string>());
}

// The dialogs the tabs open; the texts their callers hand them are marked
// here as the callers' own would be.
TEST_F(EveryTextTranslatedTest, TheTabsDialogsShowOnlyTranslatedTexts) {
    ASSERT_FALSE(translators_.empty());
    const QString marked = kMarkStart + QStringLiteral("Caller's text") + kMarkEnd;
    const auto dialogs = std::make_shared<test::ScriptedDialogs>();
    std::vector<std::unique_ptr<QDialog>> shown;
    shown.push_back(std::make_unique<FolderRestoreDialog>(
        QStringLiteral("/home/user/Documents"),
        std::vector<FolderRestoreSource>{
            {QStringLiteral("/home/user"), QStringLiteral("/home/user/Documents")},
            {QStringLiteral("/home"), QStringLiteral("/home/user/Documents")}},
        QDateTime::currentDateTime(), dialogs, nullptr));
    shown.push_back(std::make_unique<ShutdownCountdownDialog>(std::chrono::hours(1), nullptr, 2));
    shown.push_back(std::make_unique<TaskProgressDialog>(marked, marked, marked, nullptr));
    shown.push_back(std::make_unique<FailedFilesDialog>(
        std::vector<FailedFile>{{"/home/user/a.txt", "Permission denied", "2025-01-01 10:00:00"}},
        nullptr));
    for (const auto& dialog : shown) {
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(unmarked_texts(*dialog), std::set<std::string>())
            << dialog->metaObject()->className();
    }
}

}  // namespace
}  // namespace kestrova
