#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "domain/enrollment/configuration.hpp"
#include "storage/sqlite.hpp"

/// Which tutor writes a class's next lesson. Every place that decides it (planning, writing the
/// lesson, a restore and what its sheet shows) reads it here.
namespace reva::domain::classes {

using enrollment::TutorPreference;

/// The tutor the learner chose for the desk, with its command only where it is the custom runner.
TutorPreference desk_tutor(Connection& db);

/// The tutor of the class's next lesson: the class's own where the desk has the class (its
/// settings, or its programme where it was turned on before the class was made or written when an
/// own class was published), otherwise the desk's. A programme row that the desk seeds for every
/// course, and that the learner never took up, is no choice of theirs.
TutorPreference next_lesson_tutor(Connection& db, std::string_view course_id);

/// The tutor that a class's brief names for itself: a runner, and for the custom runner also its
/// command. A brief that names none, or names the custom runner with its command left behind as a
/// class file's import leaves it, is taught by the desk's tutor.
std::optional<TutorPreference> named_tutor(const TutorPreference& brief);

/// The program that a tutor runs, as the learner would look for it.
std::string program_of(const TutorPreference& tutor);

/// "Custom CLI, which runs tutor-cli": a tutor as a refusal names it.
std::string tutor_shown(const TutorPreference& tutor);

/// The courses whose tutor the learner chose, as `own_class_tutors` finds them, read from the rows
/// alone: for a restore to tell them before it reads what they hold.
std::set<std::string, std::less<>> chosen_courses(Connection& db);

/// The class's own tutor of every class that the desk has, by course: each of them a choice of the
/// learner's.
std::map<std::string, TutorPreference, std::less<>> own_class_tutors(Connection& db);

}  // namespace reva::domain::classes
