/*
 * Gets one checked tutor reply to a learner's question about a lesson. The lesson's headings are
 * collected first, since they go into the prompt and are also what the reply's section is checked
 * against. Validation tidies the reply in place while it checks it. A reply that breaks a rule
 * goes back once with the finding, and a second failure throws.
 */
#include "generation/chat.hpp"

#include <algorithm>
#include <set>

#include <fmt/core.h>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "generation/generator.hpp"
#include "generation/prompts.hpp"
#include "generation/prose/tells.hpp"

namespace reva::generator {
namespace {

// The first request and the correction each get this long. A repair of malformed JSON runs on the
// generator's own timeout.
constexpr std::chrono::seconds reply_timeout{90};
constexpr std::size_t max_quoted_turns = 8;
constexpr std::size_t min_answer_words = 12;
constexpr std::size_t max_answer_words = 500;
constexpr std::size_t follow_up_count = 3;
constexpr std::size_t min_follow_up_words = 3;
constexpr std::size_t max_follow_up_words = 22;
// Measured with `size()`, so a letter outside ASCII uses up more than one. It stops a question
// that keeps to the word limit with very long words.
constexpr std::size_t max_follow_up_bytes = 180;

// The views point into `markdown`, which must outlive them. Headings of every level count alike:
// `## Core mechanics` gives `Core mechanics`.
std::vector<std::string_view> headings_of(std::string_view markdown) {
  std::vector<std::string_view> headings;
  for (auto line : text::lines(markdown)) {
    line = text::trim(line);
    const auto marks = line.find_first_not_of('#');
    // `marks` is zero for ordinary text and `npos` for a line that is empty or holds nothing but
    // `#`, so neither adds a heading.
    if (marks > 0 && marks != line.npos) headings.push_back(text::trim(line.substr(marks)));
  }
  return headings;
}

// Trims each question in place as it goes. A finding ends the loop early, so the questions after
// the faulty one stay as they came.
std::optional<std::string> check_follow_ups(std::vector<std::string>& follow_ups) {
  // The message spells the number out, so it has to change together with `follow_up_count`.
  if (follow_ups.size() != follow_up_count) {
    return fmt::format("exactly three follow-up questions are required, found {}",
                       follow_ups.size());
  }
  std::set<std::string> seen;
  for (auto& question : follow_ups) {
    question = text::trimmed(question);
    const auto words = text::word_count(question);
    if (words < min_follow_up_words || words > max_follow_up_words ||
        question.size() > max_follow_up_bytes) {
      return fmt::format("each follow-up must be a focused {}-{} word question",
                         min_follow_up_words, max_follow_up_words);
    }
    // Compared in lower case, so `Why here?` and `why here?` are duplicates. The question itself
    // keeps its capitals.
    if (!seen.insert(text::lower(question)).second) return "follow-up questions must be distinct";
  }
  return std::nullopt;
}

std::string tutor_prompt(std::string_view question, std::span<const ChatTurn> history,
                         const CourseChatContext& context, std::string_view heading_list) {
  return with_pedagogy(prompt("chat/tutor", {{"COURSE_TITLE", context.title},
                                             {"LEARNER_OUTCOME", context.learner_outcome},
                                             {"CUMULATIVE_ARTIFACT", context.cumulative_artifact},
                                             {"COURSE", context.course},
                                             {"EXERCISE", context.exercise},
                                             {"HEADINGS", heading_list},
                                             {"HISTORY", format_chat_history(history)},
                                             {"QUESTION", question}}),
                       context.focus);
}

}  // namespace

ChatReply answer_course_question_for(const Generator& desk_generator, std::string_view question,
                                     std::span<const ChatTurn> history,
                                     const CourseChatContext& context,
                                     const GenerationProfile& profile, std::stop_token stop) {
  // The views refer to `context.course`, which stays alive for the whole call. A lesson without
  // headings is refused before an agent runs, because no section in the reply could pass.
  const auto headings = headings_of(context.course);
  if (headings.empty()) {
    throw GenError::unparsable("course chat requires at least one markdown heading");
  }
  // `join` puts its separator only between items, so the first dash is added by hand: A and B
  // become `- A` and `- B` on two lines.
  const auto heading_list = "- " + text::join(headings, "\n- ");
  const auto request = tutor_prompt(question, history, context, heading_list);

  // The owner key is set on this copy, so the desk's own generator keeps the one it had.
  Generator tutor = desk_generator.scoped("course-tutor");
  tutor.owner_key = profile.owner_key();
  const CallSettings call{.agent = profile.agent(), .timeout = reply_timeout, .stop = stop};
  tutor.say(fmt::format("{} is answering a {} course-chat question with {} ({})", profile.runner,
                        profile.subject_id, profile.model, profile.profile_version));
  auto reply = tutor.run_exact_for<ChatReply>(request, call);
  const auto finding = validate_chat_reply(reply, headings);
  if (!finding) return reply;

  tutor.say(fmt::format(
      "{} chat answer missed a quality gate; requesting one same-provider correction: {}",
      profile.runner, *finding));
  // The correction carries the full original request, because each run gets only its own prompt.
  // The rejected reply is written out as validation left it, so its section may already have the
  // lesson's spelling.
  reply = tutor.run_exact_for<ChatReply>(prompt("chat/correction", {{"FINDING", *finding},
                                                                    {"HEADINGS", heading_list},
                                                                    {"REQUEST", request},
                                                                    {"REPLY", json::write(reply)}}),
                                         call);
  // The corrected reply must pass the same rules from the start, which also normalizes its section
  // and follow-ups before it is returned.
  if (const auto remaining = validate_chat_reply(reply, headings)) {
    throw GenError::unparsable(
        "course chat failed validation after one same-provider correction: " + *remaining);
  }
  return reply;
}

std::string format_chat_history(std::span<const ChatTurn> history) {
  if (history.empty()) return "(none yet, this is the first question)";
  const auto quoted = [](const ChatTurn& turn) {
    return fmt::format("{}: {}", turn.role == "assistant" ? "Tutor" : "Student",
                       text::trim(turn.content));
  };
  // `last` requires a count no larger than the span, hence the `min`. Of 11 turns, the 4th to the
  // 11th are quoted, oldest first.
  return text::join(lists::map(history.last(std::min(history.size(), max_quoted_turns)), quoted),
                    "\n");
}

// Both word limits are inclusive, so answers of 12 and of 500 words pass.
std::optional<std::string> validate_chat_reply(ChatReply& reply,
                                               std::span<const std::string_view> headings) {
  if (const auto words = text::word_count(reply.answer);
      words < min_answer_words || words > max_answer_words) {
    return fmt::format("answer must contain {}-{} words, found {}", min_answer_words,
                       max_answer_words, words);
  }
  const auto heading = std::ranges::find_if(headings, [&](std::string_view known) {
    return text::equal_ignoring_ascii_case(known, text::trim(reply.section));
  });
  if (heading == headings.end()) return "section must exactly match one supplied course heading";
  // Later lookups can then compare exactly: a reply that says `core mechanics` ends up with the
  // lesson's `Core mechanics`.
  reply.section = *heading;
  if (auto finding = check_follow_ups(reply.follow_ups)) return finding;
  // Only the answer is checked for its prose; the follow-ups are not.
  return prose::objection(reply.answer);
}

}  // namespace reva::generator
