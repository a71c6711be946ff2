#pragma once

#include <chrono>
#include <stop_token>
#include <string>

#include "platform/host.hpp"

namespace reva::platform {

/// The machine's sound output. Every call waits for a program, and throws when that cannot be run.
class Sound {
 public:
  /// For muting and unmuting, which no stop interrupts.
  static constexpr std::chrono::seconds time_limit{10};

  virtual ~Sound() = default;

  virtual void play_alert(const std::stop_token& stop) const = 0;
  virtual void say(const std::string& sentence, const std::stop_token& stop) const = 0;

  virtual bool is_muted() const = 0;
  virtual void set_muted(bool muted) const = 0;
  /// Pauses the media players that are running, and starts none.
  virtual void pause_players(const std::stop_token& stop) const = 0;
};

/// Through `afplay`, `say` and `osascript`.
const Sound& macos_sound();
/// Through `paplay`, `espeak-ng`, `pactl` and the players' MPRIS interface.
const Sound& linux_sound();

inline const Sound& sound() { return is_macos ? macos_sound() : linux_sound(); }

}  // namespace reva::platform
