/*
 * Tears the shared state down, dropping posted work last because tasks still running could post
 * more.
 */
#include "shell/state.hpp"

namespace reva::state {

AppState::~AppState() {
  jobs.interrupt_all_for_quit();
  installs.stop_for_quit();
  tasks.stop_and_join();
  desktop.drop_posted();
}

}  // namespace reva::state
