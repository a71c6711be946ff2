#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generation/lesson/shape.hpp"
#include "storage/concepts.hpp"
#include "subjects/engineering/check.hpp"
#include "subjects/lifecycle.hpp"

namespace reva::classroom {

/// A question without its answer.
struct ClassroomQuestionView {
  std::uint64_t id = 0;
  std::string prompt;
  std::vector<std::string> choices;
  std::string section;
  std::string learning_objective;
};
BOOST_DESCRIBE_STRUCT(ClassroomQuestionView, (), (id, prompt, choices, section, learning_objective))

/// An engineering lesson or review as the lesson screen shows it.
struct EngineeringLessonView {
  std::string session_id;
  LessonRuntime runtime{};
  /// The study session's status; for a lesson of an earlier build, `status` again.
  std::string lifecycle;
  std::uint32_t revision = 0;
  /// These three belong to study sessions alone.
  std::optional<domain::sessions::Checkpoint> checkpoint;
  std::optional<CheckView> check;
  std::optional<EngineeringSessionResult> outcome;

  std::string subject_id;
  std::string label;
  std::string short_code;
  std::string title;
  std::string concept_slug;
  std::string concept_title;
  std::string category;
  db::CurriculumBrief curriculum;
  std::vector<std::string> prerequisites;
  /// Which lesson of the class this is, counted from 1.
  std::int64_t session_index = 0;
  std::string why_now;
  std::string markdown;
  std::vector<generator::Resource> resources;
  std::vector<std::string> review_notes;
  std::optional<std::string> research_note;
  std::string level;
  std::vector<ClassroomQuestionView> questions;
  std::optional<generator::Exercise> exercise;
  domain::sessions::SessionKind kind = domain::sessions::SessionKind::Lesson;
  bool fresh_sample = true;
  std::string agent_used;
  std::string prompt_profile;
  std::string prompt_version;
  std::int64_t estimated_minutes = 0;
  lesson_shape::SessionPlan plan;
  LessonStatus status{};
};
BOOST_DESCRIBE_STRUCT(EngineeringLessonView, (),
                      (session_id, runtime, lifecycle, revision, checkpoint, check, outcome,
                       subject_id, label, short_code, title, concept_slug, concept_title, category,
                       curriculum, prerequisites, session_index, why_now, markdown, resources,
                       review_notes, research_note, level, questions, exercise, kind, fresh_sample,
                       agent_used, prompt_profile, prompt_version, estimated_minutes, plan, status))

}  // namespace reva::classroom

namespace reva::subjects::engineering {

/// Nothing for an unknown session, or one without a lesson. Viewing an unfinished lesson makes its
/// check round, should that be missing.
std::optional<classroom::EngineeringLessonView> view(Connection& db, std::string_view session_id,
                                                     Instant now);

/// The members of a view that do not depend on where the lesson is kept.
classroom::EngineeringLessonView content_view(Connection& db,
                                              classroom::StoredEngineeringLesson lesson,
                                              const db::Concept& topic,
                                              const classroom::ProgramRow& program,
                                              std::int64_t session_index, std::int64_t minutes);

}  // namespace reva::subjects::engineering
