/*
 * Passes the process arguments to the tool and returns its exit code.
 */
#include "cli/cli_commands.h"

int main(int argc, char** argv) {
    return kestrova::cli::run(argc, argv);
}
