/*
 * Decides whether a generated lesson may stand in for the curated one it was made from.
 * restore_curated_parts overwrites the fixed fields, while validate_generated_lesson runs its
 * checks in order and returns the first fault, or nullopt when there is none. Neither calls the
 * other; on a lesson that has just been restored, the objective check passes because its three
 * fields were copied.
 */
#include "language/quality.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "domain/sessions/leases.hpp"
#include "language/lesson_text.hpp"

namespace reva::language {
namespace {

constexpr std::size_t min_lesson_words = 450;
constexpr std::size_t min_phrases = 6;
constexpr std::size_t min_dialogue_lines = 6;
constexpr std::size_t min_task_words = 8;
constexpr std::size_t min_listening_words = 12;

bool keeps_objective(const StoredLesson& curated, const StoredLesson& generated) {
  // The pointer to member lets one lambda compare any string field. Both sides are trimmed, so a
  // stray newline at either end is accepted while a changed word is not.
  const auto same = [&](std::string StoredLesson::*field) {
    return text::trim(curated.*field) == text::trim(generated.*field);
  };
  return same(&StoredLesson::scenario) && same(&StoredLesson::can_do) &&
         same(&StoredLesson::phase_label);
}

bool has_empty_content(const StoredLesson& lesson) {
  const auto empty_phrase = [](const Phrase& phrase) {
    return text::is_blank(phrase.target) || text::is_blank(phrase.translation);
  };
  const auto empty_line = [](const DialogueLine& line) {
    return text::is_blank(line.speaker) || text::is_blank(line.target) ||
           text::is_blank(line.translation);
  };
  // any_of is false for an empty list, so missing phrases or dialogue are left to the size check
  // that runs before this. A phrase's note is not examined.
  return std::ranges::any_of(lesson.phrases, empty_phrase) ||
         std::ranges::any_of(lesson.dialogue, empty_line);
}

bool tasks_are_actionable(const StoredLesson& lesson) {
  return text::word_count(lesson.speaking_prompt) >= min_task_words &&
         text::word_count(lesson.writing_prompt) >= min_task_words &&
         text::word_count(lesson.listen_text) >= min_listening_words;
}

}  // namespace

void restore_curated_parts(const StoredLesson& curated, StoredLesson& generated) {
  generated.scenario = curated.scenario;
  generated.can_do = curated.can_do;
  generated.phase_label = curated.phase_label;
  // The validator does not compare questions, so this copy is what keeps prompts, choices and
  // answers as curated.
  generated.questions = curated.questions;
}

std::optional<std::string_view> validate_generated_lesson(const StoredLesson& curated,
                                                          const StoredLesson& generated) {
  if (!keeps_objective(curated, generated)) {
    return "generated language lesson changed the curated objective";
  }
  if (text::word_count(generated.markdown) < min_lesson_words) {
    return "generated language lesson is too shallow";
  }
  // The heading is demanded only when the curated lesson has it, so a unit without foundations is
  // not refused for lacking one.
  if (curated.markdown.contains(foundation_heading) &&
      !generated.markdown.contains(foundation_heading)) {
    return "generated language lesson removed its first-principles foundation";
  }
  if (generated.phrases.size() < min_phrases || generated.dialogue.size() < min_dialogue_lines) {
    return "generated language lesson lacks phrase or dialogue evidence";
  }
  if (has_empty_content(generated)) {
    return "generated language lesson contains empty teaching content";
  }
  if (!tasks_are_actionable(generated)) {
    return "generated language production tasks are not actionable";
  }
  // size() counts bytes, so a letter that takes two bytes in UTF-8 uses up two of the limit. A
  // title exactly at the limit passes.
  if (text::is_blank(generated.title) ||
      generated.title.size() > domain::sessions::max_lesson_title_bytes) {
    return "generated language lesson has no usable title";
  }
  return std::nullopt;
}

}  // namespace reva::language
