#include "shell/preparation.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/scope_exit.hpp"
#include "base/text.hpp"
#include "classroom/readiness.hpp"
#include "classroom/views/programs.hpp"
#include "domain/schedule/occurrence.hpp"
#include "shell/listening.hpp"
#include "storage/setup.hpp"
#include "subjects/any_subject.hpp"

namespace reva::shell {

void prepare_lesson(AppState& state, const domain::sessions::Session& session, WrittenFor whom,
                    const std::stop_token& stop) {
  const auto& course_id = session.context.course.course_id;
  const auto* course = catalog::course(course_id);
  {
    const auto writing = state.tutor_work.begin(
        {.what = fmt::format("A lesson of “{}” is being written",
                             text::quoted(course ? course->label : course_id)),
         .way_out = "discard it"},
        stop);
    const auto run = state.feed.begin(session.id, course_id);
    const StopsByKey::Held preparing{state.preparations, session.id, writing.stop()};
    // The alarm says that the lesson is on its way from the moment it is, and not before: as
    // the learner's, which is in their hands, or as one that its study time waits for.
    subjects::prepare_lesson(state.db, state.generator, session, preparing.token(),
                             [&](const domain::sessions::PreparationLease& lease) {
                               if (whom == WrittenFor::Start || is_pressed(state, course_id)) {
                                 domain::sessions::mark_awaited(state.db.lock(), lease);
                               }
                               state.alarm.evaluate();
                             });
  }
  // The audio follows the lesson and never delays it.
  if (course && course->kind == catalog::SubjectKind::Engineering) {
    narrate(state, session.id, audio::Asked::ByClass);
  }
}

namespace {

/// Marks the class's lesson as awaited, if something writes it now, and gives that lesson.
std::optional<std::string> join_writing(AppState& state, std::string_view course_id) {
  std::optional<std::string> joined;
  log::on_failure(log::Level::Debug, "a start could not join its lesson's writing", [&] {
    auto db = state.db.lock();
    const auto lesson = subjects::resumable(db, course_id);
    if (lesson && domain::sessions::await_preparation(db, lesson->id, time::now())) {
      joined = lesson->id;
    }
  });
  return joined;
}

}  // namespace

Press::Press(AppState& state, std::string_view course_id) : state_(state), course_id_(course_id) {
  ++(*state_.presses.lock())[course_id_];
  joined_ = join_writing(state_, course_id_);
  if (joined_) state_.alarm.evaluate();
}

void Press::require_joined_lesson() const {
  if (!joined_) return;
  auto db = state_.db.lock();
  const auto lesson = domain::sessions::find(db, *joined_);
  if (!lesson || is_finished(lesson->status)) throw Refusal(std::string{discarded_before_ready});
  const auto job = domain::sessions::find_preparation(db, *joined_);
  if (job && job->status == domain::sessions::PreparationStatus::Failed) {
    throw Refusal(job->error.value_or("The lesson could not be prepared."));
  }
}

Press::~Press() {
  {
    auto presses = state_.presses.lock();
    const auto found = presses->find(course_id_);
    if (--found->second > 0) return;
    presses->erase(found);
  }
  // Once no start waits for it, the class's lesson waits for the learner again.
  log::on_failure(log::Level::Debug, "a start's mark on its lesson stayed", [&] {
    auto db = state_.db.lock();
    if (const auto lesson = subjects::resumable(db, course_id_)) {
      domain::sessions::forget_awaited(db, lesson->id);
    }
  });
}

bool is_pressed(AppState& state, std::string_view course_id) {
  return state.presses.lock()->contains(course_id);
}

}  // namespace reva::shell

namespace reva::readiness {
namespace {

using subjects::Session;

/// Nothing when the learner has dealt with the appointment or its class since it was picked, and
/// before the setup.
std::optional<Session> plan_ahead(Connection& db, const Wanting& wanted) {
  const auto now = time::now();
  if (!db::set_up(db)) return std::nullopt;
  const auto appointment = domain::schedule::find(db, wanted.occurrence_id);
  if (!appointment) return std::nullopt;
  // A lesson that took it is written here only while nothing writes it and nothing failed in
  // writing it, as after a quit that cut its preparation off.
  if (appointment->consumed()) {
    return taken_lesson_awaiting(db, *appointment, now).transform([&](const std::string& id) {
      return domain::sessions::get(db, id);
    });
  }
  if (!awaits_preparation(db, wanted.occurrence_id, wanted.course_id, now)) return std::nullopt;
  const auto today = AppState::today();
  // As the learner's own start of the class would: a class whose every topic is completed has
  // nothing new to teach, and is studied again from what it taught.
  const bool revisit = classroom::program_view(db, wanted.course_id, today).completed;
  // A lesson planned for it that nothing went on to prepare is the one found, not planned again.
  return subjects::plan_lesson(
      db, wanted.course_id,
      {.occurrence_id = wanted.occurrence_id, .service_date = today, .revisit = revisit}, now);
}

/// A refusal is shown as a failed preparation is, in the planner's own words.
std::optional<Session> plan_or_refuse(AppState& state, const Wanting& wanted) {
  try {
    auto db = state.db.lock();
    auto session = plan_ahead(db, wanted);
    if (session) record_taken_up(db, wanted.occurrence_id, session->id);
    return session;
  } catch (const Refusal& refusal) {
    record_refusal(state.db.lock(), wanted.occurrence_id, refusal.what());
    state.alarm.evaluate();
    throw;
  }
}

void prepare_ahead(AppState& state, const Wanting& wanted, const std::stop_token& stop) {
  const auto pass = state.prep_gate.enter(stop);
  const auto session = plan_or_refuse(state, wanted);
  if (!session) return;

  const auto announce = [&](PreparationPhase phase, std::optional<std::string> error = {}) {
    state.events.emit(preparation_state, {phase, wanted.course_id, session->id,
                                          wanted.occurrence_id, std::move(error)});
  };
  announce(PreparationPhase::Started);
  try {
    shell::prepare_lesson(state, *session, shell::WrittenFor::StudyTime, stop);
  } catch (const Stopped&) {
    return;
  } catch (const std::exception& failure) {
    announce(PreparationPhase::Failed, failure.what());
    state.alarm.evaluate();
    throw;
  }
  announce(PreparationPhase::Ready);
  state.alarm.evaluate();
}

std::optional<Wanting> first_wanting(AppState& state) {
  std::optional<Wanting> first;
  log::on_failure(log::Level::Debug, "the appointments could not be read", [&] {
    const auto wanting = wanted_ahead(state.db.lock(), state.debug_day, time::now());
    if (!wanting.empty()) first = wanting.front();
  });
  return first;
}

/// The lesson that preparing ahead would write for it, as `plan_ahead` finds it: the one that took
/// the appointment, or else the one planned for it. Nothing while none is planned.
std::optional<std::string> planned_for(Connection& db, const Wanting& wanted, Instant now) {
  const auto appointment = domain::schedule::find(db, wanted.occurrence_id);
  if (!appointment) return std::nullopt;
  if (appointment->consumed()) return taken_lesson_awaiting(db, *appointment, now);
  const auto own = for_occurrence(db, wanted.occurrence_id, wanted.course_id, now);
  if (!own || own->session_id.empty()) return std::nullopt;
  return own->session_id;
}

}  // namespace

std::vector<Wanting> wanted_ahead(Connection& db, bool debug_day, Instant now) {
  if (alarm::is_switched_off(debug_day)) return {};
  return wanting_preparation(db, AppState::today(), now);
}

std::vector<std::string> lessons_wanted_ahead(Connection& db, bool debug_day, Instant now) {
  std::vector<std::string> lessons;
  // A view that reads it must open even when this cannot be read.
  log::on_failure(log::Level::Debug, "could not read what preparing ahead takes up", [&] {
    for (const auto& wanted : wanted_ahead(db, debug_day, now)) {
      if (auto lesson = planned_for(db, wanted, now)) lessons.push_back(std::move(*lesson));
    }
  });
  return lessons;
}

void tick(AppState& state) {
  if (state.preparing_ahead.exchange(true)) return;
  const auto wanted = first_wanting(state);
  if (!wanted) {
    state.preparing_ahead = false;
    return;
  }
  state.tasks.start("preparing ahead", [&state, wanted = *wanted](const std::stop_token& stop) {
    const ScopeExit done{[&] { state.preparing_ahead = false; }};
    log::on_failure(log::Level::Warn,
                    fmt::format("preparing ahead for {} failed", wanted.course_id),
                    [&] { prepare_ahead(state, wanted, stop); });
  });
}

}  // namespace reva::readiness
