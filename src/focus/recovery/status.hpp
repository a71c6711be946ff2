#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/json/record.hpp"
#include "platform/desktop.hpp"

/// How the way out through the recovery console is explained to the learner.
namespace reva::recovery {

inline constexpr platform::Shortcut shortcut{
    .control = true, .alt = true, .shift = true, .key = 'U'};
/// This many presses of the shortcut within this time release the desk without the console.
inline constexpr std::size_t valve_presses = 5;
inline constexpr std::chrono::seconds valve_time{10};

struct Key {
  std::string glyph;
  std::string name;
};
BOOST_DESCRIBE_STRUCT(Key, (), (glyph, name))

/// The shortcut, in this system's words.
struct Combination {
  std::string platform;
  std::string label;
  std::vector<Key> keys;
  std::string note;
};
BOOST_DESCRIBE_STRUCT(Combination, (), (platform, label, keys, note))

/// One of the console's commands that lead to a release.
struct Rung {
  std::string command;
  std::string what;
};
BOOST_DESCRIBE_STRUCT(Rung, (), (command, what))

struct Status {
  Combination combination;
  /// Whether the system has granted the shortcut.
  bool registered = false;
  std::size_t valve_presses = 0;
  std::int64_t valve_seconds = 0;
  std::vector<Rung> ladder;
};
BOOST_DESCRIBE_STRUCT(Status, (), (combination, registered, valve_presses, valve_seconds, ladder))

Combination combination();
std::vector<Rung> ladder();
Status status(bool registered);

}  // namespace reva::recovery
