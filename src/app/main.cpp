/*
 * Passes the arguments and the built-in update settings to `run`.
 */
#include "app/run.hpp"

int main(int argc, char** argv) {
  return reva::app::run({argv, argv + argc},
                        {.update_origin = REVA_UPDATE_ORIGIN, .update_key = REVA_UPDATE_KEY});
}
