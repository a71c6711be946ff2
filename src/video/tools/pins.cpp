/*
 * Gathers what is needed to install the desk's own Node: the learner's npm settings, the registry
 * they lead to and the pinned package for this computer, if there is one.
 */
#include "agents/job/spec.hpp"
#include "base/embedded.hpp"
#include "system/processes/programs.hpp"
#include "video/tools/install.hpp"

namespace reva::video::tools {

NodeSource NodeSource::built_in() {
  auto learner = npm_settings(agents::job::desk_environment(), {.home = process::home_folder(),
                                                                .node = process::resolve("node"),
                                                                .npm = process::resolve("npm")});
  const auto node = node_package_here();
  const auto lock = embedded::file("resources/video-tools/node/package-lock.json");
  // The registry comes first because the next member moves `learner` away, and members are
  // initialised in the order written.
  return {.registry = npm_registry(learner, REVA_NPM_REGISTRY),
          .settings = std::move(learner),
          .packages = node ? pinned_node(lock, *node) : std::nullopt};
}

}  // namespace reva::video::tools
