/*
 * Takes a snapshot of the desk's tutors and words how an archive's tutor differs from one of them.
 * The constructor of `DeskTutors` reads everything from the database, so later lookups need no
 * connection and do not see later writes. `of` falls back from the class's own tutor to the
 * desk's, and `untaken` looks at the class's programme row before either. `tutor_changes` compares
 * two preferences part by part, as the learner would see them.
 */
#include "portability/tutors.hpp"

#include <tuple>

#include <fmt/format.h>

#include "agents/runner_id.hpp"
#include "base/text.hpp"
#include "domain/classes/tutor.hpp"
#include "storage/setup.hpp"

namespace reva::domain::portability {

std::string class_tutor_of(std::string_view class_name) {
  return fmt::format("“{}”", text::quoted(class_name));
}

std::string lessons_tutor_of(std::string_view class_name) {
  return fmt::format("the lessons of “{}”", text::quoted(class_name));
}

std::string command_name(std::string_view whose) {
  return fmt::format("the custom command of {}", whose);
}

std::string runner_shown(std::string_view runner) {
  const auto known = agents::parse_runner(runner);
  return known ? agents::label(*known) : std::string{runner};
}

bool same_tutor(const TutorPreference& one, const TutorPreference& other) {
  // An absent custom command equals an empty one, so the two ways of storing none are no
  // difference.
  return one.provider == other.provider && one.model == other.model &&
         one.custom_agent_bin.value_or("") == other.custom_agent_bin.value_or("");
}

std::vector<TutorChange> tutor_changes(std::string_view whose, const TutorPreference& brought,
                                       const TutorPreference& kept) {
  std::vector<TutorChange> changes;
  const auto add = [&](std::string what, std::string archived, std::string desk) {
    // Only the archived side may not be blank: bringing "x" over "" is a change, bringing "" over
    // "x" is not.
    if (!text::is_blank(archived) && archived != desk) {
      changes.push_back({std::move(what), std::move(archived), std::move(desk)});
    }
  };
  // Runners are compared by their shown names, so two ids with one label would make no change
  // here, though `same_tutor` tells them apart.
  add(fmt::format("the tutor of {}", whose), runner_shown(brought.provider),
      runner_shown(kept.provider));
  add(fmt::format("the tutor's model of {}", whose), brought.model, kept.model);
  add(command_name(whose), brought.custom_agent_bin.value_or(""),
      kept.custom_agent_bin.value_or(""));
  return changes;
}

DeskTutors::DeskTutors(Connection& db)
    : classes_(classes::own_class_tutors(db)),
      chosen_(classes::desk_tutor(db)),
      set_up_(db::set_up(db)) {
  using Row = std::tuple<std::string, std::string, std::string, std::string>;
  for (auto& [subject, agent, model, command] :
       db.all<Row>("SELECT subject_id, agent, model, custom_agent_bin FROM classroom_programs")) {
    rows_.emplace(std::move(subject),
                  TutorPreference{std::move(agent), std::move(model), std::move(command)});
  }
}

const TutorPreference& DeskTutors::untaken(std::string_view course) const {
  const auto found = rows_.find(course);
  // The result refers into this object, so it must not be used after the object is gone.
  return found == rows_.end() ? of(course) : found->second;
}

// As the desk reads the tutor of a class's next lesson: the class's own, or else the desk's.
const TutorPreference& DeskTutors::of(std::string_view course) const {
  const auto found = classes_.find(course);
  return found == classes_.end() ? chosen_ : found->second;
}

}  // namespace reva::domain::portability
