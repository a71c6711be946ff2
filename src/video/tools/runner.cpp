/*
 * Turns the tools found on this machine into run specifications and starts none of them itself. A
 * HyperFrames command becomes a Node run, which gets the browser and FFmpeg paths, the offline
 * variables and a preloaded script through its environment. FFmpeg and ffprobe runs are built
 * directly and carry their own time limits.
 */
#include "video/tools/runner.hpp"

#include "base/embedded.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "video/tools/layout.hpp"

namespace reva::video::tools {
namespace {

std::optional<std::string> text_of(const std::optional<fs::path>& path) {
  return path ? std::optional{path->string()} : std::nullopt;
}

/// Node's option that loads the script which lets the frames' browsers reach the take's own
/// server, and only it, on loopback; the script is written into the tools' home.
std::string own_servers_option(const fs::path& home) {
  const auto script = home / "own-servers.cjs";
  const auto content = embedded::file("resources/offline/own-servers.cjs");
  // The script is compared on each call and written only when it is missing or differs, so a
  // changed copy is put right before Node loads it.
  if (files::try_read(script) != content) {
    files::make_private_folder(home);
    files::write_whole(script, content, files::owner_only);
  }
  std::string quoted;
  // Node splits NODE_OPTIONS at spaces unless they stand in double quotes, where a backslash
  // escapes. The folder "/home/a b" therefore gives --require="/home/a b/own-servers.cjs".
  for (const char c : script.string()) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "--require=\"" + quoted + "\"";
}

}  // namespace

std::variant<Toolchain, std::string> toolchain(const fs::path& data_dir) {
  return toolchain_from(data_dir, discover(data_dir, Machine::current(), Pin::built_in()));
}

run::ToolSpec browsing_run(const Toolchain& tools, std::string label,
                           std::vector<std::string> arguments, const fs::path& folder) {
  auto spec = run::ToolSpec::make(std::move(label), tools.node, folder);
  spec.arguments = std::move(arguments);
  spec.env = hyperframes_env(tools.home.string(), tools.chrome.string(), text_of(tools.ffmpeg),
                             text_of(tools.ffprobe));
  for (auto& pair : offline_env()) spec.env.push_back(std::move(pair));
  // Passed through the environment rather than as an argument, so that Node processes which
  // inherit it load the script too.
  spec.env.emplace_back("NODE_OPTIONS", own_servers_option(tools.home));
  return spec;
}

run::ToolSpec hyperframes_run(const Toolchain& tools, std::string_view command,
                              std::vector<std::string> arguments, const fs::path& folder) {
  // Node takes its first argument as the script to run, so the entry and the command must stand
  // ahead of the caller's arguments.
  arguments.insert(arguments.begin(), {tools.entry.string(), std::string{command}});
  return browsing_run(tools, "HyperFrames " + std::string{command}, std::move(arguments), folder);
}

run::ToolSpec ffmpeg_run(const Toolchain& tools, std::string label,
                         std::vector<std::string> arguments, const fs::path& folder) {
  if (!tools.ffmpeg) throw Refusal("FFmpeg isn't on this machine, so the video can't be encoded.");
  auto spec = run::ToolSpec::make(std::move(label), *tools.ffmpeg, folder);
  // `-nostdin` keeps FFmpeg from waiting for keys or reading them. These are global options, so
  // they go before the caller's inputs and outputs.
  arguments.insert(arguments.begin(), {"-hide_banner", "-nostdin", "-nostats"});
  spec.arguments = std::move(arguments);
  spec.overall = agents::job::Seconds{300};
  spec.silence = agents::job::Seconds{120};
  spec.show_stdout = false;
  return spec;
}

run::ToolSpec ffprobe_run(const Toolchain& tools, std::vector<std::string> arguments,
                          const fs::path& folder) {
  // Checked before the path is dereferenced below, as FFmpeg can be present without ffprobe.
  if (!tools.ffprobe)
    throw Refusal("ffprobe isn't on this machine, so the video can't be measured.");
  auto spec = run::ToolSpec::make("ffprobe", *tools.ffprobe, folder);
  spec.arguments = std::move(arguments);
  spec.overall = agents::job::Seconds{60};
  spec.silence = agents::job::Seconds{60};
  spec.keep_stdout = 4096;
  spec.show_stdout = false;
  return spec;
}

}  // namespace reva::video::tools
