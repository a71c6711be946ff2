#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agents/eligibility.hpp"
#include "agents/installed.hpp"
#include "agents/local/pulls.hpp"
#include "agents/selection.hpp"
#include "base/events.hpp"
#include "base/files.hpp"
#include "base/guarded.hpp"
#include "base/time.hpp"
#include "builder/jobs.hpp"
#include "focus/alarm/alarm.hpp"
#include "focus/coordinator.hpp"
#include "focus/kiosk/escape_phrase.hpp"
#include "focus/recovery/state.hpp"
#include "generation/chat.hpp"
#include "generation/generator.hpp"
#include "platform/desktop.hpp"
#include "platform/memory.hpp"
#include "research/researcher.hpp"
#include "shell/tray/panel_state.hpp"
#include "shell/updater/status.hpp"
#include "storage/feed.hpp"
#include "storage/log_forwarder.hpp"
#include "storage/open.hpp"
#include "storage/sqlite.hpp"
#include "system/gate.hpp"
#include "system/stops.hpp"
#include "system/tasks.hpp"
#include "system/work_under_way.hpp"
#include "video/jobs/registry.hpp"
#include "video/tools/installs.hpp"

namespace reva::state {

/// Everything that commands and background tasks share. Made once, by `app::setup`.
struct AppState {
  AppState(fs::path data_dir, Connection connection, platform::Desktop& desktop,
           const SteadyClock& clock, bool debug_day)
      : data_dir(std::move(data_dir)),
        db(std::move(connection)),
        desktop(desktop),
        events(desktop),
        clock(clock),
        debug_day(debug_day) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
  /// However the desk ends, with the menu's quit or without it, a video stage and an install of
  /// the video tools are stopped as the quit stops them before the tasks that wait on them are
  /// joined; after the quit's own stop this finds nothing left to stop. What the tasks left
  /// waiting for the window thread, which outlives the state, goes while what it holds is here.
  ~AppState();

  /// The study day as "%Y-%m-%d".
  static std::string today() { return time::study_day(); }
  fs::path database_file() const { return data_dir / db::file_name; }
  void clear_chat_threads() { chat_threads.lock()->clear(); }
  /// Whether a focused session holds the desk, its screen locked yet or not.
  bool desk_held() const { return kiosk_engaged || focus.holder().has_value(); }

  const fs::path data_dir;
  db::Database db;
  platform::Desktop& desktop;
  EventSink& events;
  const SteadyClock& clock;
  const bool debug_day;

  execution_log::Forwarder log_forwarder;
  /// Everything that reports to the execution log says its lines on a copy of this.
  const execution_log::Feed feed{
      [this](execution_log::Reported line) { log_forwarder.accept(std::move(line)); }};

  const agents::Runner runner = agents::installed_runner(db.lock(), data_dir, feed);
  agents::Selection selection = agents::Selection::load(db.lock());
  /// As the keyring last answered, since the window thread cannot wait for it.
  std::atomic<bool> deepseek_key_stored = false;
  agents::local::Pulls pulls;
  const research::Researcher researcher;
  const Generator generator{runner, selection, researcher};
  /// Keeps installs and starts of SearXNG from overlapping.
  Gate searxng_gate;
  /// Keeps installs and removals of speech engines and voices from overlapping.
  Gate voices_gate;

  /// The conversations with the course tutor, by lesson. They are never stored.
  Guarded<std::map<std::string, std::vector<reva::generator::ChatTurn>>> chat_threads;

  /// The tutor's work under way, which a restore must not take from under it.
  WorkUnderWay tutor_work;
  /// Taken as the desk goes ahead with a quit, so that no tutor work starts after it. It belongs
  /// to the window thread.
  std::optional<WorkUnderWay::Hold> quitting;
  /// Held while a lesson is prepared. Never wait for it on the window thread.
  Gate prep_gate;
  /// The lessons being prepared, by session, so that skipping one ends its tutor's call at once.
  StopsByKey preparations;
  /// How many of the learner's starts wait for each class's lesson, from the press until it has
  /// opened the lesson or given up (`shell::Press`).
  Guarded<std::map<std::string, int, std::less<>>> presses;
  /// Set from the moment a tick looks for a lesson to prepare until that work has ended.
  std::atomic<bool> preparing_ahead = false;
  std::atomic<bool> frontend_ready = false;

  const reva::focus::Surroundings surroundings{desktop, tasks, clock, platform::sound(), debug_day};
  std::atomic<bool> kiosk_engaged = false;
  reva::kiosk::Kiosk kiosk{surroundings, frontend_ready, kiosk_engaged};
  enforcement::Coordinator focus{db, kiosk};
  std::atomic<bool> alarm_ringing = false;
  /// Set when the last install of the wake-ups found no service manager to wake the desk.
  std::atomic<bool> wakeups_unavailable = false;
  reva::alarm::Alarm alarm{surroundings, db, alarm_ringing, focus};
  /// These two belong to the window thread.
  reva::kiosk::EscapeFailures escape_failures;
  reva::recovery::RecoveryState recovery;

  /// The one video stage that may run, the take that holds the flow, and the quit and update holds.
  video::jobs::JobRegistry jobs;
  /// Which runners may make videos, as their last sign-in check found.
  agents::eligibility::EligibilityCache eligibility;
  /// The one install of the video tools that may run.
  video::tools::Installs installs;

  tray::PanelState panel;
  updater::Updates updates;
  /// The class builder's running job of each class.
  class_builder::BuilderJobs builder_jobs{tutor_work};

  /// Last, so that every task has ended before anything it uses is destroyed. A task may have held
  /// far more than the desk at rest, such as an archive's text and what was read from it, and its
  /// thread's heap would keep those pages for as long as the desk runs.
  Tasks tasks{platform::release_free_memory};
};

}  // namespace reva::state

namespace reva {
using state::AppState;
}
