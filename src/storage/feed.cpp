#include "storage/feed.hpp"

#include "base/incoming.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"

namespace reva::execution_log {

RunGuard::~RunGuard() {
  if (current_) current_->replace(std::nullopt);
}

RunGuard Feed::begin(std::string run_id, std::string course_id) const {
  current_->replace(Run{std::move(run_id), std::move(course_id)});
  return RunGuard{current_};
}

std::optional<Run> Feed::current() const { return current_->copy(); }

void Feed::say(std::string_view line) const {
  // One stored line of broken text would make its whole run unreadable; a line that quotes a
  // proxy or an address keeps its password out of the log, its events and the archive.
  if (listener_) listener_({incoming::report(unicode::lossy(line)), current()});
}

void Feed::say_output(std::string_view line, std::string_view indent) const {
  if (!text::is_blank(line)) say(std::string{indent}.append(text::trim_end(line)));
}

}  // namespace reva::execution_log
