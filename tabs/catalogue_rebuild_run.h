#pragma once

// A rebuild of the backup directory's lost catalogue, as the Backup and
// Recovery tabs start it: the engine's rebuild on a worker with a progress
// dialog over the tab (Cancel changes nothing), then what came of it in a
// box. A rebuilt catalogue whose identity is new (the old one could not be
// read) becomes the application's backup set only after asking: the
// settings know the old identity, and every run checks it.

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace kestrova {

class UserDialogs;

// Starts the rebuild of the catalogue in `backup_directory` over `window`.
// `on_usable` runs at the end when the folder holds a readable catalogue
// (rebuilt, or found sound meanwhile).
void start_catalogue_rebuild(std::shared_ptr<UserDialogs> dialogs, const QString& backup_directory,
                             QWidget* window, std::function<void()> on_usable);

}  // namespace kestrova
