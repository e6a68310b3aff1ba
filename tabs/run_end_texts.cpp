#include "tabs/run_end_texts.h"

namespace kestrova {

QString files_not_backed_up_text(int failed_files) {
    if (failed_files == 1) {
        return QStringLiteral("1 file could not be backed up");
    }
    return QStringLiteral("%1 files could not be backed up").arg(failed_files);
}

QString failed_files_shown_where_text() {
    return QStringLiteral(
        "The Failed column of Recent Backups counts them: double-click its number to see "
        "which files could not be backed up, and why.");
}

}  // namespace kestrova
