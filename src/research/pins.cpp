/*
 * Fills the pins by position from macros, so their order must match the fields' declaration order.
 */
#include "research/pins.hpp"

namespace reva::research {

Pins Pins::built_in() {
  return {REVA_UV_VERSION,          REVA_UV_TARGET,           REVA_UV_SHA256,
          REVA_SEARXNG_COMMIT,      REVA_SEARXNG_TREE_SHA256, REVA_VIBEVOICE_COMMIT,
          REVA_VIBEVOICE_ZIP_SHA256};
}

}  // namespace reva::research
