#pragma once

// Where Kestrova offers to rebuild a lost catalogue: the catalogue of the
// backup directory is missing, empty or damaged, and the directory still
// holds the dated folders of the backups it catalogued. An empty folder
// (the mount point of a drive that is not connected) holds none and is
// never offered a rebuild: there is nothing to rebuild from, and nothing
// may be written there.

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/catalogue/catalogue_probe.h"

class QWidget;

namespace kestrova {

class UserDialogs;

struct LostCatalogue {
    CatalogueState state = CatalogueState::missing;
    std::string problem;  // damaged: what is wrong with it
};

// The lost catalogue of `backup_directory`, when a rebuild can replace it;
// none for a sound catalogue, a folder without dated folders, and a
// catalogue that cannot be asked now (another program holds it).
std::optional<LostCatalogue> lost_catalogue(const std::filesystem::path& backup_directory);

// What is wrong, in a sentence that ends in a colon before the folder:
// "This folder holds backups, but not their catalogue (kestrova.db):".
QString lost_catalogue_text(const LostCatalogue& lost);

// "⚠️ ..." for a tab's notice above what it cannot show.
QString lost_catalogue_notice(const LostCatalogue& lost);

// "Backup Catalogue Missing", "... Empty" or "... Damaged".
QString lost_catalogue_title(const LostCatalogue& lost);

// A box that says what is wrong with the catalogue of `backup_directory`,
// `consequence` (what was not done; may be empty), and offers the rebuild:
// true when the user chose "Rebuild Catalogue...".
bool offer_rebuild(UserDialogs& dialogs, QWidget* parent, const LostCatalogue& lost,
                   const QString& backup_directory, const QString& consequence);

// "Rebuild Catalogue...", the offer's button and the tabs' buttons.
QString rebuild_button_text();

}  // namespace kestrova
