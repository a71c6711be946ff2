#include <map>

#include "base/embedded.hpp"
#include "base/env.hpp"
#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/log.hpp"
#include "base/product.hpp"
#include "base/scope_exit.hpp"
#include "base/text.hpp"
#include "platform/folders.hpp"
#include "platform/wakeups.hpp"
#include "system/processes/process.hpp"

namespace reva::platform {
namespace {

const std::string service = fmt::format("{}.service", product::identifier);
const std::string timer = fmt::format("{}.timer", product::identifier);

/// The machine has no systemd, or runs none for this user.
struct NoManager : std::runtime_error {
  using runtime_error::runtime_error;
};

fs::path unit_folder() {
  const fs::path chosen = env::get("XDG_CONFIG_HOME").value_or("");
  return (chosen.is_absolute() ? chosen : home_folder() / ".config") / "systemd/user";
}

/// The command line that starts `program`, in the quoting of a unit file.
std::string exec_start(std::string_view program) {
  std::string quoted;
  for (const char c : program) {
    if (c == '%' || c == '$') {
      quoted.append(2, c);
    } else if (c == '"' || c == '\'' || c == '\\' || c == '\x7f' || (c & ~0x1f) == 0) {
      quoted += fmt::format("\\x{:02x}", c);
    } else {
      quoted += c;
    }
  }
  // systemd takes these characters in an argument, but not in the name of the program.
  if (quoted.contains('\\') || quoted.contains('$')) {
    return fmt::format(R"(/bin/sh -c 'exec "$$0" --triggered' "{}")", quoted);
  }
  return fmt::format(R"("{}" --triggered)", quoted);
}

std::string calendar_entry(scheduler::ClassTime time) {
  return fmt::format("OnCalendar=*-*-* {:02}:{:02}:00", time.hour, time.minute);
}

process::Captured run_systemctl(std::vector<std::string> args) {
  args.insert(args.begin(), "--user");
  try {
    return process::run({"systemctl", std::move(args), {}, {{"LC_ALL", "C"}}});
  } catch (const process::Error& failure) {
    if (failure.kind() == process::Error::Kind::NotFound) throw NoManager(failure.what());
    throw;
  }
}

/// A session bus without a user manager fails each call in its own words; the manager's own
/// verdict on itself tells that apart from a real refusal.
bool manager_runs() {
  const auto verdict = run_systemctl({"is-system-running"});
  return text::trimmed(verdict.output) != "offline" &&
         !verdict.errors.contains("Failed to connect to");
}

void systemctl(std::vector<std::string> args) {
  const std::string verb = args.front();
  const auto done = run_systemctl(std::move(args));
  if (done.ok()) return;
  const auto reason = text::trimmed(unicode::lossy(done.errors));
  if (reason.contains("Failed to connect to") || !manager_runs()) throw NoManager(reason);
  throw Refusal("systemctl {} failed: {}", verb, reason);
}

void delete_units() {
  log::on_failure(log::Level::Debug, "could not delete the wake-up units", [] {
    for (const auto& unit : {timer, service}) files::remove(unit_folder() / unit);
  });
}

/// Only ever the timer is stopped or restarted: the service may be this very desk.
class Systemd : public Wakeups {
  std::string_view name() const override { return "systemd"; }
  std::string_view file_kind() const override { return "timer"; }

  std::vector<File> files(const fs::path& program,
                          const scheduler::ClassTimes& times) const override {
    return {{unit_folder() / service, text::fill(embedded::file("resources/wakeups/desk.service"),
                                                 {{"command", exec_start(program.native())}})},
            {unit_folder() / timer,
             text::fill(embedded::file("resources/wakeups/desk.timer"),
                        {{"calendar", text::join(lists::map(times, calendar_entry), "\n")}})}};
  }

  bool load() const override {
    // Units that were not loaded must not pass for current at the next start.
    ScopeExit take_back{delete_units};
    try {
      systemctl({"daemon-reload"});
      systemctl({"enable", timer, service});
      systemctl({"restart", timer});
      take_back.dismiss();
      return true;
    } catch (const NoManager& absent) {
      log::warn("no systemd user manager, so classes ring only while the desk runs: {}",
                absent.what());
      return false;
    }
  }

  bool loaded() const override {
    try {
      const auto shown = run_systemctl(
          {"show", "--property=LoadState,UnitFileState,ActiveState,NeedDaemonReload", timer});
      if (!shown.ok()) return false;
      std::map<std::string_view, std::string_view> state;
      for (const auto line : text::lines(shown.output)) {
        if (const auto pair = text::split_once(line, "=")) state.insert(*pair);
      }
      return state["LoadState"] == "loaded" && state["UnitFileState"] == "enabled" &&
             state["ActiveState"] == "active" && state["NeedDaemonReload"] == "no";
    } catch (const NoManager&) {
      return false;
    }
  }

  void remove() const override {
    log::on_failure(log::Level::Debug, "could not unload the wake-up units", [] {
      if (!files::exists(unit_folder() / timer)) return;
      systemctl({"disable", timer, service});
      systemctl({"stop", timer});
    });
    delete_units();
  }
};

}  // namespace

const Wakeups& systemd() {
  static const Systemd manager;
  return manager;
}

}  // namespace reva::platform
