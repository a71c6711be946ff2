#include "builder/practice.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/text.hpp"
#include "generation/prompts.hpp"

namespace reva::class_builder {
namespace {

constexpr std::size_t held_in_prompt = 60;

}  // namespace

std::vector<Stage> stage_names(const domain::custom::CourseDraft& draft) {
  std::vector<Stage> stages;
  for (const auto& stage : domain::custom::default_stages()) {
    const auto named = std::ranges::find(draft.entry_points, stage.id, &catalog::OwnedEntryPoint::id);
    stages.push_back({stage.id, named == draft.entry_points.end() ? stage.label : named->label});
  }
  return stages;
}

std::string practice_prompt(const domain::custom::CourseBrief& brief,
                            const domain::custom::CourseDraft& draft, std::string_view stage,
                            std::string_view stage_label, std::size_t wanted,
                            const std::vector<std::string>& held) {
  std::vector<std::string> topics;
  for (const auto& topic : draft.topics) {
    if (topic.curriculum.phase != stage) continue;
    topics.push_back(fmt::format("- {} [{}]: {}; outcome: {}; sources: {}", topic.slug,
                                 topic.curriculum.core ? "core" : "elective", topic.title,
                                 topic.curriculum.learner_outcome,
                                 text::join(topic.curriculum.primary_sources, " ")));
  }
  std::string held_block;
  if (!held.empty()) {
    std::vector<std::string> lines;
    for (const auto& text : held) {
      if (lines.size() == held_in_prompt) break;
      lines.push_back("- " + text);
    }
    held_block = "\n\nALREADY HELD (do not repeat these; ask something else):\n" +
                 text::join(lines, "\n");
  }
  return generator::prompt("builder/practice", {{"COUNT", std::to_string(wanted)},
                                                {"STAGE", stage_label},
                                                {"TITLE", draft.title},
                                                {"OUTCOME", draft.outcome},
                                                {"BACKGROUND", background_of(brief)},
                                                {"HOSTS", text::join(draft.source_hosts, ", ")},
                                                {"TOPICS", text::join(topics, "\n")},
                                                {"HELD", held_block}});
}

std::variant<std::vector<domain::placement::Question>, std::string> practice_from_written(
    const domain::custom::CourseDraft& draft, std::string_view stage, std::size_t wanted,
    std::string_view stamp, const std::vector<WrittenQuestion>& written) {
  std::vector<std::string> problems;
  std::vector<domain::placement::Question> accepted;
  for (std::size_t number = 1; number <= written.size(); ++number) {
    const auto& question = written[number - 1];
    auto checked = shaped(draft, number, question);
    if (auto* problem = std::get_if<std::string>(&checked)) {
      problems.push_back(std::move(*problem));
      continue;
    }
    const auto& good = std::get<Shaped>(checked);
    const auto& topic = draft.topics[good.topic];
    if (topic.curriculum.phase != stage) {
      problems.push_back(fmt::format("question {}: {} is in the {} stage, not {}", number,
                                     topic.slug, topic.curriculum.phase, stage));
      continue;
    }
    const auto id = fmt::format("{}-practice-{}-{}", draft.id, stamp, accepted.size() + 1);
    accepted.push_back(question_of(draft.id, question, topic, good.choices, good.answer, id, id));
  }
  if (accepted.size() * 2 < std::max<std::size_t>(wanted, 1)) {
    if (!problems.empty()) return text::join(problems, "\n");
    return fmt::format("only {} of {} questions came back", accepted.size(), wanted);
  }
  return accepted;
}

}  // namespace reva::class_builder
