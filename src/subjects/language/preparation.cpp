/*
 * Prepares a language lesson in three steps under one lease: read the assignment, have an agent
 * enrich the curated lesson, and publish the result with its check. An agent's draft must pass the
 * quality gate; a failed run or a rejected draft leads to the curated lesson instead. A stop
 * request is no such failure and ends the preparation without publishing.
 */
#include "subjects/language/preparation.hpp"

#include "base/log.hpp"
#include "generation/prompts.hpp"
#include "language/quality.hpp"
#include "subjects/language/check.hpp"
#include "subjects/preparation.hpp"

namespace reva::subjects::language {
namespace {

namespace sessions = domain::sessions;

constexpr std::chrono::seconds agent_timeout{360};

/// All that a preparation needs of the database, so that it can let go of the lock.
struct Assignment {
  Selection chosen;
  classroom::ProgramRow program;
  generator::GenerationProfile profile;
  domain::classes::PathReference path;
};

struct Draft {
  StoredLesson lesson;
  /// "curated", or the short name of the runner that wrote it.
  std::string source;
};

struct Provenance {
  catalog::SubjectKind kind = catalog::SubjectKind::Language;
  // If the profile asks one runner and a fallback writes the lesson, this names the fallback while
  // `runner` still names the one asked. If the draft is rejected, this is "curated" and `runner`
  // is unchanged.
  std::string source;
  /// The tutor that was asked, whether or not its answer was used.
  std::string runner;
  // Taken from the profile, like `runner`, and not from the answer.
  std::string model;
  std::string prompt_version;
  std::string prompt_profile;
  std::string level;
  std::string unit_slug;
  std::int64_t phase = 0;
  std::string prepared_at;
};
BOOST_DESCRIBE_STRUCT(Provenance, (),
                      (kind, source, runner, model, prompt_version, prompt_profile, level,
                       unit_slug, phase, prepared_at))

Assignment read_assignment(Connection& db, std::string_view session_id) {
  const auto session = sessions::get(db, session_id);
  auto chosen = selection(session);
  const auto program = classroom::program_row(db, chosen.language);
  // The selection is moved last, after its language has served to find the programme.
  return {std::move(chosen), program, lesson_profile(session, program), class_path(session)};
}

std::string enrichment_prompt(const Assignment& job) {
  const auto& course = classroom::subject(job.chosen.language);
  // The prompt carries the curated lesson as JSON, and the answer is parsed as the same
  // `StoredLesson` type, so the agent works on the very structure it has to return.
  const auto request = generator::prompt(
      "language/enrich", {{"contract", classroom::contract_with_goal(job.program, course.prompt)},
                          {"profile_version", job.profile.profile_version},
                          {"lesson", json::pretty(job.chosen.seed)}});
  return generator::prepend_first_principles(request, generator::Domain::Language);
}

std::optional<Draft> ask_agent(const Generator& desk, const Assignment& job,
                               const std::stop_token& stop) {
  const auto prompt = enrichment_prompt(job);
  auto writer = desk.scoped("language-lesson");
  writer.owner_key = job.profile.owner_key();
  try {
    auto answer = writer.run_with_fallback_for<StoredLesson>(
        prompt, {.agent = job.profile.agent(), .timeout = agent_timeout, .stop = stop});
    return Draft{std::move(answer.value), std::move(answer.runner)};
  } catch (const Stopped&) {
    // A stop has to leave by its own way. Treated as a failure like those below, it would make a
    // cancelled preparation go on to publish the curated lesson.
    throw;
  } catch (const std::exception& failure) {
    log::warn("language class {} generation failed ({}); using curated lesson", job.chosen.language,
              failure.what());
    return std::nullopt;
  }
}

Draft write_lesson(const Generator& desk, const Assignment& job, const std::stop_token& stop) {
  const auto& curated = job.chosen.seed;
  if (auto draft = ask_agent(desk, job, stop)) {
    // The curated parts are put back before validation, so the gate judges the lesson as it would
    // be published. An empty `fault` means that it passed.
    reva::language::restore_curated_parts(curated, draft->lesson);
    const auto fault = reva::language::validate_generated_lesson(curated, draft->lesson);
    if (!fault) return std::move(*draft);
    log::warn("language class {} failed quality gate ({}); using curated lesson",
              job.chosen.language, *fault);
  }
  return {curated, "curated"};
}

void publish(Connection& db, const PreparationLease& lease, const Assignment& job, Draft draft) {
  // One instant serves both the provenance and the publication, so the two times agree.
  const auto now = time::now();
  const Provenance provenance{.source = std::move(draft.source),
                              .runner = job.profile.runner,
                              .model = job.profile.model,
                              .prompt_version = job.profile.profile_version,
                              .prompt_profile = job.program.prompt_profile,
                              .level = job.chosen.level,
                              .unit_slug = job.chosen.unit_slug,
                              .phase = job.chosen.phase,
                              .prepared_at = time::rfc3339(now)};
  // Set for curated and enriched lessons alike, and before the lesson is serialised, or the stored
  // body would lack this path. The check is built from the same draft, so its questions are those
  // of the published lesson.
  draft.lesson.path = job.path;
  publish_with_check(db, lease,
                     {draft.lesson.title, json::to_value(draft.lesson), json::to_value(provenance)},
                     check_definition(job.chosen, draft.lesson), now);
}

}  // namespace

void prepare(db::Database& database, const Generator& generator, const PreparationLease& lease,
             const std::stop_token& stop) {
  under_lease(database, lease, [&] {
    // Each lock is a temporary that ends with its statement, so none is held while `write_lesson`
    // waits for the agent. That is why the assignment is copied out whole.
    const auto job = read_assignment(database.lock(), lease.session_id);
    auto draft = write_lesson(generator, job, stop);
    publish(database.lock(), lease, job, std::move(draft));
  });
}

}  // namespace reva::subjects::language
