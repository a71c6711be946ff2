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
constexpr std::int64_t plan_stage_seconds = 900;
constexpr std::string_view expensive =
    "I understand video lessons can be very expensive to generate and use my plan's limits.";

std::int64_t local_offset(Instant now) { return time::Zone::system().offset(now).count(); }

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
  if (kept.size() > most_bans) throw Refusal("A video takes at most {} bans.", most_bans);
  return kept;
}

const audio::EngineStatus* engine_of(const audio::AudioStatus& audio, std::string_view id) {
  const auto found = std::ranges::find(audio.engines, id, &audio::EngineStatus::id);
  return found == audio.engines.end() ? nullptr : &*found;
}

bool usable(const audio::AudioStatus& audio, const audio::VoiceStatus& voice) {
  if (!voice.installed || voice.engine == "system") return false;
  const auto* engine = engine_of(audio, voice.engine);
  return engine != nullptr && engine->ready;
}

std::string joined(const std::string& note, std::string_view more) {
  return note.empty() ? std::string{more} : note + " " + std::string{more};
}

VoiceReady ready(const audio::VoiceStatus& voice, std::optional<std::string> note) {
  return {voice.engine, voice.id, voice.label, voice.engine == "kokoro" && voice.id == "af_heart",
          std::move(note)};
}

PlanUseView plan_use_view(const PlanUse& use, std::int64_t offset) {
  const auto& summary = use.summary;
  PlanUseView view{.status = summary.status,
                   .window = summary.window,
                   .as_of = clock(use.at, offset),
                   .reported_at = time::rfc3339_seconds(use.at),
                   .using_overage = summary.using_overage};
  if (summary.utilization) view.used_percent = std::round(*summary.utilization * 1000) / 10;
  if (summary.resets_at) {
    view.resets_at = time::rfc3339_seconds(Instant{std::chrono::seconds{*summary.resets_at}});
  }
  return view;
}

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
  return {};
}

}  // namespace

std::string money(double amount) {
  if (amount == std::floor(amount)) return fmt::format("${}", static_cast<std::int64_t>(amount));
  return fmt::format("${:.2f}", amount);
}

TierCost cost(const tier::TierSpec& row, RunnerId runner) {
  TierCost entry{.tier = row.kind,
                 .label = std::string{row.label},
                 .agent_time = row.agent_time_words(),
                 .basis = std::string{row.basis}};
  const auto dollars = [&] {
    entry.typical_usd = row.typical_usd;
    entry.planning_usd = row.planning_usd;
    entry.cap_usd = row.cap_usd;
  };
  if (runner == RunnerId::ClaudeCli) {
    entry.offered = true;
    dollars();
  } else if (runner == RunnerId::CodexCli) {
    entry.offered = row.kind == VideoTier::Template;
    if (!entry.offered)
      entry.reason = "Codex makes template recaps only, until its longer runs are measured.";
    entry.cap_tokens = row.codex_cap_tokens;
    entry.cap_plan_percent = row.codex_cap_plan_percent;
    if (row.codex_cap_tokens && row.codex_cap_plan_percent) {
      entry.note = fmt::format(
          "Codex reports no price, so this video stops at {} tokens or {}% of your weekly Codex "
          "limit. Vellacord shows no dollar figure until it has a price table to cite.",
          thousands(*row.codex_cap_tokens),
          static_cast<std::int64_t>(std::round(*row.codex_cap_plan_percent)));
    }
  } else {
    entry.reason = fmt::format("{} makes no {}.", agents::label(runner), text::lower(row.label));
    dollars();
  }
  return entry;
}

VoicePlan voice_plan(const audio::AudioStatus& audio, const std::optional<std::string>& chosen) {
  std::string note;
  const auto wanted = text::trimmed(chosen.value_or(""));
  if (!wanted.empty()) {
    const auto voice = std::ranges::find(audio.voices, wanted, &audio::VoiceStatus::id);
    if (voice != audio.voices.end() && usable(audio, *voice)) return ready(*voice, std::nullopt);
    if (voice != audio.voices.end()) {
      const auto* engine = engine_of(audio, voice->engine);
      note = fmt::format("The voice you chose, {} ({}), isn't installed.", voice->label,
                         engine ? engine->label : voice->engine);
    } else {
      note = "The voice you chose isn't one Vellacord knows.";
    }
  }
  const auto heart = std::ranges::find_if(audio.voices, [](const audio::VoiceStatus& voice) {
    return voice.engine == "kokoro" && voice.id == "af_heart";
  });
  if (heart != audio.voices.end() && usable(audio, *heart)) {
    return ready(*heart, note.empty()
                             ? std::nullopt
                             : std::optional{joined(note, "The narration uses Kokoro Heart.")});
  }
  for (const auto* engine : {"vibevoice", "piper"}) {
    const auto best = std::ranges::find_if(audio.voices, [&](const audio::VoiceStatus& voice) {
      return voice.engine == engine && voice.language.starts_with("English") &&
             usable(audio, voice);
    });
    if (best == audio.voices.end()) continue;
    const auto* found = engine_of(audio, best->engine);
    return ready(*best,
                 joined(note, fmt::format("Kokoro isn't installed, so the narration uses {} "
                                          "({}), the best voice on this desk. Install Kokoro "
                                          "on the Voices tab for the voice videos are made "
                                          "with.",
                                          best->label, found ? found->label : best->engine)));
  }
  return VoiceMissing{joined(note,
                             "No voice that can narrate a video is installed. Install Kokoro "
                             "on the Voices tab. The script can be written meanwhile; voicing "
                             "waits for it.")};
}

Opening opening_for(const std::optional<std::string>& typed, const Opening& own) {
  if (!typed) return own;
  const auto clean = text::collapse_whitespace(*typed);
  if (clean.empty() || clean == own.text) return own;
  const auto count = script::word_count(clean);
  if (count == 0) throw Refusal("Write the opening in words, or leave the lesson's own.");
  if (count > longest_opening_words) {
    throw Refusal("The opening is one spoken line of at most {} words; yours has {}.",
                  longest_opening_words, count);
  }
  if (const auto problem = script::writing(clean)) throw Refusal("The opening {}.", *problem);
  return {clean, lesson::OpeningKind::Learner, std::nullopt};
}

Brief build(const Choices& choices, const Facts& facts) {
  const auto& gathered = facts.gathered;
  const auto& source = gathered.lesson.source;
  const auto& settings = gathered.settings;
  const auto& row = tier::row(choices.tier);
  Brief brief{.session_id = source.session_id, .lesson_title = source.title};

  std::optional<std::size_t> focus;
  if (const auto wanted = text::trimmed(choices.focus_section.value_or("")); !wanted.empty()) {
    focus = source.section_index(wanted);
    if (!focus) throw Refusal("The lesson has no section \"{}\".", wanted);
  }
  const auto bans = cleaned_bans(choices.bans);
  const auto shares = source.shares(focus);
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

  for (const auto& each : tier::rows()) brief.costs.push_back(cost(each, settings.runner));
  const auto& chosen_cost = brief.costs[static_cast<std::size_t>(choices.tier)];
  if (chosen_cost.reason) blockers.push_back(*chosen_cost.reason);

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

  const auto& spend = gathered.spend;
  brief.budget = {.month = spend.month,
                  .monthly_usd = settings.monthly_budget_usd,
                  .spent_usd = spend.spent_usd,
                  .left_usd = std::max(0.0, settings.monthly_budget_usd - spend.spent_usd),
                  .unpriced_calls = spend.unpriced_calls,
                  .tokens = spend.tokens};
  const double left = brief.budget.left_usd;
  if (settings.runner == RunnerId::ClaudeCli) {
    if (left <= 0) {
      blockers.push_back(
          fmt::format("This month's video budget of {} is spent. Raise it in "
                      "Settings or wait for next month.",
                      money(settings.monthly_budget_usd)));
    } else if (row.cap_usd > left) {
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
  const auto agent_seconds = static_cast<std::int64_t>(row.agent_minutes_max) * 60;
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
  if (const auto* missing = std::get_if<VoiceMissing>(&voice)) {
    warnings.push_back(missing->next_step);
  } else if (const auto& note = std::get<VoiceReady>(voice).note) {
    warnings.push_back(*note);
  }

  brief.confirm = confirm_for(choices.tier, settings.runner);
  brief.inferred.level = source.level;
  brief.inferred.target = target(row);
  for (const auto& each : tier::rows()) brief.inferred.tiers.push_back(target(each));
  brief.chose = {choices.tier, std::string{row.label},
                 focus ? std::optional{source.sections[*focus].title} : std::nullopt, voice, bans};
  brief.consent = {settings::notice_version, settings.consent_version, current,
                   current ? std::nullopt : std::optional{settings::notice()}};
  return brief;
}

Gathered gather(Sources sources, std::string_view session_id, const std::stop_token& stop) {
  auto audio = audio::status(sources.data_dir, stop);
  const auto now = time::now();
  std::optional<Gathered> gathered;
  {
    auto db = sources.db.lock();
    auto loaded = lesson::load(*db, session_id);
    auto settings = settings::read(*db);
    auto spend = month_spend(*db);
    auto plan_use = last_plan_use(*db, settings.runner);
    auto classes = classes_ahead(*db, sources.today, now);
    gathered.emplace(Gathered{.plan_use = std::move(plan_use),
                              .spend = std::move(spend),
                              .lesson = std::move(loaded),
                              .settings = std::move(settings),
                              .audio = std::move(audio),
                              .classes = std::move(classes),
                              .now = now});
  }
  const auto rows = sources.eligibility.get(sources.runner, false);
  const auto own = std::ranges::find(rows, gathered->settings.runner,
                                     &agents::eligibility::VideoEligibility::runner);
  if (own != rows.end()) gathered->eligibility = *own;
  gathered->locked = sources.kiosk_engaged;
  gathered->preparing = sources.preparing_ahead || !sources.prep_gate.try_enter();
  if (const auto stage = sources.registry.running()) gathered->running = stage->stage;
  return std::move(*gathered);
}

Facts facts_of(const Gathered& gathered) { return {gathered, local_offset(gathered.now)}; }

Brief for_session(Sources sources, std::string_view session_id, const Choices& choices,
                  const std::stop_token& stop) {
  const auto gathered = gather(std::move(sources), session_id, stop);
  return build(choices, facts_of(gathered));
}

}  // namespace reva::video::brief
