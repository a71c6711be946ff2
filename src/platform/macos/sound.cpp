/*
 * Plays, speaks, mutes and pauses by running macOS command-line programs and waiting for each.
 * Muting and pausing go through one AppleScript helper with a time limit; the alert and speech are
 * given only a stop token.
 */
#include "platform/sound.hpp"

#include <fmt/core.h>

#include "base/text.hpp"
#include "system/processes/process.hpp"
#include "system/tasks.hpp"

namespace reva::platform {
namespace {

constexpr std::string_view players[] = {"Music", "Spotify", "TV", "QuickTime Player",
                                        "VLC",   "IINA"};

// The default token can never ask for a stop, so muting is bounded by the time limit alone.
std::string run_script(std::string script, const std::stop_token& stop = {}) {
  return process::run({"osascript", {"-e", std::move(script)}},
                      {.limit = Sound::time_limit, .stop = stop})
      .output;
}

class MacSound : public Sound {
  void play_alert(const std::stop_token& stop) const override {
    process::run({"afplay", {"-v", "4", "/System/Library/Sounds/Sosumi.aiff"}}, {.stop = stop});
  }

  void say(const std::string& sentence, const std::stop_token& stop) const override {
    process::run({"say", {sentence}}, {.stop = stop});
  }

  bool is_muted() const override {
    const auto answer = unicode::lossy(run_script("output muted of (get volume settings)"));
    // The answer ends in a newline, hence the trim. Anything but "true", even empty output, counts
    // as not muted.
    return text::trim(answer) == "true";
  }

  void set_muted(bool muted) const override {
    run_script(fmt::format("set volume output muted {}", muted));
  }

  void pause_players(const std::stop_token& stop) const override {
    // All at once: a script hangs while the system asks whether the desk may control its player.
    map_in_parallel(players, [&](std::string_view player) {
      // The running check comes first because telling an application to pause would launch it.
      return run_script(
          fmt::format(R"(if application "{0}" is running then tell application "{0}" to pause)",
                      player),
          stop);
    });
  }
};

}  // namespace

const Sound& macos_sound() {
  static const MacSound sound;
  return sound;
}

}  // namespace reva::platform
