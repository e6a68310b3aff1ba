/*
 * Hands the process to run_kestrova and returns its result as exit status.
 */
#include "app/startup.h"

int main(int argc, char** argv) {
    return kestrova::run_kestrova(argc, argv);
}
