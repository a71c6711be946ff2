#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "custom/draft.hpp"
#include "custom/gate.hpp"
#include "custom/records.hpp"
#include "custom/validate.hpp"
#include "domain/placement/bank.hpp"
#include "storage/sqlite.hpp"

/// The table `custom_courses`, one row for each of the learner's own classes. Every write is one
/// statement; none of these opens a transaction.
namespace reva::domain::custom {

/// What the learner asked for when the class began.
struct CourseBrief {
  std::string title;
  /// What they want to be able to do.
  std::string outcome;
  /// What they already know.
  std::string background;
  std::vector<std::string> trusted_hosts;
  /// The tutor for this class; empty is the learner's current choice.
  std::string agent;
  std::string model;
  std::string custom_agent_bin;

  bool operator==(const CourseBrief&) const = default;
  static constexpr json::Rules json_rules{
      .defaulted = "background trusted_hosts agent model custom_agent_bin"};
};
BOOST_DESCRIBE_STRUCT(CourseBrief, (),
                      (title, outcome, background, trusted_hosts, agent, model, custom_agent_bin))

/// One stored class, column by column. The tutor prompt is not read.
struct Row {
  std::string id;
  std::int64_t version = 0;
  std::string status;
  std::string origin;
  std::string brief_json;
  std::string draft_json;
  std::optional<std::string> definition_json;
  std::optional<std::string> curriculum_json;
  std::optional<std::string> review_json;
  std::optional<std::string> sources_json;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> published_at;
  std::optional<std::string> bank_json;
  std::optional<std::string> checks_json;
};
BOOST_DESCRIBE_STRUCT(Row, (),
                      (id, version, status, origin, brief_json, draft_json, definition_json,
                       curriculum_json, review_json, sources_json, created_at, updated_at,
                       published_at, bank_json, checks_json))

/// One line of the class list.
struct CustomCourseSummary {
  std::string id;
  std::string label;
  std::int64_t version = 0;
  std::string status;
  std::string origin;
  std::size_t topics = 0;
  std::string updated_at;
  /// What a builder job is doing on the class; the store leaves it null.
  std::optional<std::string> working;
};
BOOST_DESCRIBE_STRUCT(CustomCourseSummary, (),
                      (id, label, version, status, origin, topics, updated_at, working))

/// One class as the interface and the builder see it.
struct CustomCourseView {
  std::string id;
  std::int64_t version = 0;
  std::string status;
  std::string origin;
  CourseBrief brief;
  /// As stored, not normalised again.
  CourseDraft draft;
  std::vector<DraftIssue> issues;
  std::vector<ReviewFinding> review;
  std::vector<SourceCheck> sources;
  Checks checks;
  std::optional<placement::Bank> bank;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> published_at;
  /// Both left null by the store; the commands fill them from the builder's jobs.
  std::optional<std::string> working;
  std::optional<std::uint64_t> working_at;
};
BOOST_DESCRIBE_STRUCT(CustomCourseView, (),
                      (id, version, status, origin, brief, draft, issues, review, sources, checks,
                       bank, created_at, updated_at, published_at, working, working_at))

inline constexpr std::string_view published = "published";
/// What a new class's brief must say it is for, in words.
inline constexpr std::size_t min_outcome_words = 5;

/// The clock as every time column holds it: RFC 3339 in UTC, "+00:00".
std::string now();

Row row(Connection& db, std::string_view id);
/// When the class under `id` was made, which tells it from a class made under its id before or
/// after it.
std::string made_at(Connection& db, std::string_view id);
/// "custom-" and the title's slug, numbered from 2 while the catalogue or the table has it.
std::string new_course_id(Connection& db, std::string_view title);
/// The draft a new class starts with: its names and hosts from the brief, one placeholder topic.
CourseDraft blank_draft(std::string_view id, const CourseBrief& brief);

/// `origin` is "tutor", "manual" or "import".
/// Refuses a brief whose tutor is not one the desk's own choice of tutor could be: a runner it does
/// not know, a model it would not send, or a command of more than one line. Checked wherever a
/// brief is stored, from the builder, a class file or an archive.
void check_tutor(const CourseBrief& brief);
CustomCourseView create(Connection& db, const CourseBrief& brief, std::string_view origin);
/// Newest change first.
std::vector<CustomCourseSummary> list(Connection& db);
CustomCourseView get(Connection& db, std::string_view id);
CustomCourseView save_brief(Connection& db, std::string_view id, const CourseBrief& brief);
/// Normalised and stored whatever the validator says; its issues show in the view.
CustomCourseView save_draft(Connection& db, std::string_view id, CourseDraft draft);
/// As `save_draft`, and a class that the tutor drafted says so from now on.
CustomCourseView save_tutor_draft(Connection& db, std::string_view id, CourseDraft draft);
/// A published class keeps its lessons, so only a draft can go.
void delete_draft(Connection& db, std::string_view id);
/// Leaves `updated_at` alone.
void save_marks(Connection& db, std::string_view id, const Marks& marks);
/// Confirms, or withdraws, that the learner read the draft as it now stands.
CustomCourseView mark_read(Connection& db, std::string_view id, bool read);

}  // namespace reva::domain::custom
