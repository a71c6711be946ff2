#include "subjects/preparation.hpp"

#include <cctype>

#include "agents/error.hpp"
#include "agents/runner_id.hpp"
#include "base/incoming.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "domain/classes/tutor.hpp"

namespace reva::subjects {
namespace {

namespace sessions = domain::sessions;

/// A tutor that ran out of time, worded as its other failures are: what happened and what to do.
GenError in_the_learners_words(const GenError& error) {
  return GenError::stopped(
      agents::StopKind::Timeout,
      fmt::format("The tutor did not finish the lesson within {}, so it was stopped. Try again; if "
                  "it keeps taking this long, choose a faster model or another tutor in the "
                  "class's settings.",
                  error.detail()),
      {});
}

/// The tutor of the session's lesson, its program and where to change it, in the learner's words.
std::string tutor_named(Connection& db, std::string_view session_id) {
  const auto session = sessions::get(db, session_id);
  const auto& tutor = session.context.tutor;
  const auto class_name =
      db.first<std::string>("SELECT label FROM classroom_programs WHERE subject_id = ?1",
                            session.context.course.course_id)
          .value_or(session.context.course.course_id);
  return fmt::format(
      "the tutor of “{}” is {}. Change it in the class's Settings tab, or the desk's own under "
      "Settings → Tutor",
      class_name, domain::classes::tutor_shown(tutor));
}

/// A tutor whose program is not there, named with its program and where to change it.
GenError not_found_named(const GenError& failure, std::string_view tutor) {
  constexpr std::string_view prefix = "agent binary not found";
  const std::string_view said = failure.what();
  if (!said.starts_with(prefix)) return failure;
  auto why = text::trim(said.substr(prefix.size()));
  if (why.starts_with(':')) why = text::trim(why.substr(1));
  if (why.empty()) return GenError::binary_not_found(fmt::format("{}.", tutor));
  auto sentence = std::string{tutor};
  sentence.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence.front())));
  return GenError::binary_not_found(fmt::format("{} {}.", why, sentence));
}

void reporting_failure(const std::function<void()>& steps,
                       const std::function<void(std::string_view)>& report,
                       std::string_view tutor) {
  try {
    steps();
  } catch (const Stopped&) {
    // The desk is quitting, and its next start queues again every preparation left running, or
    // the learner skipped the session, which cancelled its preparation.
    throw;
  } catch (const GenError& failure) {
    if (failure.variant() == GenError::Variant::BinaryNotFound) {
      const auto named = not_found_named(failure, tutor);
      report(named.what());
      throw named;
    }
    if (failure.variant() != GenError::Variant::TimedOut) {
      report(failure.what());
      throw;
    }
    const auto worded = in_the_learners_words(failure);
    report(worded.what());
    throw worded;
  } catch (const std::exception& failure) {
    report(failure.what());
    throw;
  }
}

}  // namespace

std::optional<PreparationLease> claim(Connection& db, std::string_view session_id, Instant now) {
  const Session session = sessions::get(db, session_id);
  const bool is_review = session.context.kind == sessions::SessionKind::Retrieval;
  if (is_finished(session.status)) {
    throw Refusal("This {} is finished. Start a new one.", is_review ? "review" : "lesson");
  }
  if (!awaits_lesson(session.status)) return std::nullopt;

  if (sessions::preparation(db, session_id).status == sessions::PreparationStatus::Failed) {
    sessions::retry_preparation(db, session_id, now);
  }
  auto lease = sessions::claim_preparation(db, session_id, now, sessions::longest_lease);
  if (lease) return lease;
  throw Refusal(is_review ? "This review is already being prepared."
                          : "This lesson is already being prepared. Wait for it to finish.");
}

void under_lease(Connection& db, const PreparationLease& lease,
                 const std::function<void()>& steps) {
  reporting_failure(
      steps, [&](std::string_view failure) { record_failure(db, lease, failure); },
      tutor_named(db, lease.session_id));
}

void under_lease(db::Database& database, const PreparationLease& lease,
                 const std::function<void()>& steps) {
  const auto tutor = tutor_named(database.lock(), lease.session_id);
  reporting_failure(
      steps, [&](std::string_view failure) { record_failure(database.lock(), lease, failure); },
      tutor);
}

void publish_with_check(Connection& db, const PreparationLease& lease,
                        const sessions::PreparedLesson& lesson, CheckDefinition check,
                        Instant now) {
  sessions::publish_preparation(db, lease, lesson, now);
  ensure_check_round(db, sessions::get(db, lease.session_id), std::move(check), now);
}

void record_failure(Connection& db, const PreparationLease& lease, std::string_view failure) {
  // Masked before the cut, which could leave a password's start without its address.
  const auto masked = incoming::report(failure);
  auto kept = text::first_bytes(masked, sessions::max_preparation_error_bytes);
  if (text::is_blank(kept)) kept = "The lesson could not be prepared.";
  log::on_failure(log::Level::Debug, "a failed preparation was not recorded",
                  [&] { sessions::fail_preparation(db, lease, kept, time::now()); });
}

generator::GenerationProfile lesson_profile(const Session& session,
                                            const classroom::ProgramRow& program) {
  const auto& tutor = session.context.tutor;
  // A custom tutor has a command from enrolment on, so one without it came in an archive whose
  // commands were left out: the lesson takes its class's tutor as it is now.
  const auto without_command = [](std::string_view runner, std::string_view command) {
    return agents::parse_runner(runner) == agents::RunnerId::CustomCli && text::is_blank(command);
  };
  const bool left_out = without_command(tutor.provider, tutor.custom_agent_bin.value_or(""));
  // The class itself may be one whose command was left out too.
  if (left_out && without_command(program.agent, program.custom_agent_bin)) {
    throw generator::GenError::command_left_out();
  }
  return {.subject_id = session.context.course.course_id,
          .runner = left_out ? program.agent : tutor.provider,
          .model = left_out ? program.model : tutor.model,
          .custom_bin = left_out ? program.custom_agent_bin : tutor.custom_agent_bin.value_or(""),
          .profile_version = classroom::profile_version(program),
          .session_id = session.id};
}

}  // namespace reva::subjects
