#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/job/watch.hpp"
#include "base/enums.hpp"
#include "base/json.hpp"
#include "video/run/tool.hpp"
#include "video/tools/discovery.hpp"

/// HyperFrames as the desk runs it: on the desk's own Node, with a minimal environment, in a
/// composition folder, and its noisy trace lines kept away from the stage.
namespace reva::video::hyperframes {

enum class Quality { Draft, Looks, Delivery };
BOOST_DESCRIBE_ENUM(Quality, Draft, Looks, Delivery)

struct Limits {
  run::Seconds overall{600};
  run::Seconds silence{300};
};

/// One HyperFrames command ("check", "render", "snapshot") with its arguments.
run::ToolSpec spec(const tools::Toolchain& toolchain, std::string_view command,
                   const fs::path& folder, std::vector<std::string> arguments, Limits limits);
/// Runs it in a composition, once no page names an address outside it and every page carries the
/// policy that keeps its browser to the take's server; throws `Failed` when the folder is none or
/// the run can't start.
run::ToolRun start(const run::ToolSpec& spec, const agents::job::StopReceiver& stop,
                   const agents::job::Sink& sink);
/// The composition's length from its root page, when it says one.
std::optional<run::Seconds> composition_length(const fs::path& folder);
/// Whole milliseconds.
std::uint64_t elapsed_ms(const run::ToolRun& run);

}  // namespace reva::video::hyperframes
