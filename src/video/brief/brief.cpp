// The brief of a video before it starts: what it covers, what it costs and waits for, and what
// holds it back.

#include "video/brief/brief.hpp"

#include <cmath>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"
#include "video/script/check.hpp"
#include "video/script/length.hpp"

namespace reva::video::brief {
namespace {

using agents::RunnerId;
using agents::VideoTier;
using lesson::Opening;

constexpr std::size_t longest_ban_chars = 200;
constexpr std::size_t most_bans = 10;
constexpr std::size_t longest_opening_words = 30;
// Fifteen minutes: the span from now that build tests against each class before it lets the plan
// stage start.
constexpr std::int64_t plan_stage_seconds = 900;
constexpr std::string_view expensive =
    "I understand video lessons can be very expensive to generate and use my plan's limits.";

// Works on text with its whitespace collapsed, so blank entries vanish and spacing doesn't make
// two bans differ. The first spelling is kept: "No quizzes" followed by "no  QUIZZES" leaves one
// entry. Only ASCII case is ignored, so accented letters that differ in case still count as
// different.
std::vector<std::string> cleaned_bans(const std::vector<std::string>& given) {
  std::vector<std::string> kept;
  for (const auto& ban : given) {
    auto clean = text::collapse_whitespace(ban);
    if (clean.empty()) continue;
    if (text::char_count(clean) > longest_ban_chars) {
      throw Refusal("Keep each ban under {} characters.", longest_ban_chars);
    }
    const bool repeated = std::ranges::any_of(kept, [&](const std::string& earlier) {
      return text::equal_ignoring_ascii_case(earlier, clean);
    });
    if (!repeated) kept.push_back(std::move(clean));
  }
  // Counted after blanks and repeats are gone, so 12 entries with 3 repeats among them pass as 9.
  if (kept.size() > most_bans) throw Refusal("A video takes at most {} bans.", most_bans);
  return kept;
}

PlanUseView plan_use_view(const PlanUse& use, std::int64_t offset) {
  const auto& summary = use.summary;
  PlanUseView view{.status = summary.status,
                   .window = summary.window,
                   .as_of = clock(use.at, offset),
                   .reported_at = time::rfc3339_seconds(use.at),
                   .using_overage = summary.using_overage};
  // Utilization is a fraction, shown as a percent with one decimal: 0.4567 becomes 456.7, rounds
  // to 457 and gives 45.7. When none was reported the field stays empty, which is not the same as
  // 0.
  if (summary.utilization) view.used_percent = std::round(*summary.utilization * 1000) / 10;
  if (summary.resets_at) {
    view.resets_at = time::rfc3339_seconds(Instant{std::chrono::seconds{*summary.resets_at}});
  }
  return view;
}

// Sets how much the learner must do to start. Template takes a plain button, Crafted a ticked box,
// and Explainer a ticked box and a typed cap. One of the two caps is filled for each tier: tokens
// for Template on Codex, dollars otherwise. The amounts are literals here, while build's budget
// warning reads row.cap_usd.
BriefConfirm confirm_for(VideoTier tier, RunnerId runner) {
  switch (tier) {
    case VideoTier::Template:
      if (runner == RunnerId::CodexCli) {
        return {ConfirmKind::Button, "Start: stop at " + thousands(1'000'000) + " tokens",
                std::nullopt, 1'000'000};
      }
      return {ConfirmKind::Button, "Start: stop at " + money(5.0), 5.0, std::nullopt};
    case VideoTier::Crafted:
      return {ConfirmKind::Checkbox, std::string{expensive}, 45.0, std::nullopt};
    case VideoTier::Explainer:
      return {
          ConfirmKind::CheckboxAndCap,
          fmt::format("{} Type the cap this video stops at, up to {}.", expensive, money(120.0)),
          120.0, std::nullopt};
  }
  // Reached only by a value outside the enum; yields a button with no label and no cap.
  return {};
}

}  // namespace

Opening opening_for(const std::optional<std::string>& typed, const Opening& own) {
  if (!typed) return own;
  const auto clean = text::collapse_whitespace(*typed);
  // Retyping the lesson's own line keeps its original kind, instead of marking it as the
  // learner's.
  if (clean.empty() || clean == own.text) return own;
  const auto count = script::word_count(clean);
  if (count == 0) throw Refusal("Write the opening in words, or leave the lesson's own.");
  // Counted on the collapsed text: 30 words pass, 31 are refused.
  if (count > longest_opening_words) {
    throw Refusal("The opening is one spoken line of at most {} words; yours has {}.",
                  longest_opening_words, count);
  }
  // The problem is a phrase that completes this sentence, so its wording has to read on from "The
  // opening".
  if (const auto problem = script::writing(clean)) throw Refusal("The opening {}.", *problem);
  return {clean, lesson::OpeningKind::Learner, std::nullopt};
}

// Assembles the brief from facts already gathered. A choice that can't be taken throws Refusal,
// while a state that holds the video back becomes a blocker, so the learner still gets a full
// brief with the reasons side by side. Blockers and warnings keep the order in which they are
// pushed.
Brief build(const Choices& choices, const Facts& facts) {
  const auto& gathered = facts.gathered;
  const auto& source = gathered.lesson.source;
  const auto& settings = gathered.settings;
  const auto& row = tier::row(choices.tier);
  Brief brief{.session_id = source.session_id, .lesson_title = source.title};

  // Stays empty when no focus was asked for, and blank text counts as that. A name that matches no
  // section is refused, so a mistyped focus isn't silently dropped.
  std::optional<std::size_t> focus;
  if (const auto wanted = text::trimmed(choices.focus_section.value_or("")); !wanted.empty()) {
    focus = source.section_index(wanted);
    if (!focus) throw Refusal("The lesson has no section \"{}\".", text::quoted(wanted));
  }
  const auto bans = cleaned_bans(choices.bans);
  const auto shares = source.shares(focus);
  // Bounded by the shorter list, so a mismatch in length can't read past either. With no focus,
  // the comparison focus == at is false for every section.
  for (std::size_t at = 0; at < std::min(shares.size(), source.sections.size()); ++at) {
    const auto& section = source.sections[at];
    brief.sections.push_back(
        {section.title, section.minutes, section.hint, shares[at], focus == at});
  }
  brief.opening = opening_for(choices.opening, source.opening());
  const auto voice = voice_plan(gathered.audio, choices.voice);

  auto& blockers = brief.blockers;
  auto& warnings = brief.warnings;
  if (settings.note) warnings.push_back(*settings.note);

  const auto runner_label = agents::label(settings.runner);
  auto& runner = brief.runner;
  runner = {.id = settings.runner, .label = runner_label, .model = settings.model};
  // Without a recorded check, eligible keeps its default of false, so an unchecked runner is
  // blocked, with the reason from the else branch.
  if (const auto& row_of = gathered.eligibility) {
    runner.eligible = row_of->eligible;
    runner.reason = row_of->reason;
    runner.tiers = row_of->tiers;
    runner.checked_at = row_of->checked_at;
  } else {
    runner.reason = fmt::format("Vellacord hasn't checked how {} is signed in.", runner_label);
  }
  if (!runner.eligible) {
    blockers.push_back(
        runner.reason.value_or(fmt::format("{} can't make videos now.", runner_label)));
  }

  // The tier's enum value indexes this list just below, so tier::rows() has to give its rows in
  // enum order. chosen_cost refers into the vector, which mustn't grow while that reference is in
  // use.
  for (const auto& each : tier::rows()) brief.costs.push_back(cost(each, settings.runner));
  const auto& chosen_cost = brief.costs[static_cast<std::size_t>(choices.tier)];
  if (chosen_cost.reason) blockers.push_back(*chosen_cost.reason);

  // Consent counts for one version of the notice, so raising notice_version asks the learner to
  // read and tick again.
  const bool current = settings.consent_version == settings::notice_version;
  if (!current) blockers.push_back("Read the cost notice and tick its box before making a video.");
  if (gathered.locked)
    blockers.push_back("The desk is locked for study. Videos wait until the session ends.");
  if (gathered.running) {
    blockers.push_back(fmt::format(
        "A video stage is already running ({}). One video is made at a time.", *gathered.running));
  }
  if (gathered.preparing) {
    blockers.push_back("A class's lesson is being prepared. Start the video once it is ready.");
  }

  // left_usd stops at zero: a budget of 50 with 60 spent leaves 0, not -10.
  const auto& spend = gathered.spend;
  brief.budget = {.month = spend.month,
                  .monthly_usd = settings.monthly_budget_usd,
                  .spent_usd = spend.spent_usd,
                  .left_usd = std::max(0.0, settings.monthly_budget_usd - spend.spent_usd),
                  .unpriced_calls = spend.unpriced_calls,
                  .tokens = spend.tokens};
  const double left = brief.budget.left_usd;
  // The dollar budget holds back the Claude runner only. A spent budget blocks, while one that is
  // merely smaller than the tier's cap warns: with 3 left and a cap of 5, the video may still
  // start.
  if (settings.runner == RunnerId::ClaudeCli) {
    if (left <= 0) {
      blockers.push_back(
          fmt::format("This month's video budget of {} is spent. Raise it in "
                      "Settings or wait for next month.",
                      money(settings.monthly_budget_usd)));
    } else if (row.cap_usd > left) {
      // Rounded down to the cent, so 12.349 left is given as 12.34 and the text doesn't promise
      // more than there is.
      warnings.push_back(
          fmt::format("This month's video budget has {} left, less than this "
                      "video's {} cap.",
                      money(std::floor(left * 100) / 100), money(row.cap_usd)));
    }
  }
  if (spend.unpriced_calls != 0) {
    warnings.push_back(
        fmt::format("{} video call{} this month had no price, so the budget counts "
                    "only the priced ones.",
                    spend.unpriced_calls, spend.unpriced_calls == 1 ? "" : "s"));
  }

  if (const auto& use = gathered.plan_use) {
    brief.plan_use = plan_use_view(*use, facts.offset);
    const auto as_of = clock(use->at, facts.offset);
    const auto& summary = use->summary;
    // A rejection blocks only while its reset time is still ahead. After that moment the report is
    // out of date, so it no longer holds a video back.
    if (summary.status == "rejected" && summary.resets_at &&
        *summary.resets_at > time::epoch_seconds(gathered.now)) {
      const Instant reset{std::chrono::seconds{*summary.resets_at}};
      blockers.push_back(fmt::format("Your {} plan's limit was reached as of {}. It resets {}.",
                                     runner_label, as_of,
                                     day_and_time(reset, gathered.now, facts.offset)));
    } else if (summary.status == "allowed_warning") {
      warnings.push_back(
          fmt::format("Your {} plan was near its limit as of {}; a video draws on the "
                      "same limits as your lessons.",
                      runner_label, as_of));
    }
  }

  const auto& classes = gathered.classes;
  // Widened to 64 bits before the multiplication; a tier of 45 minutes gives 2700 seconds.
  const auto agent_seconds = static_cast<std::int64_t>(row.agent_minutes_max) * 60;
  // Finds the first class in list order whose busy window hasn't ended, one already under way
  // included. The list has to be in time order for this to be the soonest class.
  const auto next = std::ranges::find_if(
      classes, [&](const ClassAhead& ahead) { return busy(ahead).end > gathered.now; });
  if (next != classes.end()) {
    brief.next_class = NextClass{next->course_id,
                                 next->label,
                                 time::rfc3339_seconds(next->fires_at),
                                 day_and_time(next->fires_at, gathered.now, facts.offset),
                                 clock(busy(*next).start, facts.offset),
                                 collides(*next, gathered.now, plan_stage_seconds),
                                 collides(*next, gathered.now, agent_seconds)};
  }
  // Searches the whole list, not just the next class, for one that meets the plan stage. Such a
  // clash blocks. A clash with the longer agent time only warns, and that is tested for the next
  // class alone.
  const auto soon = std::ranges::find_if(classes, [&](const ClassAhead& ahead) {
    return collides(ahead, gathered.now, plan_stage_seconds);
  });
  if (soon != classes.end()) {
    blockers.push_back(fmt::format(
        "Your {} class at {} prepares its lesson from {}, inside the {} minutes the plan stage may "
        "take. Start the video after the class.",
        soon->label, day_and_time(soon->fires_at, gathered.now, facts.offset),
        clock(busy(*soon).start, facts.offset), plan_stage_seconds / 60));
  } else if (brief.next_class && brief.next_class->collides_with_video) {
    warnings.push_back(fmt::format(
        "Your {} class at {} prepares from {}, within the {} this video usually takes. Its stages "
        "wait for the class.",
        brief.next_class->label, brief.next_class->when, brief.next_class->preparing_from,
        row.agent_time_words()));
  }

  if (gathered.lesson.check.quoted_in(brief.opening.text)) {
    warnings.push_back(
        "The lesson's opening shares words with its knowledge check, so the video asks it in other "
        "words.");
  }
  // A template take sketches and assembles its frames on this machine, from the kit, so without
  // its tools or the kit it starts no pass that a tutor is paid for.
  if (choices.tier == VideoTier::Template) {
    if (gathered.tools_missing) blockers.push_back(*gathered.tools_missing);
    if (gathered.kit_missing) blockers.push_back(*gathered.kit_missing);
  }
  // Neither outcome blocks: a missing voice gives its next step as a warning. std::get can't throw
  // in the else branch, because the variant has two alternatives and the first has just been ruled
  // out.
  if (const auto* missing = std::get_if<VoiceMissing>(&voice)) {
    warnings.push_back(missing->next_step);
  } else if (const auto& note = std::get<VoiceReady>(voice).note) {
    warnings.push_back(*note);
  }

  brief.confirm = confirm_for(choices.tier, settings.runner);
  brief.inferred.level = source.level;
  brief.inferred.target = target(row);
  // Pushed in the same row order as the costs, so the two lists line up by index.
  for (const auto& each : tier::rows()) brief.inferred.tiers.push_back(target(each));
  brief.chose = {choices.tier, std::string{row.label},
                 focus ? std::optional{source.sections[*focus].title} : std::nullopt, voice, bans};
  // The notice itself goes along only when it has to be read again; otherwise the sheet stays
  // empty.
  brief.consent = {settings::notice_version, settings.consent_version, current,
                   current ? std::nullopt : std::optional{settings::notice()}};
  return brief;
}

}  // namespace reva::video::brief
