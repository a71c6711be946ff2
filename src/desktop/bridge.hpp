#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "commands/table.hpp"
#include "commands/wire.hpp"
#include "desktop/media_server.hpp"
#include "shell/state.hpp"

namespace reva::desktop {

/// The script that gives a window's pages `window.desk`, and on Linux their speech.
std::string bridge_script(std::string_view window_label);

/// Where the calls of the pages arrive, on the window thread. Every window may call the desk's
/// commands. Those of the host ("plugin:opener|open_url") are granted window by window.
class Bridge {
 public:
  Bridge(AppState& state, const MediaServer& media);

  /// Reads a message of a page and hands what it asks to `then` on the window thread. A long one,
  /// a profile archive to restore say, is read on a task meanwhile, as reading it takes seconds;
  /// what its call claims of the desk, it claims at once. The message is handed over, so that the
  /// window thread never copies an archive's text.
  void read(std::string message, std::function<void(commands::wire::Request)> then);

  /// Answers exactly once: before returning, or later and from any thread.
  void dispatch(std::string_view window_label, commands::Call call, commands::Responder respond);

 private:
  using Work = std::function<std::string(const std::stop_token&)>;

  /// The reply as JSON, or the work that will give it.
  using Outcome = std::variant<std::string, Work>;
  using Handler = Outcome (Bridge::*)(const json::Node& args);

  static Handler granted(std::string_view command, std::string_view window_label);

  Outcome listen(const json::Node& args);
  Outcome resolve_directory(const json::Node& args);
  Outcome media_url(const json::Node& args);
  Outcome open_url(const json::Node& args);
  Outcome open_path(const json::Node& args);
  Outcome reveal_item_in_dir(const json::Node& args);
  Outcome voices(const json::Node& args);
  Outcome find_voice(const json::Node& args);
  Outcome speak(const json::Node& args);
  Outcome cancel_speech(const json::Node& args);

  /// The path in `args`, if the pages may have the system open it.
  fs::path openable(const json::Node& args) const;

  AppState& state_;
  const commands::Table commands_;
  const MediaServer& media_;
  std::stop_source speech_;
};

}  // namespace reva::desktop
