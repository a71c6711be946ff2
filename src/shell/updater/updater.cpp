/*
 * Looks for a newer release on a timer or on request, and installs one on demand. The timer loop
 * in watch calls check, while install looks the release up afresh instead of using the offer that
 * check stored. Both keep their state in state.updates.status, which is locked for one statement
 * at a time, so a lookup, a download or an event does not hold it.
 */
#include "shell/updater/updater.hpp"

#include "base/env.hpp"
#include "base/error.hpp"
#include "base/log.hpp"
#include "base/scope_exit.hpp"
#include "shell/windows.hpp"

namespace reva::updater {
namespace {

constexpr std::chrono::seconds first_check_delay{45};
constexpr std::chrono::hours check_interval{6};

UpdateInfo describe(const Release& release) {
  return {release.version, std::string{product::version}, release.notes, release.date};
}

/// Whether this is news.
bool record_offer(UpdateStatus& status, const std::optional<UpdateInfo>& offer) {
  // An empty offer replaces the stored one too, so a version that disappears and is found again
  // counts as news again. With 1.4 stored, 1.4 gives false and 1.5 gives true.
  const auto before = std::exchange(status.available, offer);
  status.error.reset();
  return offer && (!before || before->version != offer->version);
}

void install_newer(AppState& state, const std::stop_token& stop) {
  if (state.focus.holder()) {
    throw Refusal("Finish, pause or skip the active session before updating.");
  }
  // Taken before the lookup, the hold spans the download and the replacement. A throw on the way
  // destroys it before until_restart is reached.
  auto hold = state.jobs.hold_for_update();
  if (const auto* refused = std::get_if<std::string>(&hold)) throw Refusal(*refused);
  const auto release = find_newer(state.updates.source, stop);
  if (!release) throw Refusal("the desk is already on the latest version");
  const auto report = [&](std::uint64_t downloaded, std::optional<std::uint64_t> total) {
    state.events.emit(update_progress, {downloaded, total});
  };
  const auto program = download(*release, report, stop);
  state.events.emit(update_downloaded);
  verify_and_install(state.updates.source, *release, program);
  std::move(std::get<video::jobs::UpdateHold>(hold)).until_restart();
}

}  // namespace

void watch(AppState& state, const std::stop_token& stop) {
  // A build without an update address has nowhere to look.
  if (!updates_itself(state.updates.source)) return;
  // The wait is counted in seconds, so six hours become 21600.
  for (auto wait = first_check_delay; sleep_for(stop, wait); wait = check_interval) {
    if (!env::get("VELLACORD_NO_UPDATE_CHECK")) check(state, stop);
  }
}

UpdateStatus check(AppState& state, const std::stop_token& stop) {
  auto& status = state.updates.status;
  try {
    const auto offer = find_newer(state.updates.source, stop).transform(describe);
    if (record_offer(status.lock(), offer)) {
      log::info("update available: {} (running {})", offer->version, offer->current);
      state.events.emit(update_available, *offer);
    }
  } catch (const Stopped&) {
    throw;
  } catch (const std::exception& failure) {
    log::warn("update check failed: {}", failure.what());
    status.lock()->error = failure.what();
  }
  status.lock()->checked_at = time::rfc3339_seconds(time::now());
  return status.copy();
}

void install(AppState& state, const std::stop_token& stop) {
  auto& status = state.updates.status;
  // Testing and setting the flag under one lock lets only one of two simultaneous calls go on. The
  // refusal comes before the ScopeExit, or it would clear the running install's flag.
  if (std::exchange(status.lock()->installing, true)) {
    throw Refusal("an update is already being installed");
  }
  try {
    const ScopeExit done{[&] { status.lock()->installing = false; }};
    install_newer(state, stop);
  } catch (const std::exception& failure) {
    log::error("update failed: {}", failure.what());
    throw;
  }
  state.events.emit(update_installed);
  state.jobs.interrupt_all_for_quit();
  shell::request_exit(state, platform::Exit::Restart);
}

}  // namespace reva::updater
