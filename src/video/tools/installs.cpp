/*
 * Lets one install run at a time and carries a stop to it, then turns what its tools print into
 * events and recorded steps. `begin` hands out a guard and a receiver: the install counts as
 * running until the guard is dropped, and a stop offered to `Installs` arrives at the receiver,
 * which `Install` consults. Output from a tool is tidied into plain lines, and byte counts found
 * in them become download progress.
 */
#include "video/tools/installs.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/incoming.hpp"
#include "base/text.hpp"
#include "video/tools/layout.hpp"

namespace reva::video::tools {

InstallGuard::~InstallGuard() {
  // A guard that was moved from must leave before the lock: `begin` still holds the mutex while
  // its emptied temporaries are destroyed, and locking again would hang.
  if (installs_ == nullptr) return;
  const std::scoped_lock lock{installs_->mutex_};
  // The number is compared so that a guard can't clear an install other than its own.
  if (installs_->current_ && installs_->current_->seq == seq_) installs_->current_.reset();
}

std::variant<std::pair<InstallGuard, StopReceiver>, std::string> Installs::begin() {
  const std::scoped_lock lock{mutex_};
  // Checked under the same lock that sets `current_`, so two callers can't both start.
  if (current_) return std::string{"The video tools are already being installed."};
  auto [sender, receiver] = agents::job::StopSignal::make();
  ++count_;
  current_.emplace(Current{.stop = std::move(sender), .seq = count_});
  return std::pair{InstallGuard{*this, count_}, std::move(receiver)};
}

bool Installs::cancel() {
  const std::scoped_lock lock{mutex_};
  // A cancelled install stays current until its guard goes, so until then a new one is refused and
  // another cancel also answers true.
  if (!current_) return false;
  current_->stop.offer(StopKind::Learner);
  return true;
}

void Installs::stop_for_quit() {
  const std::scoped_lock lock{mutex_};
  if (!current_) return;
  current_->stop.offer(StopKind::Quit);
}

bool Installs::installing() const {
  const std::scoped_lock lock{mutex_};
  return current_.has_value();
}

// What an install says is shown, logged and kept, and a proxy or registry of the learner's
// settings may carry a password.
void Install::begin(std::string_view step) const { sink_(InstallBegin{incoming::report(step)}); }

void Install::end(std::string_view step, bool ok, std::string output) {
  pyenv::Step recorded{
      .step = incoming::report(step), .ok = ok, .output = incoming::report(output)};
  // The sink gets the step before it is moved into `steps_`; both hold the same reported text.
  sink_(InstallEnd{recorded});
  steps_.push_back(std::move(recorded));
}

void Install::say(std::string_view line) const { sink_(InstallLine{incoming::report(line)}); }

std::optional<InstallHalt> Install::stopped() const {
  if (const auto kind = stop.current()) return InstallHalt{kind};
  return std::nullopt;
}

// A run that could not start is recorded here as a failed step. A finished one is returned
// unrecorded, for the caller to judge, and a stop by the learner or the quit becomes a halt
// without a step.
OrHalt<run::ToolRun> Install::tool(const run::ToolSpec& spec, std::string_view step) {
  const auto on_event = [&](const agents::job::JobEvent& happened) {
    if (const auto* note = std::get_if<agents::job::Note>(&happened)) {
      std::string_view said = note->text;
      // Drops everything up to the first separator: "a · b · c" becomes "b · c".
      if (const auto at = said.find(" · "); at != std::string_view::npos) {
        said.remove_prefix(at + std::string_view{" · "}.size());
      }
      const auto line = plain_line(said);
      if (line.empty()) return;
      // A line with byte counts goes out twice, as progress and as text.
      if (const auto pair = download_bytes(line)) {
        progress({.step = std::string{step}, .done = pair->first, .total = pair->second});
      }
      say(line);
    }
  };
  auto result = run::run(spec, stop, on_event);
  if (auto* refusal = std::get_if<std::string>(&result)) {
    end(step, false, std::move(*refusal));
    return InstallHalt::failed();
  }
  auto& finished = std::get<run::ToolRun>(result);
  // A tool asked to end by the stop may end before the run sees the stop.
  const auto kind = finished.stopped ? finished.stopped : stop.current();
  // Any other kind of stop leaves the run to the caller, with `stopped` still set in it.
  if (kind == StopKind::Learner || kind == StopKind::Quit) return InstallHalt{kind};
  return std::move(finished);
}

OrHalt<run::ToolRun> Install::hyperframes_says(const NodeFound& node,
                                               std::vector<std::string> arguments,
                                               std::string_view step) {
  auto spec = run::ToolSpec::make("HyperFrames", node.node, tools_home(profile));
  // Node takes its first argument as the script and passes the rest on to it.
  arguments.insert(arguments.begin(), hyperframes_entry(profile).string());
  spec.arguments = std::move(arguments);
  spec.env = hyperframes_env(tools_home(profile).string());
  spec.overall = agents::job::Seconds{120};
  spec.silence = agents::job::Seconds{120};
  return tool(spec, step);
}

std::string plain_line(std::string_view text) {
  // Spaced dashes go before bare ones, so "Done — ready" becomes "Done, ready" and not "Done -
  // ready".
  auto line = text::replace_all(text, " — ", ", ");
  line = text::replace_all(line, " – ", ", ");
  line = text::replace_all(line, "—", "-");
  line = text::replace_all(line, "–", "-");
  std::string_view rest = line;
  while (rest.ends_with('.')) rest.remove_suffix(1);
  // Trimmed after the full stops, since removing them can bare a space: "Wait ..." ends as "Wait".
  return std::string{text::trim_end(rest)};
}

// Number and unit must be separate words: "12.5 MB" gives 13107200, "12.5MB" nothing. Words after
// the unit are ignored.
std::optional<std::uint64_t> size(std::string_view text) {
  const auto pieces = text::words(text);
  if (pieces.size() < 2) return std::nullopt;
  double number = 0;
  const auto first = pieces[0];
  const auto [end, failure] = std::from_chars(first.data(), first.data() + first.size(), number);
  // The whole word must be a number, so "1,5" is refused rather than read as 1.
  if (failure != std::errc{} || end != first.data() + first.size()) return std::nullopt;
  double unit = 0;
  if (pieces[1] == "B")
    unit = 1;
  else if (pieces[1] == "KB" || pieces[1] == "kB")
    unit = 1024;
  else if (pieces[1] == "MB")
    unit = 1048576;
  else if (pieces[1] == "GB")
    unit = 1073741824;
  else
    return std::nullopt;
  // `from_chars` also reads "inf" and "nan".
  if (number < 0 || !std::isfinite(number)) return std::nullopt;
  const double bytes = number * unit;
  // The bound is 2^64. Converting a double that large to the integer is undefined, so it is capped
  // first.
  if (bytes >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(bytes);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> download_bytes(std::string_view text) {
  // The last bracket counts, so "shell (x64) (1.5 MB / 98 MB)" still gives 1572864 and 102760448.
  const auto open = text.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = text.find(')', open);
  if (close == std::string_view::npos) return std::nullopt;
  const auto sides = text::split_once(text.substr(open + 1, close - open - 1), "/");
  if (!sides) return std::nullopt;
  const auto done = size(sides->first);
  const auto total = size(sides->second);
  if (!done || !total) return std::nullopt;
  // The total may be 0 or less than what is done; neither is checked here.
  return std::pair{*done, *total};
}

}  // namespace reva::video::tools
