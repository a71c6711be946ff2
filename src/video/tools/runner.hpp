#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "video/run/tool.hpp"
#include "video/tools/discovery.hpp"

/// How the video pipeline runs its outside tools: HyperFrames on the desk's Node with the found
/// headless shell, and the machine's FFmpeg and ffprobe. Each gives a `run::ToolSpec` to pass
/// to `run::run` with the stage's stop signal.
namespace reva::video::tools {

/// The tools as they are now, or the sentence that says which is missing.
std::variant<Toolchain, std::string> toolchain(const fs::path& data_dir);

/// A Node program of the tools that opens browsers on a lesson's content, in `folder`: offline,
/// and every browser it starts held to the frames' rules (`resources/offline/own-servers.cjs`).
run::ToolSpec browsing_run(const Toolchain& tools, std::string label,
                           std::vector<std::string> arguments, const fs::path& folder);
/// `hyperframes <command> <arguments>` in the composition's folder, labelled "HyperFrames " and
/// the command. The caller sets its limits and what output it keeps.
run::ToolSpec hyperframes_run(const Toolchain& tools, std::string_view command,
                              std::vector<std::string> arguments, const fs::path& folder);
/// FFmpeg without its banner, standard input or statistics, ahead of the arguments. Throws
/// `Refusal` when the machine has no FFmpeg.
run::ToolSpec ffmpeg_run(const Toolchain& tools, std::string label,
                         std::vector<std::string> arguments, const fs::path& folder);
/// ffprobe, keeping 4096 bytes of what it prints. Throws `Refusal` when there is none.
run::ToolSpec ffprobe_run(const Toolchain& tools, std::vector<std::string> arguments,
                          const fs::path& folder);

}  // namespace reva::video::tools
