#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The lines a tool prints, as the desk reads and shows them.
namespace reva::video::run {

/// A line fit to show: no escape sequences, no control characters, trimmed.
std::string clean(std::string_view text);
/// A progress line as it stands between frames: without a spinner's frame before it and the
/// full stops after it, which change while it says the same.
std::string_view steady(std::string_view line);

/// Whether a progress line says something new.
struct Shown {
  bool fresh(std::string_view line);

  std::string last;
  bool had_percent = false;
  std::uint32_t percent = 0;
};

}  // namespace reva::video::run
