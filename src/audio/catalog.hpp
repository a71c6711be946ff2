#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

/// The engines and voices that listening mode knows, in the order that every list shows them.
namespace reva::audio {

struct Engine {
  std::string_view id;
  std::string_view label;
  std::string_view blurb;
  std::string_view description;
};

struct Voice {
  std::string_view id;
  std::string_view engine;
  std::string_view label;
  std::string_view language;
  std::string_view hint;
  /// The download of a Piper voice; the others come with their model.
  std::uint32_t size_mb;
};

std::span<const Engine> engines();
std::span<const Voice> voices();
std::optional<Voice> voice(std::string_view id);

}  // namespace reva::audio
