#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/grading.hpp"
#include "language/stored_lesson.hpp"
#include "subjects/lifecycle.hpp"

namespace reva::language {

/// A question without its answer.
struct LanguageQuestionView {
  std::uint64_t id = 0;
  std::string prompt;
  std::vector<std::string> choices;
  std::string strand;
};
BOOST_DESCRIBE_STRUCT(LanguageQuestionView, (), (id, prompt, choices, strand))

/// What the lesson screen shows.
struct LanguageLessonView {
  std::string session_id;
  classroom::LessonRuntime runtime = classroom::LessonRuntime::Legacy;
  std::string lifecycle;
  std::uint32_t revision = 0;
  std::optional<domain::sessions::Checkpoint> checkpoint;
  std::optional<classroom::CheckView> check;
  std::optional<json::Sorted<LanguageCheckResult>> outcome;
  std::string language;
  std::string label;
  std::string native_label;
  std::string level;
  std::string unit_slug;
  std::int64_t phase = 0;
  std::string phase_label;
  /// The work that this pass asks for beside its checks.
  std::optional<std::string> phase_requirement;
  std::string title;
  std::string scenario;
  std::string can_do;
  std::string markdown;
  std::vector<Phrase> phrases;
  std::vector<DialogueLine> dialogue;
  std::vector<LanguageQuestionView> questions;
  std::string speaking_prompt;
  std::string writing_prompt;
  std::string listen_text;
  std::string speech_locale;
  std::int64_t estimated_minutes = 0;
  classroom::LessonStatus status{};
};
BOOST_DESCRIBE_STRUCT(LanguageLessonView, (),
                      (session_id, runtime, lifecycle, revision, checkpoint, check, outcome,
                       language, label, native_label, level, unit_slug, phase, phase_label,
                       phase_requirement, title, scenario, can_do, markdown, phrases, dialogue,
                       questions, speaking_prompt, writing_prompt, listen_text, speech_locale,
                       estimated_minutes, status))

/// What a view says of the session that its lesson belongs to.
struct SessionFacts {
  std::string session_id;
  std::string language;
  std::string level;
  std::string unit_slug;
  std::int64_t phase = 0;
  classroom::LessonStatus status{};
  std::int64_t minutes = 0;
};

/// The view without any state of a study session.
LanguageLessonView lesson_view(const SessionFacts& facts, StoredLesson lesson);

}  // namespace reva::language

namespace reva::subjects::language {

/// Nothing for an unknown session, or one without a lesson.
std::optional<reva::language::LanguageLessonView> view(Connection& db, std::string_view session_id,
                                                       Instant now);

}  // namespace reva::subjects::language
