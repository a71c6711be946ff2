#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>
#include <variant>

#include "domain/sessions/leases.hpp"
#include "subjects/engineering/view.hpp"
#include "subjects/language/view.hpp"

namespace reva::generator {
class Generator;
}

/// For callers that serve every class: each operation goes to the adapter of the course's kind.
namespace reva::subjects {

struct EngineeringLesson {
  classroom::EngineeringLessonView lesson;

  static constexpr json::Rules json_rules{.tag_key = "kind", .tag = "engineering"};
};
BOOST_DESCRIBE_STRUCT(EngineeringLesson, (), (lesson))

struct LanguageLesson {
  reva::language::LanguageLessonView lesson;

  static constexpr json::Rules json_rules{.tag_key = "kind", .tag = "language"};
};
BOOST_DESCRIBE_STRUCT(LanguageLesson, (), (lesson))

/// A lesson as the commands that open one answer it.
using LessonAnswer = json::Sorted<std::variant<EngineeringLesson, LanguageLesson>>;

Session plan_lesson(Connection& db, std::string_view course_id, const Occasion& occasion,
                    Instant now);
/// Has the session's lesson written, unless it is there already, and calls `claimed` as soon as
/// the preparation is this call's. Call it with the database unlocked.
void prepare_lesson(db::Database& database, const generator::Generator& generator,
                    const Session& session, const std::stop_token& stop,
                    const std::function<void(const domain::sessions::PreparationLease&)>& claimed);

/// Nothing while the session has no lesson.
std::optional<LessonAnswer> lesson_of(Connection& db, const Session& session, Instant now);
/// The lesson that an earlier build left in progress. It comes before any study session.
std::optional<LessonAnswer> earlier_lesson(Connection& db, const catalog::CourseDefinition& course);

}  // namespace reva::subjects
