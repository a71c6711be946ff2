// What a tool's run says of how it ended, in the learner's sentence.

#include <algorithm>

#include <fmt/format.h>

#include "base/text.hpp"
#include "video/run/tool.hpp"

namespace reva::video::run {
namespace {

/// A line of a bar that fills as a job goes on, in blocks of the kind HyperFrames draws.
bool is_progress_bar(const std::string& line) {
  return line.starts_with("\u2588") || line.starts_with("\u2591");
}

// A stop reason is tested before the exit code, as a run can carry both when a failure mark turns
// up after the tool has exited. An empty `stopped` equals none of the kinds and falls through to
// the code.
std::string failure_head(const ToolRun& run, std::string_view label) {
  const auto& stopped = run.stopped;
  const auto& code = run.code;
  std::string head;
  using enum StopKind;
  if (stopped == Idle) {
    head = fmt::format("{} wrote nothing for too long, so it was stopped.", label);
  } else if (stopped == Timeout) {
    head = fmt::format("{} ran past its time limit, so it was stopped.", label);
  } else if (stopped == Learner) {
    head = fmt::format("{} was cancelled.", label);
  } else if (stopped == Quit) {
    head = fmt::format("{} was stopped because the desk is quitting.", label);
  } else if (stopped == ProcessFailed) {
    head = fmt::format("{} reported a failure, so it was stopped.", label);
  } else if (stopped) {
    head = fmt::format("{} was stopped ({}).", label, enums::name(*stopped));
  } else if (code) {
    head = fmt::format("{} exited with status {}.", label, *code);
  } else {
    // run leaves `code` empty when the status is negative.
    head = fmt::format("{} was ended by a signal.", label);
  }
  return head;
}

}  // namespace

std::string ToolRun::failure(std::string_view label) const {
  const auto head = failure_head(*this, label);
  if (lines.empty()) return head;
  // Takes the last 12 lines. The size test keeps the iterator from going before the start, so a
  // run with 5 lines shows those 5.
  const auto from = lines.size() > 12 ? lines.end() - 12 : lines.begin();
  return head + "\n" + text::join(std::vector<std::string>(from, lines.end()), "\n");
}

std::string ToolRun::brief_failure(std::string_view label) const {
  const auto head = failure_head(*this, label);
  // Searches from the newest line back past progress bars; if nothing but bars was kept, the head
  // stands alone.
  const auto said = std::find_if_not(lines.rbegin(), lines.rend(), is_progress_bar);
  return said == lines.rend() ? head : head + "\n" + *said;
}

std::optional<std::string> ToolRun::last_line(std::string_view needle) const {
  // Reading from the back gives the newest line that holds `needle`.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->contains(needle)) return *line;
  }
  return std::nullopt;
}

}  // namespace reva::video::run
