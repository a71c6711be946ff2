/*
 * Settles which tutor applies to a course by asking sources in order: the class's stored
 * configuration, then a programme that the learner took up, then the desk's own selection. The
 * single lookup, the list of courses and the map of tutors share one SQL query for programmes, so
 * they agree on which ones count. Along the way a blank custom command becomes an absent one, so
 * callers need to test only for presence.
 */
#include "domain/classes/tutor.hpp"

#include <tuple>

#include "agents/runner_id.hpp"
#include "agents/selection.hpp"
#include "base/text.hpp"
#include "domain/classes/settings.hpp"

namespace reva::domain::classes {
namespace {

/// The programme of a course that has no class yet, where the learner chose its tutor: one turned
/// on, or one that publishing an own class wrote from its brief. As SQL over `classroom_programs
/// p`.
constexpr std::string_view taken_up = R"sql(
    SELECT p.subject_id, p.agent, p.model, p.custom_agent_bin FROM classroom_programs p
    WHERE (p.enabled = 1 OR EXISTS (SELECT 1 FROM custom_courses o WHERE o.id = p.subject_id))
      AND NOT EXISTS (SELECT 1 FROM classes c WHERE c.course_id = p.subject_id))sql";

using Program = std::tuple<std::string, std::string, std::string, std::string>;

// Takes the row by value so that its strings can be moved out. The subject is read with the row
// but has no place in the result.
TutorPreference tutor_of(Program program) {
  auto& [subject, agent, model, command] = program;
  auto kept = text::is_blank(command) ? std::nullopt : std::optional{std::move(command)};
  return {std::move(agent), std::move(model), std::move(kept)};
}

// The class's configuration wins; a programme row is consulted only where there is none. Empty
// means that the course has no tutor of its own, which next_lesson_tutor answers with the desk's.
std::optional<TutorPreference> own_tutor(Connection& db, std::string_view course_id) {
  if (auto configuration = current_configuration(db, course_id)) {
    return std::move(configuration->tutor);
  }
  // The shared query ends inside its WHERE clause, so a further condition can be appended with
  // AND.
  return db.first<Program>(fmt::format("{} AND p.subject_id = ?1", taken_up), course_id)
      .transform(tutor_of);
}

}  // namespace

std::optional<TutorPreference> named_tutor(const TutorPreference& brief) {
  if (text::is_blank(brief.provider)) return std::nullopt;
  const bool custom = agents::parse_runner(brief.provider) == agents::RunnerId::CustomCli;
  if (custom && text::is_blank(brief.custom_agent_bin.value_or(""))) return std::nullopt;
  // A command beside any other runner is dropped.
  return TutorPreference{brief.provider, brief.model,
                         custom ? brief.custom_agent_bin : std::nullopt};
}

std::string program_of(const TutorPreference& tutor) {
  const auto runner = agents::parse_runner(tutor.provider);
  if (runner == agents::RunnerId::CustomCli) {
    const auto command = tutor.custom_agent_bin.value_or("");
    const auto words = text::words(command);
    // Only the first word counts: "tutor-cli --quick" gives "tutor-cli".
    return words.empty() ? "no command" : std::string{words.front()};
  }
  // A provider that is no known runner, or a runner without a program, is shown as its own text.
  return runner.and_then(agents::program).value_or(tutor.provider);
}

std::string tutor_shown(const TutorPreference& tutor) {
  const auto runner = agents::parse_runner(tutor.provider);
  return fmt::format("{}, which runs {}", runner ? agents::label(*runner) : tutor.provider,
                     program_of(tutor));
}

TutorPreference desk_tutor(Connection& db) {
  auto chosen = agents::Selection::load(db).chosen();
  const bool custom = agents::parse_runner(chosen.agent) == agents::RunnerId::CustomCli;
  auto command = custom && !text::is_blank(chosen.custom_bin)
                     ? std::optional{std::move(chosen.custom_bin)}
                     : std::nullopt;
  return {std::move(chosen.agent), std::move(chosen.model), std::move(command)};
}

TutorPreference next_lesson_tutor(Connection& db, std::string_view course_id) {
  auto own = own_tutor(db, course_id);
  return own ? std::move(*own) : desk_tutor(db);
}

std::set<std::string, std::less<>> chosen_courses(Connection& db) {
  const auto courses = db.all<std::string>(
      fmt::format("SELECT course_id FROM classes UNION SELECT subject_id FROM ({})", taken_up));
  return {courses.begin(), courses.end()};
}

std::map<std::string, TutorPreference, std::less<>> own_class_tutors(Connection& db) {
  std::map<std::string, TutorPreference, std::less<>> tutors;
  for (const auto& course : db.all<std::string>("SELECT course_id FROM classes")) {
    if (auto tutor = own_tutor(db, course)) tutors.emplace(course, std::move(*tutor));
  }
  // These rows exclude courses that have a class, so they cannot collide with the entries added
  // above.
  for (auto& program : db.all<Program>(taken_up)) {
    // Copied out first, because the order in which the arguments of emplace are evaluated is
    // unspecified and the other one moves from the row.
    auto subject = std::get<0>(program);
    tutors.emplace(std::move(subject), tutor_of(std::move(program)));
  }
  return tutors;
}

}  // namespace reva::domain::classes
