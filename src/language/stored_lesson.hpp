#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/classes/paths.hpp"
#include "language/questions.hpp"

namespace reva::language {

/// A prepared lesson with its answers, as it is stored and as an agent is asked to return it.
struct StoredLesson {
  /// Set when a class publishes the lesson.
  std::optional<domain::classes::PathReference> path;
  std::string title;
  std::string scenario;
  std::string can_do;
  /// The name of the pass.
  std::string phase_label;
  std::string markdown;
  std::vector<Phrase> phrases;
  std::vector<DialogueLine> dialogue;
  std::vector<StoredQuestion> questions;
  std::string speaking_prompt;
  std::string writing_prompt;
  std::string listen_text;
};
BOOST_DESCRIBE_STRUCT(StoredLesson, (),
                      (path, title, scenario, can_do, phase_label, markdown, phrases, dialogue,
                       questions, speaking_prompt, writing_prompt, listen_text))

}  // namespace reva::language
