#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/course.hpp"
#include "custom/store.hpp"

/// Publishing turns a class's draft into a course of the catalogue, taught like a built-in one.
/// The catalogue lives in memory, so every start registers the published classes again.
namespace reva::domain::custom {

/// Refuses while the draft has issues or the gate has blockers. A published class can be
/// published again, as its next version.
CustomCourseView publish(Connection& db, std::string_view id);

catalog::OwnedCourse definition_of(const CourseDraft& draft, std::int64_t version);
/// The topics as seed concepts, under their concept slugs.
Json curriculum_of(const CourseDraft& draft);
std::string render_prompt(const CourseDraft& draft, std::int64_t version);

/// Registers every published class from what its row keeps, and answers how many.
std::size_t load_published(Connection& db);
/// The first published class whose row `load_published` would fail on, if there is one.
std::optional<std::string> unreadable_published(Connection& db);

/// The stored bank with only the questions on topics of the published curriculum, or none.
std::optional<Json> bank_for(const Json& curriculum, const std::optional<std::string>& bank_json);

/// Stores the bank, and registers it at once when the class is published.
CustomCourseView save_bank(Connection& db, std::string_view id, const placement::Bank& bank);
/// Sets a question aside whose key the learner disputes.
CustomCourseView void_question(Connection& db, std::string_view id, std::string_view question_id,
                               std::string_view reason);

}  // namespace reva::domain::custom
