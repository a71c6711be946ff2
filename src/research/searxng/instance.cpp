/*
 * Finds, probes, launches and ends a SearXNG server that runs as a detached process. Nothing is
 * held in memory here between calls: the pid file, checked against the live process's command
 * line, tells which instance belongs to a home, and HTTP probes tell whether an address answers.
 * start() probes, launches, records the pid and polls until a deadline; stop() and status() come
 * back through that pid file. The two kinds of evidence are independent, so an address can answer
 * while no pid is known.
 */
#include "research/searxng/instance.hpp"

#include <csignal>

#include "base/credentials.hpp"
#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "platform/host.hpp"
#include "research/addresses.hpp"
#include "research/client.hpp"
#include "research/pyenv/environment.hpp"
#include "research/pyenv/interpreters.hpp"
#include "research/searxng/home.hpp"
#include "system/processes/process.hpp"
#include "system/tasks.hpp"

namespace reva::searxng {
namespace {

using namespace std::chrono_literals;

constexpr auto probe_timeout = 1500ms;
// Checked before each round of probes, so a round that begins just inside it can run past it by
// two probe timeouts, 3 seconds.
constexpr auto start_patience = 40s;
constexpr auto pause_between_probes = 700ms;
constexpr std::size_t status_log_lines = 20;
constexpr const char* server_module = "searx.webapp";
constexpr const char* settings_variable = "SEARXNG_SETTINGS_PATH";

/// The arguments and the environment that a process was started with, each between spaces.
std::string launch_line(pid_t pid) {
  if constexpr (platform::is_macos) {
    const auto listed =
        process::run({"/bin/ps", {"-Eww", "-o", "command=", "-p", std::to_string(pid)}});
    return text::trimmed(listed.output) + ' ';
  }
  const auto entry = fs::path{"/proc"} / std::to_string(pid);
  auto line = files::try_read(entry / "cmdline").value_or("") +
              files::try_read(entry / "environ").value_or("");
  // Each entry in both files ends with a NUL, so the first variable also gets a space before it,
  // from the end of cmdline.
  std::ranges::replace(line, '\0', ' ');
  return line;
}

/// The pid file survives crashes and reboots, after which its number may be anybody's.
std::optional<pid_t> instance_of(const Home& home) {
  const auto pid = home.read_pid();
  if (!pid || !process::is_running(*pid)) return std::nullopt;
  const auto line = launch_line(*pid);
  // Both must match, as the module alone would also fit a SearXNG started with other settings. The
  // surrounding spaces demand whole entries: "-m searx.webapp2" does not pass.
  const bool is_ours =
      line.contains(fmt::format(" -m {} ", server_module)) &&
      line.contains(fmt::format(" {}={} ", settings_variable, home.settings().string()));
  return is_ours ? pid : std::nullopt;
}

// The module and the settings variable passed here are what instance_of looks for later, so a
// change to either has to be made in both places.
pid_t launch(const Home& home, std::uint16_t port) {
  try {
    return process::start_detached({.program = pyenv::interpreter_of(home.environment()),
                                    .args = {"-m", server_module},
                                    .folder = home.source(),
                                    .environment = {{settings_variable, home.settings()},
                                                    {"SEARXNG_PORT", std::to_string(port)},
                                                    {"SEARXNG_BIND_ADDRESS", "127.0.0.1"},
                                                    {"VIRTUAL_ENV", home.environment()},
                                                    {"PYTHONHOME", std::nullopt},
                                                    {"PYTHONPATH", home.source()}}},
                                   home.log());
  } catch (const process::Error& error) {
    throw Refusal("could not start SearXNG: {}", error.what());
  }
}

void describe_python(Status& status, const std::stop_token& stop) {
  const auto python = pyenv::find_python(stop);
  if (python) {
    status.python = python->path;
    status.python_version = fmt::format("3.{}", python->minor);
    status.python_too_new = python->too_new;
  }
  // A Python that is too new brings the advice but still counts for can_install, so both can be
  // set at once.
  if (!status.has_uv && (!python || python->too_new)) status.python_install = pyenv::uv_advice;
  status.can_install = status.has_uv || python;
}

}  // namespace

std::optional<std::uint16_t> local_port(std::string_view address) {
  const auto url = http::Url::parse(address);
  if (!url || !lists::one_of(url->host, {"127.0.0.1", "localhost", "0.0.0.0", "[::1]"})) {
    return std::nullopt;
  }
  return url->port;
}

bool running(std::string_view address, const std::stop_token& stop) {
  const std::string base{research::without_trailing_slashes(address)};
  // The front page is tried only when the health page gives no yes, so a silent address can take 3
  // seconds. No answer counts as not running.
  return research::probe(base + "/healthz", probe_timeout, stop).value_or(false) ||
         research::probe(base, probe_timeout, stop).value_or(false);
}

Status status(const std::string& address, const std::stop_token& stop) {
  const Home home = installed_home().value_or(own_home());
  const bool installed = home.is_installed();
  Status status{.installed = installed,
                .running = running(address, stop),
                .url = mask_address(address),
                .local = local_port(address).has_value(),
                .home = home.path,
                .shared_with_orvane = installed && home.path.native().contains(".orvane"),
                .pid = instance_of(home),
                .json_enabled = home.json_enabled(),
                .has_uv = process::resolve("uv").has_value(),
                .has_git = process::resolve("git").has_value(),
                .version = installed ? home.read_version() : std::nullopt,
                .log_tail = home.log_tail(status_log_lines)};
  describe_python(status, stop);
  return status;
}

bool start(std::string_view address, std::uint16_t port, const std::stop_token& stop) {
  if (running(address, stop)) return true;
  const auto home = installed_home();
  if (!home) throw Refusal("SearXNG is not installed on this machine.");
  // Settings that exist are kept, even if they were written for another port; launch passes the
  // port in the environment too.
  if (!files::exists(home->settings())) home->write_settings(port);

  const pid_t pid = launch(*home, port);
  // stop() and status() know the process through this file alone. It is written before the wait,
  // so that a server too slow for the deadline can still be ended.
  log::on_failure(log::Level::Warn, "could not record SearXNG's process id",
                  [&] { files::write_whole(home->pid_file(), std::to_string(pid)); });

  const auto deadline = std::chrono::steady_clock::now() + start_patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (running(address, stop)) return true;
    sleep_for(stop, pause_between_probes);
  }
  return false;
}

bool stop() {
  const auto home = installed_home();
  if (!home) return false;
  const auto pid = instance_of(*home);
  // Only a pid that instance_of has matched is signalled. The file goes in either case, which
  // clears out a stale number.
  if (pid) ::kill(*pid, SIGTERM);
  ::unlink(home->pid_file().c_str());
  return pid.has_value();
}

}  // namespace reva::searxng
