#pragma once

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.hpp"
#include "generation/profile.hpp"

namespace reva::generator {

class Generator;

/// What the tutor knows of the open lesson.
struct CourseChatContext {
  std::string title;
  /// The course's id.
  std::string focus;
  /// The lesson in Markdown.
  std::string course;
  std::string learner_outcome;
  std::string cumulative_artifact;
  std::string exercise;
};

struct ChatTurn {
  /// "user" or "assistant".
  std::string role;
  std::string content;
  std::optional<std::string> section;
  std::vector<std::string> follow_ups;
};
BOOST_DESCRIBE_STRUCT(ChatTurn, (), (role, content, section, follow_ups))

struct ChatReply {
  std::string answer;
  /// The heading of the lesson to read again.
  std::string section;
  std::vector<std::string> follow_ups;
};
BOOST_DESCRIBE_STRUCT(ChatReply, (), (answer, section, follow_ups))

/// Asks the course tutor. A reply that fails its check gets one correction.
ChatReply answer_course_question_for(const Generator& desk_generator, std::string_view question,
                                     std::span<const ChatTurn> history,
                                     const CourseChatContext& context,
                                     const GenerationProfile& profile, std::stop_token stop);

/// The most recent turns, one to a line.
std::string format_chat_history(std::span<const ChatTurn> history);

/// The first rule that the reply breaks. On the way its section takes the lesson's own spelling
/// and its follow-ups are trimmed.
std::optional<std::string> validate_chat_reply(ChatReply& reply,
                                               std::span<const std::string_view> headings);

}  // namespace reva::generator
