// The program's texts in the user's language: the German translation that
// the build makes from tests/app/translations/kestrova_de.ts replaces the
// texts it holds on real screens (a text of the Settings tab's own, one of
// its desktop table, a wizard page's title), and only those; a locale
// without a translation keeps the English texts.

#include "app/translations.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <string>

#include "tests/tabs/support/settings_tab_fixture.h"
#include "wizard/welcome_page.h"

namespace kestrova {
namespace {

const std::filesystem::path kTranslatedResources = KESTROVA_TRANSLATED_RESOURCES;

struct ScreenTexts {
    std::string save_button;
    std::string auto_start;
    std::string change_folders_button;
    std::string welcome_title;

    bool operator==(const ScreenTexts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ScreenTexts& texts) {
    return out << texts.save_button << " | " << texts.auto_start << " | "
               << texts.change_folders_button << " | " << texts.welcome_title;
}

class TranslationsTest : public test::SettingsTabTest {
protected:
    ScreenTexts shown_texts() {
        const auto tab = make_tab();
        const WelcomePage welcome({}, desktop_);
        return {tab->save_button()->text().toStdString(), tab->auto_start()->text().toStdString(),
                tab->change_folders_button()->text().toStdString(), welcome.title().toStdString()};
    }

    ScreenTexts english_texts() const {
        return {"Save Settings",
                desktop_ == platform::Desktop::windows ? "Start Kestrova when Windows starts"
                                                       : "Start Kestrova when you log in",
                "Change Folders...", "Welcome to Kestrova"};
    }
};

TEST_F(TranslationsTest, AGermanLocaleShowsTheTranslatedTextsWhileItsTranslatorsAreInstalled) {
    const ScreenTexts english = english_texts();
    {
        const InstalledTranslators translators =
            install_translations(kTranslatedResources, QLocale(QLocale::German, QLocale::Germany));
        ASSERT_FALSE(translators.empty());
        const ScreenTexts german{"Einstellungen speichern",
                                 desktop_ == platform::Desktop::windows
                                     ? "Kestrova mit Windows starten"
                                     : "Kestrova bei der Anmeldung starten",
                                 english.change_folders_button, "Willkommen bei Kestrova"};
        EXPECT_EQ(shown_texts(), german);
    }
    EXPECT_EQ(shown_texts(), english) << "destroyed translators are taken out";
}

TEST_F(TranslationsTest, ALocaleOrAFolderWithoutATranslationKeepsTheEnglishTexts) {
    struct Case {
        std::filesystem::path resources;
        QLocale locale;
    };
    const Case cases[] = {
        {kTranslatedResources, QLocale(QLocale::French, QLocale::France)},
        {kTranslatedResources, QLocale(QLocale::English, QLocale::UnitedStates)},
        {kTranslatedResources, QLocale::c()},
        {test::make_scratch_dir("no-translations"), QLocale(QLocale::German, QLocale::Germany)},
    };
    for (const Case& c : cases) {
        const InstalledTranslators translators = install_translations(c.resources, c.locale);
        EXPECT_EQ(shown_texts(), english_texts())
            << c.resources << " " << c.locale.name().toStdString();
    }
}

}  // namespace
}  // namespace kestrova
