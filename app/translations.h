#pragma once

// The translations of the program's texts and of Qt's own ones (the
// standard buttons of the dialogs), chosen by the user's locale.
//
//   the program's   kestrova_<locale>.qm in the translations folder below
//                   the images' folder (share/kestrova/translations when
//                   installed, bin/translations in the build folder)
//   Qt's            qtbase_<locale>.qm in Qt's own translations folder
//
// A locale without a translation keeps the English texts.

#include <QTranslator>
#include <filesystem>
#include <memory>
#include <vector>

class QLocale;

namespace kestrova {

inline constexpr const char* kTranslationsFolderName = "translations";

// The folder of the program's translations beside its images.
std::filesystem::path translations_folder(const std::filesystem::path& resource_folder);

// The translators in use; destroying one takes it out of the application.
using InstalledTranslators = std::vector<std::unique_ptr<QTranslator>>;

// Installs into the running application the translations for `locale` that
// exist, the program's and Qt's.
InstalledTranslators install_translations(const std::filesystem::path& resource_folder,
                                          const QLocale& locale);

}  // namespace kestrova
