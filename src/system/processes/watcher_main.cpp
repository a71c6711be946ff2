/*
 * Hands the whole process to the watcher, which leaves through `_exit`.
 */
#include "system/processes/watcher_program.hpp"

int main() { reva::process::run_watcher_program(); }
