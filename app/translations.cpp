#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>

#include "app/settings/path_text.h"

namespace kestrova {
namespace {

constexpr const char* kProgramTranslations = "kestrova";
constexpr const char* kQtTranslations = "qtbase";
constexpr const char* kLocaleSeparator = "_";

// The translator of `name`_<locale>.qm in `folder`, when there is one.
std::unique_ptr<QTranslator> installed(const QString& name, const QLocale& locale,
                                       const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QString::fromLatin1(kLocaleSeparator), folder) ||
        !QCoreApplication::installTranslator(translator.get())) {
        return nullptr;
    }
    return translator;
}

}  // namespace

std::filesystem::path translations_folder(const std::filesystem::path& resource_folder) {
    return resource_folder / kTranslationsFolderName;
}

InstalledTranslators install_translations(const std::filesystem::path& resource_folder,
                                          const QLocale& locale) {
    InstalledTranslators translators;
    const std::pair<QString, QString> sources[] = {
        {QString::fromLatin1(kQtTranslations), QLibraryInfo::path(QLibraryInfo::TranslationsPath)},
        {QString::fromLatin1(kProgramTranslations),
         path_to_qstring(translations_folder(resource_folder))},
    };
    for (const auto& [name, folder] : sources) {
        if (auto translator = installed(name, locale, folder)) {
            translators.push_back(std::move(translator));
        }
    }
    return translators;
}

}  // namespace kestrova
