#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string_view>

#include "audio/discovery.hpp"
#include "storage/feed.hpp"
#include "system/processes/child.hpp"

/// The voice engines as programs: the one place that builds their command lines and runs them.
namespace reva::audio {

inline constexpr std::chrono::seconds piper_line_limit{300};
inline constexpr std::chrono::seconds script_limit{3600};

/// Voices the text given on standard input into `segment` with the voice's model.
process::Command piper_command(const FoundEngine& piper, const fs::path& model,
                               const fs::path& segment);
process::Command script_command(const fs::path& python, const fs::path& script);

/// These throw the run's failure, whose text names the exit status and what the child said last.
/// `started`, if any, is called once the engine runs (`process::RunOptions::on_start`).
void run_piper(const process::Command& command, std::string_view text, const std::stop_token& stop,
               const std::function<void()>& started = {});
/// Says each line that the script prints.
void run_render_script(const execution_log::Feed& feed, const process::Command& command,
                       const std::stop_token& stop, const std::function<void()>& started = {});

}  // namespace reva::audio
