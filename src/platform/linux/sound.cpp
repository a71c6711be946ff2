/*
 * Plays a chime, speaks a sentence, handles the mute switch of the default output and pauses media
 * players, all by running command-line programs. The chime is computed afresh for each alert and
 * piped to the player as raw samples. The object holds no state, so one shared instance serves all
 * callers.
 */
#include "platform/sound.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>

#include <fmt/core.h>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "platform/linux/espeak.hpp"
#include "system/processes/process.hpp"
#include "system/tasks.hpp"

namespace reva::platform {
namespace {

constexpr int samples_per_second = 22050;
// 22050 / 5 is 4410 samples, a fifth of a second, so the three notes last 0.6 seconds.
constexpr int samples_per_note = samples_per_second / 5;
constexpr double chime_notes_hertz[] = {880, 1108.7, 1318.5};
// About 26213 of 32767, so that no sample can overflow 16 bits.
constexpr double chime_peak = 0.8 * INT16_MAX;

/// Three rising notes as 16-bit samples, since no sound file is on every Linux machine.
std::string chime() {
  std::string samples;
  for (const double hertz : chime_notes_hertz) {
    for (int at = 0; at < samples_per_note; ++at) {
      // Falls from 1 towards 0 within each note, 0.5 at sample 2205, so that one note gives way to
      // the next without a click.
      const double fading = 1 - static_cast<double>(at) / samples_per_note;
      const double wave = std::sin(2 * std::numbers::pi * hertz * at / samples_per_second);
      const auto sample = static_cast<std::int16_t>(chime_peak * fading * wave);
      // Low byte first, as "s16le" in `play_alert` demands: 0x1234 is written as 0x34, 0x12.
      samples.append({static_cast<char>(sample), static_cast<char>(sample >> 8)});
    }
  }
  return samples;
}

// The C locale keeps the answer in the English that `is_muted` compares with. The exit status is
// not looked at, so a query without output reads as not muted.
std::string pactl(std::vector<std::string> args) {
  return process::run({"pactl", std::move(args), {}, {{"LC_ALL", "C"}}},
                      {.limit = Sound::time_limit})
      .output;
}

std::string call_bus(std::string_view name, const char* object, const char* method,
                     const std::stop_token& stop) {
  const process::Command send{
      "dbus-send",
      {"--session", "--print-reply=literal", fmt::format("--dest={}", name), object, method}};
  return unicode::lossy(process::run(send, {.limit = Sound::time_limit, .stop = stop}).output);
}

class LinuxSound : public Sound {
  void play_alert(const std::stop_token& stop) const override {
    const auto rate = fmt::format("--rate={}", samples_per_second);
    // Raw samples carry no header, so format, channels and rate must match what `chime` produces.
    process::run({"paplay", {"--raw", "--format=s16le", "--channels=1", rate}},
                 {.input = chime(), .stop = stop});
  }

  void say(const std::string& sentence, const std::stop_token& stop) const override {
    espeak::speak(sentence, "en", /*rate=*/1, stop);
  }

  bool is_muted() const override {
    return pactl({"get-sink-mute", "@DEFAULT_SINK@"}).starts_with("Mute: yes");
  }

  void set_muted(bool muted) const override {
    pactl({"set-sink-mute", "@DEFAULT_SINK@", muted ? "1" : "0"});
  }

  void pause_players(const std::stop_token& stop) const override {
    // The player names below are views into this string, which must live until the last call is
    // done.
    const auto names =
        call_bus("org.freedesktop.DBus", "/", "org.freedesktop.DBus.ListNames", stop);
    const auto players = lists::filter(text::words(names), [](std::string_view name) {
      return name.starts_with("org.mpris.MediaPlayer2.");
    });
    // Run side by side, so that the waits for players that do not answer need not add up. Pause
    // leaves a player that is already paused as it is.
    map_in_parallel(players, [&](std::string_view player) {
      return call_bus(player, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.Pause",
                      stop);
    });
  }
};

}  // namespace

const Sound& linux_sound() {
  static const LinuxSound sound;
  return sound;
}

}  // namespace reva::platform
