/*
 * Has a tutor write a bank of placement questions for a course draft, and accepts it only once it
 * passes the checks here. `write_bank` sends the prompt and hands the answer to
 * `bank_from_written`, which runs each question through `shaped` and builds the good ones with
 * `question_of`. Failed checks travel as plain text in the variants' string side, because that
 * text goes back to the tutor in a single correction request. A second failure throws.
 */
#include "builder/bank.hpp"

#include <algorithm>
#include <map>

#include <fmt/core.h>

#include "base/text.hpp"
#include "builder/heartbeat.hpp"
#include "builder/route.hpp"
#include "builder/sources.hpp"
#include "generation/prompts.hpp"

namespace reva::class_builder {
namespace {

using namespace std::chrono_literals;
using domain::custom::CourseDraft;
using domain::custom::DraftTopic;

constexpr auto bank_timeout = 360s;
// The scope note spells out twelve and three in words, so it must change together with these
// numbers. `total` only goes into the prompt; the check counts `per_stage` for each stage.
constexpr std::size_t per_stage = 3;
constexpr std::size_t total = 12;
constexpr std::uint32_t bank_minutes = 14;
constexpr std::string_view scope_note =
    "Twelve short questions, three for each stage of this course, written by the tutor from the "
    "course's own sources, so the check can place you at any stage rather than guessing past the "
    "ones it never sampled.";

/// As a debugging print shows a text: quoted, with its specials escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string topic_line(const DraftTopic& topic, std::string_view tag) {
  return fmt::format("- {} [{}]: {}; outcome: {}; sources: {}", topic.slug, tag, topic.title,
                     topic.curriculum.learner_outcome,
                     text::join(topic.curriculum.primary_sources, " "));
}

}  // namespace

std::string background_of(const domain::custom::CourseBrief& brief) {
  // A background of white space alone also counts as not stated, so the prompt has no empty field.
  const auto background = text::trim(brief.background);
  return std::string{background.empty() ? "not stated" : background};
}

// Checks one written question and gives either its first problem or its cleaned choices with two
// positions: the topic's in `draft.topics` and the answer's in those choices. The positions hold
// only while the draft's topics stay as they are. `number` counts from 1 and is used only in the
// message.
std::variant<Shaped, std::string> shaped(const CourseDraft& draft, std::size_t number,
                                         const WrittenQuestion& written) {
  const auto problem = [number](std::string_view what) {
    return fmt::format("question {}: {}", number, what);
  };
  // The slug must match exactly; white space around the written topic is not trimmed.
  const auto topic = std::ranges::find(draft.topics, written.topic, &DraftTopic::slug);
  if (topic == draft.topics.end()) {
    return problem(fmt::format("topic {} is not in the course", debug_quoted(written.topic)));
  }
  if (text::is_blank(written.prompt) || text::is_blank(written.label) ||
      text::is_blank(written.explanation)) {
    return problem("prompt, label and explanation are all required");
  }
  // Blank choices are dropped before the count, so "A", " B", "", "C" and "D" pass as four.
  std::vector<std::string> choices;
  for (const auto& choice : written.choices) {
    if (!text::is_blank(choice)) choices.push_back(text::trimmed(choice));
  }
  // A sorted copy puts equal choices side by side for `adjacent_find`. `choices` itself keeps the
  // written order, which the answer's position depends on. Choices that differ only in case count
  // as distinct.
  auto distinct = choices;
  std::ranges::sort(distinct);
  if (choices.size() != 4 || std::ranges::adjacent_find(distinct) != distinct.end()) {
    return problem("exactly four distinct choices");
  }
  // The choices were trimmed above, so the answer is trimmed too; otherwise a stray space would
  // make it match none of them.
  const auto answer = std::ranges::find(choices, text::trim(written.answer));
  if (answer == choices.end())
    return problem("the answer must be one of the choices, word for word");
  // A source may be left out; only one that is given must be on the course's hosts.
  const auto source = text::trim(written.source);
  if (!source.empty() && !on_course_host(draft.source_hosts, source)) {
    return problem("the source must be on the course's hosts");
  }
  // Worked out before `choices` is moved from, since `answer` is an iterator into it.
  const auto answer_at = static_cast<std::size_t>(answer - choices.begin());
  const auto topic_at = static_cast<std::size_t>(topic - draft.topics.begin());
  return Shaped{std::move(choices), topic_at, answer_at};
}

// Builds the stored form of a question that has passed `shaped`. `answer` is a position from 0,
// while the choices are named "1", "2" and so on, so position 2 is stored as "3". The two
// numberings must stay in step, or the answer would point at another choice.
domain::placement::Question question_of(std::string_view course_id, const WrittenQuestion& written,
                                        const DraftTopic& topic,
                                        const std::vector<std::string>& choices, std::size_t answer,
                                        std::string id, std::string criterion) {
  domain::placement::Question question{
      .id = std::move(id),
      .criterion = std::move(criterion),
      .competency = course_id.starts_with("custom-")
                        ? domain::custom::concept_slug(course_id, topic.slug)
                        : topic.slug,
      .entry_point = topic.curriculum.phase,
      .label = text::trimmed(written.label),
      .prompt = text::trimmed(written.prompt),
      .answer = std::to_string(answer + 1),
      .explanation = text::trimmed(written.explanation),
      .source = text::trimmed(written.source)};
  for (std::size_t at = 0; at < choices.size(); ++at) {
    question.choices.push_back({std::to_string(at + 1), choices[at]});
  }
  return question;
}

// Gathers every problem instead of stopping at the first, so that one correction can deal with
// them all. A single bad question refuses the bank, even if its stage has enough good ones, since
// a bank is returned only when no problem was found.
std::variant<domain::placement::Bank, std::string> bank_from_written(
    const CourseDraft& draft, const std::vector<WrittenQuestion>& written,
    std::string_view written_at) {
  std::vector<std::string> problems;
  std::map<std::string, std::size_t, std::less<>> per_stage_count;
  domain::placement::Bank bank{.course_id = draft.id,
                               .version = fmt::format("written-{}", written_at),
                               .estimated_minutes = bank_minutes,
                               .scope_note = std::string{scope_note}};
  for (std::size_t number = 1; number <= written.size(); ++number) {
    const auto& question = written[number - 1];
    auto checked = shaped(draft, number, question);
    if (auto* problem = std::get_if<std::string>(&checked)) {
      problems.push_back(std::move(*problem));
      continue;
    }
    const auto& good = std::get<Shaped>(checked);
    const auto& topic = draft.topics[good.topic];
    const auto& stage = topic.curriculum.phase;
    if (stage == "elective") {
      problems.push_back(fmt::format("question {}: {} is an elective; sample a core topic", number,
                                     question.topic));
      continue;
    }
    auto& count = per_stage_count[stage];
    // Surplus good questions are dropped without a problem: a stage with five keeps its first
    // three. They are still checked first, so a bad one counts against the bank even when its
    // stage is full.
    if (count == per_stage) continue;
    ++count;
    // Counts the questions kept, not those written, so the ids have no gaps: if the fourth written
    // question is surplus, the fifth takes number 4.
    const auto k = bank.questions.size() + 1;
    bank.questions.push_back(question_of(draft.id, question, topic, good.choices, good.answer,
                                         fmt::format("{}-entry-{}", draft.id, k),
                                         fmt::format("{}-criterion-{}", draft.id, k)));
  }
  // Goes through the known stages rather than the map, because a stage with no usable question has
  // no entry there and would be missed.
  for (const auto stage : domain::custom::stage_ids) {
    const auto found = per_stage_count.find(stage);
    const auto count = found == per_stage_count.end() ? 0 : found->second;
    if (count < per_stage) {
      problems.push_back(fmt::format(
          "the {} stage has {} usable question(s); it needs {}, each on a core topic of that stage",
          stage, count, per_stage));
    }
  }
  if (!problems.empty()) return text::join(problems, "\n");
  return bank;
}

std::string bank_prompt(const domain::custom::CourseBrief& brief, const CourseDraft& draft) {
  std::vector<std::string> lines;
  for (const auto& topic : draft.topics) {
    // Electives are left out of the list because `bank_from_written` refuses questions on them.
    if (topic.curriculum.core && topic.curriculum.phase != "elective") {
      lines.push_back(topic_line(topic, topic.curriculum.phase));
    }
  }
  return generator::prompt("builder/bank", {{"PER_STAGE", std::to_string(per_stage)},
                                            {"TOTAL", std::to_string(total)},
                                            {"TITLE", draft.title},
                                            {"OUTCOME", draft.outcome},
                                            {"BACKGROUND", background_of(brief)},
                                            {"HOSTS", text::join(draft.source_hosts, ", ")},
                                            {"TOPICS", text::join(lines, "\n")}});
}

// Returns a bank that passed every check, or throws; a partly good bank is never returned.
domain::placement::Bank write_bank(const Generator& generator,
                                   const domain::custom::CourseBrief& brief,
                                   const CourseDraft& draft, std::string_view written_at,
                                   const std::stop_token& stop) {
  const auto tutor = generator.scoped("course-bank");
  // Both requests use these settings, so the correction goes to the same agent and model with the
  // same timeout and stop token.
  const generator::CallSettings call{
      .agent = builder_route(brief.agent, brief.model, brief.custom_agent_bin, tutor),
      .timeout = bank_timeout,
      .stop = stop};
  tutor.say(fmt::format("class builder: asking {} ({}) for the question bank of \"{}\"",
                        call.agent.agent, call.agent.model, draft.label));
  const auto request = bank_prompt(brief, draft);
  const auto first = with_heartbeat(tutor.feed(), "writing the question bank", [&] {
    return tutor.run_exact_for<WrittenBank>(request, call);
  });
  auto result = bank_from_written(draft, first.questions, written_at);
  if (auto* bank = std::get_if<domain::placement::Bank>(&result)) return std::move(*bank);

  const auto problems = std::get<std::string>(result);
  tutor.say("class builder: the bank failed its checks; asking for one correction\n" + problems);
  // The correction holds the problems and the whole first request, but not the refused questions,
  // so the problem texts must make sense by themselves.
  const auto correction =
      generator::prompt("builder/bank-correction", {{"PROBLEMS", problems}, {"REQUEST", request}});
  const auto second = tutor.run_exact_for<WrittenBank>(correction, call);
  // The second answer is judged from nothing and must hold a full set again, as no good question
  // from the first is carried over.
  result = bank_from_written(draft, second.questions, written_at);
  if (auto* bank = std::get_if<domain::placement::Bank>(&result)) return std::move(*bank);
  throw GenError::unparsable("the question bank failed its checks after one correction: " +
                             std::get<std::string>(result));
}

}  // namespace reva::class_builder
