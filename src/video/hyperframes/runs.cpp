/*
 * Runs HyperFrames commands in a composition folder and reads how long a composition says it
 * lasts. A caller builds a ToolSpec with `spec` and hands it to `start`, which checks and prepares
 * the folder before the process runs and turns a refusal to run into `Failed`. A run that began
 * but ended badly still comes back as a ToolRun, so the caller has to look at its outcome.
 * `composition_length` stands apart: it reads index.html alone and answers with nothing where the
 * page is unclear.
 */
#include "video/hyperframes/runs.hpp"

#include <cmath>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/unicode.hpp"
#include "video/failed.hpp"
#include "video/frames/offline.hpp"
#include "video/frames/policy.hpp"
#include "video/tools/runner.hpp"

namespace reva::video::hyperframes {

run::ToolSpec spec(const tools::Toolchain& toolchain, std::string_view command,
                   const fs::path& folder, std::vector<std::string> arguments, Limits limits) {
  auto made = tools::hyperframes_run(toolchain, command, std::move(arguments), folder);
  made.overall = limits.overall;
  made.silence = limits.silence;
  return made;
}

namespace {

bool noise(std::string_view text) {
  return text.contains("[Render:trace]") || text.contains("[initSession:") ||
         text.contains("[Render] Parallel capture worker phase");
}

}  // namespace

run::ToolRun start(const run::ToolSpec& spec, const agents::job::StopReceiver& stop,
                   const agents::job::Sink& sink) {
  std::error_code error;
  if (!fs::is_regular_file(spec.folder / "index.html", error)) {
    throw Failed(spec.folder.string() +
                 " has no index.html, so it isn't a HyperFrames composition.");
  }
  // Looked for before the policy is written and the process launched, so a folder refused here
  // gets neither.
  if (const auto remote = frames::first_remote_reference(spec.folder)) {
    throw Failed::lasting(
        fmt::format("{} of the video names {}, which Vellacord refuses: a video is made "
                    "offline.",
                    remote->file.lexically_relative(spec.folder).string(), remote->url));
  }
  frames::put_frame_policy(spec.folder);
  auto result = run::run(spec, stop, [&](const agents::job::JobEvent& event) {
    // Only notes are filtered. Every other kind of event reaches the sink, whatever text it
    // carries.
    if (const auto* note = std::get_if<agents::job::Note>(&event); note && noise(note->text))
      return;
    sink(event);
  });
  if (auto* refusal = std::get_if<std::string>(&result)) throw Failed(*refusal);
  return std::get<run::ToolRun>(std::move(result));
}

std::uint64_t elapsed_ms(const run::ToolRun& run) {
  return static_cast<std::uint64_t>(run.elapsed.count());
}

namespace {

bool space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::optional<std::string_view> duration_value(std::string_view tag) {
  constexpr std::string_view name = "data-duration";
  // The name has to stand alone as an attribute: `x-data-duration` fails the whitespace test
  // before it, `data-duration-max` the `=` test after it, and both send the search on to the next
  // match.
  for (auto at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    if (at == 0 || !space(tag[at - 1])) continue;
    auto rest = tag.substr(at + name.size());
    while (!rest.empty() && space(rest.front())) rest.remove_prefix(1);
    if (!rest.starts_with('=')) continue;
    rest.remove_prefix(1);
    while (!rest.empty() && space(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    if (rest.front() == '"' || rest.front() == '\'') {
      const auto close = rest.find(rest.front(), 1);
      if (close == std::string_view::npos) return std::nullopt;
      return text::trim(rest.substr(1, close - 1));
    }
    std::size_t end = 0;
    while (end < rest.size() && !space(rest[end]) && rest[end] != '>') ++end;
    return text::trim(rest.substr(0, end));
  }
  return std::nullopt;
}

}  // namespace

std::optional<run::Seconds> composition_length(const fs::path& folder) {
  const auto page = files::try_read(folder / "index.html");
  if (!page || !unicode::is_valid(*page)) return std::nullopt;
  const auto id = page->find("data-composition-id");
  if (id == std::string::npos) return std::nullopt;
  // Cuts out the tag around the id, from the nearest `<` before it up to the next `>`. In `<div
  // data-duration="12.5" data-composition-id="a">` the value read is 12.5, whichever attribute
  // comes first.
  const auto open = page->rfind('<', id);
  const auto close = page->find('>', id);
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  const auto value = duration_value(std::string_view(*page).substr(open, close - open));
  if (!value) return std::nullopt;
  const auto seconds = text::parse<double>(*value);
  // NaN, infinity, zero, negatives and anything above 1e9 count as no length, so a caller that
  // gets one can divide by it.
  if (!seconds || !std::isfinite(*seconds) || *seconds <= 0 || *seconds > 1e9) return std::nullopt;
  return run::Seconds{*seconds};
}

}  // namespace reva::video::hyperframes
