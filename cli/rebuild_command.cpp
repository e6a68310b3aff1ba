#include "cli/cli_commands.h"
namespace kestrova::cli {
int run_rebuild_command(const RebuildCommand&, std::ostream&, std::ostream&, bool) {
    return kExitFailure;
}
}  // namespace kestrova::cli
