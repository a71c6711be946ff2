/*
 * Serves a class's path and its unit challenges. Each handler hands its input to the classes or
 * challenges functions under the database lock and returns their result. Accepting, revising and
 * applying a challenge also announce the resulting path's summary, once the lock is released.
 * Accepting is the one that wraps its write in a schedule change and refreshes the system's
 * schedule afterwards.
 */
#include "commands/areas.hpp"
#include "domain/challenges/challenges.hpp"
#include "domain/classes/accept.hpp"
#include "domain/classes/changes.hpp"
#include "domain/schedule/changes.hpp"
#include "shell/notices.hpp"
#include "shell/state.hpp"
#include "shell/wakeups.hpp"

namespace reva::commands {
namespace {

using namespace domain;
using challenges::UnitChallengeView;
using classes::AcceptedPath;

std::optional<AcceptedPath> get_class_path(AppState& state, const std::string& course_id) {
  return classes::current_path(state.db.lock(), course_id);
}

AcceptedPath accept_class_path(AppState& state, const classes::AcceptPath& input) {
  // The lambda bounds the lock: the refresh and the announcement below run only after the database
  // is free, and not at all if accepting throws.
  const AcceptedPath path = [&] {
    auto db = state.db.lock();
    // Begun before the path is accepted and settled after it, so that it spans the write. Declared
    // after the lock, it is also destroyed while the database is still held. If accept throws,
    // settle is not reached.
    schedule::ScheduleChange change{db, state.today(), time::now(), state.debug_day};
    auto accepted = classes::accept(db, input, state.today(), time::now());
    change.settle();
    return accepted;
  }();
  shell::refresh_os_schedule(state);
  shell::announce(state, path.summary());
  return path;
}

AcceptedPath revise_class_path(AppState& state, const classes::RevisePath& input) {
  // The lock is a temporary that lasts to the end of this statement, so the announcement runs
  // without it. Naming it as a local would hold the database through the announcement too.
  AcceptedPath path = classes::revise(state.db.lock(), input, time::now());
  shell::announce(state, path.summary());
  return path;
}

std::optional<UnitChallengeView> get_unit_challenge(AppState& state, const std::string& course_id) {
  return challenges::get(state.db.lock(), course_id);
}

UnitChallengeView start_unit_challenge(AppState& state, const std::string& course_id,
                                       const std::string& unit, bool restart) {
  return challenges::start(state.db.lock(), course_id, unit, restart, time::now());
}

std::uint32_t save_unit_challenge_response(AppState& state, const std::string& course_id,
                                           const std::string& round_id,
                                           std::uint32_t expected_revision,
                                           const std::string& question_id,
                                           const assessments::Response& response) {
  // The ids and the expected revision are passed on as they came; this handler compares nothing
  // itself, and what challenges::save_response throws goes to the caller.
  return challenges::save_response(state.db.lock(), course_id, round_id, expected_revision,
                                   question_id, response, time::now());
}

UnitChallengeView submit_unit_challenge_round(AppState& state, const std::string& course_id,
                                              const std::string& round_id,
                                              std::uint32_t expected_revision) {
  return challenges::submit(state.db.lock(), course_id, round_id, expected_revision, time::now());
}

AcceptedPath apply_unit_challenge(AppState& state, const std::string& course_id,
                                  const std::string& attempt_id, std::uint32_t expected_revision) {
  // As in revising, the lock ends with this statement, and a throw skips the announcement, so a
  // path is announced only once it has been applied.
  AcceptedPath path =
      challenges::apply(state.db.lock(), course_id, attempt_id, expected_revision, time::now());
  shell::announce(state, path.summary());
  return path;
}

}  // namespace

void add_classes(Table& table) {
  table.sync("get_class_path", get_class_path, {"courseId"});
  table.sync("accept_class_path", accept_class_path, {"input"});
  table.sync("revise_class_path", revise_class_path, {"input"});
  table.sync("get_unit_challenge", get_unit_challenge, {"courseId"});
  table.sync("start_unit_challenge", start_unit_challenge, {"courseId", "unit", "restart"});
  // The names stand in the order of the handler's parameters after the state. Several of those are
  // strings, so the compiler would not notice two names swapped.
  table.sync("save_unit_challenge_response", save_unit_challenge_response,
             {"courseId", "roundId", "expectedRevision", "questionId", "response"});
  table.sync("submit_unit_challenge_round", submit_unit_challenge_round,
             {"courseId", "roundId", "expectedRevision"});
  table.sync("apply_unit_challenge", apply_unit_challenge,
             {"courseId", "attemptId", "expectedRevision"});
}

}  // namespace reva::commands
