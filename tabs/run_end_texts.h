#pragma once

// The texts that tell of a backup that completed with failed files: the
// worker's last line, the Backup tab's warning and the shutdown countdown
// share them.

#include <QString>

namespace kestrova {

// "1 file could not be backed up", "3 files could not be backed up".
QString files_not_backed_up_text(int failed_files);

// Where the user sees which files failed, and why.
QString failed_files_shown_where_text();

}  // namespace kestrova
