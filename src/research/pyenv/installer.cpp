/*
 * Runs the steps of an install and turns each into a recorded outcome. `run` wraps `capture` in
 * `attempt`, which announces the step, does the work and hands its output or error text to `push`;
 * `push` writes to the feed and appends to the list of steps.
 */
#include "research/pyenv/installer.hpp"

#include "agents/process.hpp"
#include "base/error.hpp"
#include "base/incoming.hpp"
#include "base/text.hpp"
#include "system/http.hpp"

namespace reva::pyenv {
namespace {

// Applies to each program and each download separately, not to the install as a whole.
constexpr std::chrono::minutes step_limit{20};
constexpr std::size_t kept_output_chars = 1200;
constexpr std::size_t kept_failure_chars = 1500;
constexpr std::size_t max_download_bytes = 256 << 20;

}  // namespace

// `try_emplace` does not overwrite, so a variable that the caller has set on the command keeps its
// value.
process::Command isolated(process::Command command) {
  for (const auto* variable : {"VIRTUAL_ENV", "PYTHONHOME", "PYTHONPATH"}) {
    command.environment.try_emplace(variable, std::nullopt);
  }
  return command;
}

bool Installer::run(std::string_view name, process::Command command) {
  return attempt(name, [&] { return capture(std::move(command)); });
}

bool Installer::attempt(std::string_view name, const std::function<std::string()>& work) {
  feed_.say(fmt::format("{}…", name));
  try {
    return push(name, true,
                text::trimmed(text::last_chars(incoming::report(work()), kept_output_chars)));
  } catch (const Stopped&) {
    // Stands ahead of the general handler so that a stop leaves the whole install instead of being
    // recorded as one failed step.
    throw;
  } catch (const std::exception& failure) {
    return push(
        name, false,
        std::string{text::last_chars(incoming::report(failure.what()), kept_failure_chars)});
  }
}

bool Installer::push(std::string_view name, bool ok, std::string output) {
  // pip and uv name the package index and the proxy they use, which may hold a password; what was
  // cut is masked already, before its cut.
  output = incoming::report(output);
  feed_.say(ok ? fmt::format("{}: done", name) : fmt::format("{}: failed\n{}", name, output));
  steps_.push_back({std::string{name}, ok, std::move(output)});
  return ok;
}

std::string Installer::capture(process::Command command) const {
  return agents::capture(
      isolated(std::move(command)),
      {.limit = step_limit,
       .on_line = [this](std::string_view line) { feed_.say_output(line, "  "); },
       .stop = stop_});
}

std::string Installer::download(const std::string& url) const {
  feed_.say("fetching " + url);
  auto response = http::send(
      {.url = url, .timeout = step_limit, .max_body_bytes = max_download_bytes, .stop = stop_});
  // The status is tested first, so the body of an error page is never handed on as the file.
  if (!response.ok()) throw Refusal("{} answered {}", url, response.status_text());
  if (response.truncated) throw Refusal("{} is larger than any release should be", url);
  return std::move(response.body);
}

}  // namespace reva::pyenv
