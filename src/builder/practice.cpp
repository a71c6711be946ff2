/*
 * Gets practice questions for one stage of a draft from the tutor and keeps those that pass the
 * checks. `write_practice` builds the request with `practice_prompt`, runs it and hands the answer
 * to `practice_from_written`, which returns either a usable set or the reasons for refusing it as
 * text. That text goes into a single correction request, whose answer passes through the same
 * checks. Stages are matched by id throughout, and labels serve only for wording.
 */
#include "builder/practice.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "builder/heartbeat.hpp"
#include "builder/route.hpp"
#include "generation/prompts.hpp"

namespace reva::class_builder {
namespace {

using namespace std::chrono_literals;

// Limits how many held questions the prompt repeats, so that it does not grow with the learner's
// collection.
constexpr std::size_t held_in_prompt = 60;
constexpr auto practice_timeout = 360s;

}  // namespace

std::vector<Stage> stage_names(const domain::custom::CourseDraft& draft) {
  std::vector<Stage> stages;
  // The default stages set the ids and their order; the draft supplies labels only, so an entry
  // point with another id does not show up here.
  for (const auto& stage : domain::custom::default_stages()) {
    const auto named =
        std::ranges::find(draft.entry_points, stage.id, &catalog::OwnedEntryPoint::id);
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
    // Only topics of this stage are listed, because a question on a topic of another stage is
    // dropped later.
    if (topic.curriculum.phase != stage) continue;
    topics.push_back(fmt::format("- {} [{}]: {}; outcome: {}; sources: {}", topic.slug,
                                 topic.curriculum.core ? "core" : "elective", topic.title,
                                 topic.curriculum.learner_outcome,
                                 text::join(topic.curriculum.primary_sources, " ")));
  }
  std::string held_block;
  // With nothing held the whole block stays empty, heading included.
  if (!held.empty()) {
    std::vector<std::string> lines;
    for (const auto& text : held) {
      // The first sixty in the caller's order are shown; the rest are left out.
      if (lines.size() == held_in_prompt) break;
      lines.push_back("- " + text);
    }
    held_block =
        "\n\nALREADY HELD (do not repeat these; ask something else):\n" + text::join(lines, "\n");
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

std::variant<Practice, std::string> practice_from_written(
    const domain::custom::CourseDraft& draft, std::string_view stage, std::size_t wanted,
    std::string_view stamp, const std::vector<WrittenQuestion>& written) {
  std::vector<std::string> problems;
  std::vector<domain::placement::Question> accepted;
  // Counts from 1 because the number appears in the problem texts that the tutor may get back.
  for (std::size_t number = 1; number <= written.size(); ++number) {
    const auto& question = written[number - 1];
    auto checked = shaped(draft, number, question);
    // `shaped` answers either a problem text or the checked parts of the question. One bad
    // question is noted and passed over, so it does not sink the others.
    if (auto* problem = std::get_if<std::string>(&checked)) {
      problems.push_back(std::move(*problem));
      continue;
    }
    const auto& good = std::get<Shaped>(checked);
    // `good.topic` is an index into `draft.topics`, so it holds only for this same draft.
    const auto& topic = draft.topics[good.topic];
    if (topic.curriculum.phase != stage) {
      problems.push_back(fmt::format("question {}: {} is in the {} stage, not {}", number,
                                     topic.slug, topic.curriculum.phase, stage));
      continue;
    }
    // Ids count accepted questions, not written ones, and so have no gaps: if questions 1 and 3
    // pass, they end in 1 and 2. The stamp is what tells sets for the same draft apart, so the
    // caller must vary it between sets.
    const auto id = fmt::format("{}-practice-{}-{}", draft.id, stamp, accepted.size() + 1);
    accepted.push_back(question_of(draft.id, question, topic, good.choices, good.answer, id, id));
  }
  // Doubling the count avoids rounding down half of an odd number. With 5 wanted, 2 accepted give
  // 4 and fail, while 3 give 6 and pass. The minimum of 1 means that an empty set fails even when
  // 0 are wanted.
  if (accepted.size() * 2 < std::max<std::size_t>(wanted, 1)) {
    if (!problems.empty()) return text::join(problems, "\n");
    return fmt::format("only {} of {} questions came back", accepted.size(), wanted);
  }
  // Enough questions passed, yet fewer were written than asked for; the shortfall is listed with
  // the dropped ones. It comes after the refusal above, so it never becomes a reason for a
  // correction.
  if (written.size() < wanted) {
    problems.push_back(
        fmt::format("{} of the {} were not written", wanted - written.size(), wanted));
  }
  return Practice{std::move(accepted), std::move(problems)};
}

std::string stage_label(const domain::custom::CourseDraft& draft, std::string_view stage) {
  for (const auto& named : stage_names(draft)) {
    if (named.id == stage) return named.label;
  }
  return std::string{stage};
}

Practice write_practice(const Generator& generator, const domain::custom::CourseBrief& brief,
                        const domain::custom::CourseDraft& draft, std::string_view stage,
                        std::size_t wanted, const std::vector<std::string>& held,
                        std::string_view stamp, const std::stop_token& stop) {
  const auto tutor = generator.scoped("course-practice");
  // Both the first request and the correction use these settings, including the stop token.
  const generator::CallSettings call{
      .agent = builder_route(brief.agent, brief.model, brief.custom_agent_bin, tutor),
      .timeout = practice_timeout,
      .stop = stop};
  const auto label = stage_label(draft, stage);
  // Checked before the request is built, since its topic list would be empty and no answer could
  // pass the stage check.
  const bool has_topics = std::ranges::any_of(
      draft.topics, [&](const auto& topic) { return topic.curriculum.phase == stage; });
  // No tutor is asked, so none is blamed.
  if (!has_topics) throw Refusal("the {} stage has no topics to ask about", text::quoted(label));
  tutor.say(fmt::format("class builder: asking {} ({}) for {} practice questions on {} in \"{}\"",
                        call.agent.agent, call.agent.model, wanted, label, draft.label));
  const auto request = practice_prompt(brief, draft, stage, label, wanted, held);
  const auto first = with_heartbeat(tutor.feed(), "writing practice questions", [&] {
    return tutor.run_exact_for<WrittenBank>(request, call);
  });
  auto result = practice_from_written(draft, stage, wanted, stamp, first.questions);
  if (auto* accepted = std::get_if<Practice>(&result)) return std::move(*accepted);
  const auto reason = std::get<std::string>(result);
  tutor.say(
      "class builder: the practice questions failed their checks; asking for one "
      "correction\n" +
      reason);
  // The correction carries the whole first request along with the problems, so it restates the
  // topics, the count and the held questions.
  const auto correction = generator::prompt("builder/practice-correction",
                                            {{"PROBLEMS", reason}, {"REQUEST", request}});
  const auto second = tutor.run_exact_for<WrittenBank>(correction, call);
  // The second answer is judged on its own: questions that passed in the first are not added to
  // it, and it must reach half of the wanted number by itself.
  result = practice_from_written(draft, stage, wanted, stamp, second.questions);
  if (auto* accepted = std::get_if<Practice>(&result)) return std::move(*accepted);
  throw GenError::unparsable("the practice questions failed their checks after one correction: " +
                             std::get<std::string>(result));
}

}  // namespace reva::class_builder
