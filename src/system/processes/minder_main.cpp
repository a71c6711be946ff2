/*
 * Gives the minder's program its entry point, which never returns.
 */
#include "system/processes/minder_program.hpp"

int main() { reva::process::run_minder_program(); }
