#include "system/services.hpp"
#include "video/tools/install.hpp"

namespace reva::video::tools {

NodeSource NodeSource::built_in() {
  return {.origin = services::node_dist.origin(), .list_sha256 = REVA_NODE_SHASUMS_SHA256};
}

}  // namespace reva::video::tools
