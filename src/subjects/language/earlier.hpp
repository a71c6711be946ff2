#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "subjects/language/view.hpp"

/// Language lessons that earlier builds kept in `language_sessions`. The desk makes no new ones,
/// but shows and completes those it finds.
namespace reva::language {

/// The language's newest such lesson that is still in progress.
std::optional<LanguageLessonView> active_session_for(Connection& db, std::string_view language);

struct SubmitSessionInput {
  std::int64_t session_id = 0;
  /// The chosen choice of each question, in their order.
  std::vector<std::uint64_t> answers;
  std::string writing_response;
  bool speaking_completed = false;
  bool listened = false;
  std::uint8_t confidence = 0;
};
BOOST_DESCRIBE_STRUCT(SubmitSessionInput, (),
                      (session_id, answers, writing_response, speaking_completed, listened,
                       confidence))

struct LanguageSessionResult : LanguageCheckResult {
  /// What the learner still has to do for the pass to count.
  std::optional<std::string> requirement;
};
BOOST_DESCRIBE_STRUCT(LanguageSessionResult, (LanguageCheckResult), (requirement))

/// Grades and completes the lesson, all or nothing.
LanguageSessionResult submit_session(Connection& db, const SubmitSessionInput& input,
                                     std::string_view today);

}  // namespace reva::language
