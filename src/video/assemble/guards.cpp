/*
 * Holds the cleanup that runs on success and on failure alike, and the parsing that turns
 * HyperFrames' printed lines into a font failure or a progress count.
 */
#include "video/assemble/guards.hpp"

#include "base/text.hpp"

namespace reva::video::assemble {

Partial::~Partial() {
  std::error_code ignored;
  fs::remove(file_, ignored);
  // `remove` fails on a folder that still holds something, and that failure is what keeps other
  // outputs there.
  if (file_.has_parent_path()) fs::remove(file_.parent_path(), ignored);
}

Scratch::~Scratch() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void FontRecord::note(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (!line_) line_ = std::string(line);
}

std::optional<std::string> FontRecord::line() const {
  const std::lock_guard lock(mutex_);
  return line_;
}

std::optional<Failed> fetched(const FontRecord& found) {
  const auto line = found.line();
  if (!line) return std::nullopt;
  return Failed::lasting(
      "HyperFrames went to fetch a font (" + text::trimmed(*line) +
      "). A video is made offline with the fonts Vellacord ships, so it stops here.");
}

namespace {

std::optional<std::uint64_t> count(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  return text::parse<std::uint64_t>(digits);
}

}  // namespace

// "Capturing frame 12/240 (5%)" gives (12, 240), as the total ends at its first non-digit. A total
// of 0, a count above the total such as 241/240, or a space after the slash gives nothing.
std::optional<std::pair<std::uint64_t, std::uint64_t>> captured(std::string_view line) {
  constexpr std::string_view marker = "Capturing frame ";
  const auto at = line.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const auto rest = line.substr(at + marker.size());
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto done = count(text::trim(rest.substr(0, slash)));
  const auto after = rest.substr(slash + 1);
  const auto total = count(after.substr(0, after.find_first_not_of("0123456789")));
  if (!done || !total || *total < 1 || *done > *total) return std::nullopt;
  return std::pair{*done, *total};
}

// The JSON format matters: `loudnorm_report` finds the measurement by its braces.
std::string measuring() { return "loudnorm=I=-16:TP=-1.5:LRA=11:print_format=json"; }

}  // namespace reva::video::assemble
