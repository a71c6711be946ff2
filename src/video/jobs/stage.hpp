#pragma once

#include <string>

#include "agents/eligibility.hpp"
#include "agents/job/run.hpp"
#include "video/jobs/registry.hpp"

namespace reva::video::jobs {

/// What one agent stage of a take runs with.
struct StageDesk {
  JobRegistry& registry;
  agents::eligibility::EligibilityCache& eligibility;
  const agents::Runner& runner;
  agents::job::RunSettings settings;
};

/// Runs an agent stage of a take on a runner that may make videos. Throws `GenError`.
agents::job::StageRun run_stage(StageDesk& desk, const std::string& take,
                                const agents::job::JobSpec& spec, const agents::job::Sink& sink);
/// Runs it registered, with the take's row kept in step before, during and after it.
agents::job::StageRun run_registered(StageDesk& desk, const std::string& take,
                                     const agents::job::JobSpec& spec,
                                     const agents::job::Sink& sink);

}  // namespace reva::video::jobs
