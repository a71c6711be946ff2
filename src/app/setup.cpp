#include "app/setup.hpp"

#include <future>
#include <string_view>

#include "agents/installed.hpp"
#include "agents/job/sweep.hpp"
#include "agents/store/ledger.hpp"
#include "audio/install.hpp"
#include "audio/render.hpp"
#include "base/incoming.hpp"
#include "base/lists.hpp"
#include "base/log.hpp"
#include "base/product.hpp"
#include "base/unicode.hpp"
#include "classroom/initialize.hpp"
#include "commands/export_folders.hpp"
#include "domain/enrollment/snapshot.hpp"
#include "domain/sessions/leases.hpp"
#include "focus/coordinator.hpp"
#include "language/validation.hpp"
#include "legacy/import.hpp"
#include "platform/folders.hpp"
#include "platform/keychain.hpp"
#include "platform/memory.hpp"
#include "platform/scheduler.hpp"
#include "research/search_settings.hpp"
#include "shell/deepseek_key.hpp"
#include "shell/escape.hpp"
#include "shell/listening.hpp"
#include "shell/notices.hpp"
#include "shell/ticks.hpp"
#include "shell/tray/tray.hpp"
#include "shell/updater/updater.hpp"
#include "shell/wakeups.hpp"
#include "shell/windows.hpp"
#include "storage/adoption.hpp"
#include "storage/backup.hpp"
#include "storage/execution_log.hpp"
#include "storage/open.hpp"
#include "storage/seed.hpp"
#include "system/processes/group_records.hpp"
#include "video/tools/discovery.hpp"

namespace reva::app {

using namespace std::string_view_literals;

namespace {

/// A profile that cannot be read is left for a later start. One that the learner can mend ends
/// this one: a start without it would make an empty profile, and no later start would adopt it.
void adopt_earlier_profile(const fs::path& data_dir) try {
  if (const auto earlier = storage::adoption::adopt(data_dir, data_dir / db::file_name)) {
    log::info("adopted the profile from {}", earlier->string());
  }
} catch (const files::NotAFile&) {
  throw;
} catch (const std::exception& failure) {
  log::error("could not adopt the earlier profile: {}", failure.what());
}

Connection open_database(const fs::path& file) try {
  return db::open(file);
} catch (const std::exception&) {
  // On a full disk an empty file is all that gets made. It would keep every later start from
  // adopting the earlier profile.
  std::error_code ignored;
  if (fs::file_size(file, ignored) == 0) fs::remove(file, ignored);
  throw;
}

fs::path running_children(const fs::path& data_dir) { return data_dir / "children"; }

/// Clears what the last run left behind. No failure here keeps the desk from starting.
void clear_leftovers(Connection& db, const fs::path& data_dir) {
  log::on_failure(log::Level::Warn, "could not prune the runner log", [&] {
    if (const auto pruned = execution_log::prune(db, time::now())) {
      log::info("pruned {} runner log line(s) past retention", pruned);
    }
  });
  log::on_failure(log::Level::Error, "could not sweep video jobs the last run left running", [&] {
    const auto swept = agents::job::sweep_video_jobs(db);
    if (swept.killed != 0 || swept.interrupted != 0) {
      log::warn(
          "stopped {} video stage(s) the last run left running; {} video job(s) marked "
          "interrupted",
          swept.killed, swept.interrupted);
    }
  });
  log::on_failure(log::Level::Error, "could not close runner calls the last run left open", [&] {
    if (const auto closed = agents::store::sweep_interrupted(data_dir / db::file_name)) {
      log::warn("closed {} runner call(s) the last run left open as interrupted", closed);
    }
  });
  log::on_failure(log::Level::Warn, "could not remove the runner calls' leftover folders", [&] {
    if (const auto swept = agents::sweep_scratch(data_dir)) {
      log::info("removed {} folder(s) of runner calls the last run left behind", swept);
    }
  });
  log::on_failure(log::Level::Warn, "could not remove the unfinished backups of the last run", [&] {
    if (const auto swept = storage::migrations::sweep_partial_backups(data_dir / db::file_name)) {
      log::info("removed {} unfinished backup(s) that the last run left behind", swept);
    }
  });
  log::on_failure(log::Level::Warn, "could not remove the unfinished files of the last run", [&] {
    const auto swept = audio::sweep_unfinished_previews(data_dir) +
                       audio::sweep_unfinished_downloads(data_dir) +
                       video::tools::sweep_unfinished(data_dir);
    if (swept != 0) log::info("removed {} unfinished file(s) that the last run left behind", swept);
  });
  log::on_failure(log::Level::Warn, "could not end the programs the last run left running", [&] {
    const auto ended = process::end_orphaned_groups(running_children(data_dir));
    if (ended.groups != 0 || ended.strays != 0) {
      log::warn(
          "ended {} process group(s) and {} program(s) outside them the last run left running",
          ended.groups, ended.strays);
    }
  });
  log::on_failure(log::Level::Error, "could not release orphaned preparations", [&] {
    if (const auto queued = domain::sessions::requeue_orphaned_preparations(db, time::now())) {
      log::warn("queued again {} preparation(s) that the last run left unfinished", queued);
    }
  });
  log::on_failure(log::Level::Error, "could not pause the lessons the last run left open", [&] {
    if (const auto paused = enforcement::pause_left_open(db, time::now())) {
      log::info("paused {} lesson(s) the last run left open", paused);
    }
  });
}

void import_legacy_days(Connection& db) {
  log::on_failure(log::Level::Error, "legacy study import skipped", [&] {
    const auto days = storage::primary_import::apply(db, time::now());
    log::info(
        "legacy study import: {} imported, {} already imported, {} retained for recovery, {} open",
        days.imported.size(), days.already_imported, days.retained.size(), days.open);
  });
}

void prepare_study_data(Connection& db) {
  db::seed_concepts(db, db::built_in_seed());
  language::initialize(db, time::format_date(time::local_today()));
  classroom::initialize(db);
  import_legacy_days(db);
}

struct StudyData {
  fs::path folder;
  Connection db;
  /// Its keys come from the keyring, which may take a while to answer.
  search::SearchConfig search;
};

StudyData open_study_data() {
  log::info("initializing local study storage");
  const fs::path data_dir = platform::data_folder();
  make_data_folder(data_dir);
  keychain::set_profile_dir(data_dir);
  log::on_failure(log::Level::Warn, "could not write down the running programs",
                  [&] { process::record_groups_in(running_children(data_dir)); });
  adopt_earlier_profile(data_dir);
  scheduler::retire_legacy();
  Connection db = open_database(data_dir / db::file_name);
  clear_leftovers(db, data_dir);
  prepare_study_data(db);
  auto search = search::load(db);
  return {data_dir, std::move(db), std::move(search)};
}

/// A class's view compares its path with the course's snapshot, which takes a while to make the
/// first time. That happens here, while the interface loads, and not on the window thread.
void make_course_snapshots(AppState& state) {
  state.tasks.start("course snapshots", [&state](const std::stop_token& stop) {
    const auto course_ids = state.db.lock()->all<std::string>("SELECT course_id FROM classes");
    domain::enrollment::make_snapshots(course_ids, stop);
  });
}

void start_log_forwarder(AppState& state) {
  state.tasks.start("execution log", [&state](const std::stop_token& stop) {
    state.log_forwarder.run(stop, state.events, state.db);
  });
}

void start_update_watcher(AppState& state, updater::Source source) {
  log::on_failure(log::Level::Warn, "could not remove the unfinished update of the last run", [&] {
    if (files::sweep_unfinished_writes(source.program) != 0) {
      log::info("removed the unfinished update that the last run left behind");
    }
  });
  state.updates.status.lock()->updates_itself = updater::updates_itself(source);
  state.updates.source = std::move(source);
  state.tasks.start("update watcher", std::bind_front(updater::watch, std::ref(state)));
}

/// Started from a menu or at log-in, the desk has no terminal to fail in.
void report_failed_start(platform::Desktop& desktop, const std::exception& failure) {
  log::on_failure(log::Level::Warn, "could not report the failed start", [&] {
    const auto reason =
        fmt::format("{}\nYour study data is in {}", incoming::report(failure.what()),
                    platform::data_folder().string());
    log::error("{}", reason);
    desktop.notify(fmt::format("{} could not start", product::name), unicode::lossy(reason));
  });
}

}  // namespace

void make_data_folder(const fs::path& data_dir) {
  if (const auto wider = files::make_private_folder(data_dir)) {
    log::warn("narrowed the data folder {} from {:04o} to 0700", data_dir.string(),
              std::to_underlying(*wider));
  }
}

Flags Flags::from(std::span<char* const> arguments) {
  return {.triggered = lists::contains(arguments, "--triggered"sv),
          .debug_day = lists::contains(arguments, "--debug-day"sv)};
}

std::unique_ptr<AppState> setup(Flags flags, platform::Desktop& desktop, updater::Source updates,
                                const SteadyClock& clock) try {
  platform::keep_heaps_lean();
  // The study data opens while the windows are made: both take a while, and neither needs the
  // other. Reading the search keys on the way, it uses the keyring.
  keychain::prepare(desktop);
  auto opening = std::async(std::launch::async, open_study_data);
  // The one file that the main page asks for is an archive that the desk exported.
  shell::open_first_windows(
      desktop, [] { return commands::portability::export_directory(platform::data_folder()); });
  auto [data_dir, db, search] = opening.get();

  auto state = std::make_unique<AppState>(data_dir, std::move(db), desktop, clock, flags.debug_day);
  // Before the alarm's first reading and the ticks: a focused lesson that the last run left holds
  // the desk from the start, not only once the window is ready for its kiosk.
  state->focus.recall();
  start_log_forwarder(*state);
  make_course_snapshots(*state);
  state->tasks.start("key look-up", [&desk = *state](auto) { shell::look_up_deepseek_key(desk); });
  state->researcher.set_search(std::move(search));
  start_update_watcher(*state, std::move(updates));
  shell::handle_window_events(*state);
  recovery::install(*state);
  state->alarm.set_listener(std::bind_front(tray::refresh, std::ref(*state)));
  // Another class's study time that waited for a focused lesson rings once its hold ends.
  state->focus.on_freed([&alarm = state->alarm] { alarm.evaluate(); });
  // Whether a restore may go is said before a file is chosen, so the window reads the desk again
  // whenever the tutor's work begins or ends. Only the event: the work may begin under a lock.
  state->tutor_work.on_change([&desk = *state] {
    desk.events.emit(shell::classroom_state, json::Raw{R"({"refresh":true})"});
  });
  shell::reconcile_wakeups(*state);
  // Before the ticks, whose preparing ahead narrates what it prepares.
  shell::narrate_cut_off(*state);
  shell::start_ticks(*state, flags.triggered);
  state->alarm.evaluate();
  log::info("local study runtime ready");
  return state;
} catch (const std::exception& failure) {
  report_failed_start(desktop, failure);
  throw;
}

}  // namespace reva::app
