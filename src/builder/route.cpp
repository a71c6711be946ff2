/*
 * Picks the tutor for a builder job from the brief's three fields, falling back on the generator's
 * current choice.
 */
#include "builder/route.hpp"

#include "domain/classes/tutor.hpp"

namespace reva::class_builder {

agents::Choice builder_route(std::string_view agent, std::string_view model,
                             std::string_view custom_bin, const Generator& generator) {
  auto current = generator.current_choice();
  const auto named = domain::classes::named_tutor(
      {std::string{agent}, std::string{model}, std::string{custom_bin}});
  if (!named) return current;
  // The desk's custom_bin is never carried over here: a named tutor without one gets an empty
  // string.
  return {.agent = named->provider,
          .model = named->model.empty() ? std::move(current.model) : named->model,
          .custom_bin = named->custom_agent_bin.value_or("")};
}

}  // namespace reva::class_builder
