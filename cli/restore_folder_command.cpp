#include "cli/cli_commands.h"
namespace kestrova::cli {
int run_restore_folder_command(const RestoreFolderCommand&, std::ostream&, std::ostream&, bool) {
    return kExitFailure;
}
}  // namespace kestrova::cli
