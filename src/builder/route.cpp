#include "builder/route.hpp"

#include "agents/runner_id.hpp"

namespace reva::class_builder {

agents::Choice builder_route(std::string_view agent, std::string_view model,
                             std::string_view custom_bin, const Generator& generator) {
  const auto current = generator.current_choice();
  agents::Choice route{.agent = agent.empty() ? current.agent : std::string{agent},
                       .model = model.empty() ? current.model : std::string{model},
                       .custom_bin = current.custom_bin};
  if (agents::parse_runner(route.agent) == agents::RunnerId::CustomCli) {
    route.custom_bin = custom_bin;
  }
  return route;
}

}  // namespace reva::class_builder
