/*
 * Defines the data that passes through a brief, from what is read to what the learner sends back.
 * gather reads the Sources into one Gathered, facts_of wraps that as Facts, and build joins the
 * Facts with the learner's Choices to give a Brief. Facts only refers to its Gathered, which must
 * therefore stay alive until build returns. In the Brief, blockers say why a video can't start and
 * warnings say what to know first. Confirmed carries the learner's answer to the confirm step.
 */
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agents/eligibility.hpp"
#include "audio/status.hpp"
#include "base/guarded.hpp"
#include "system/gate.hpp"
#include "video/brief/facts.hpp"
#include "video/brief/settings.hpp"
#include "video/frames/studio.hpp"
#include "video/jobs/registry.hpp"
#include "video/lesson/source.hpp"
#include "video/tier.hpp"

/// The brief the learner reads and confirms before a take: what the video is made from, what it
/// costs and where it stops, and what stands in its way.
namespace reva::video::brief {

/// What the learner chose.
struct Choices {
  agents::VideoTier tier = agents::VideoTier::Template;
  // Looked up among the lesson's sections by build; absent or blank means no focus, and an unknown
  // name is refused.
  std::optional<std::string> focus_section;
  std::optional<std::string> voice;
  std::vector<std::string> bans;
  // Absent, blank or equal to the lesson's own line, it leaves the lesson's opening in place.
  std::optional<std::string> opening;
  static constexpr json::Rules json_rules{.defaulted = "bans"};
};
BOOST_DESCRIBE_STRUCT(Choices, (), (tier, focus_section, voice, bans, opening))

struct SectionBrief {
  std::string title;
  std::optional<std::uint32_t> minutes;
  std::optional<std::string> hint;
  // Worked out by the lesson source for the chosen focus, so the same section can have another
  // share when the focus changes.
  double share = 0;
  // True for one section at most, and for none when no focus was chosen.
  bool focus = false;
};
BOOST_DESCRIBE_STRUCT(SectionBrief, (), (title, minutes, hint, share, focus))

struct VoiceMissing {
  // Goes among the warnings, so a missing voice doesn't block the video by itself.
  std::string next_step;
  // Both alternatives of VoicePlan use the key "state", so their tags have to differ for a reader
  // to tell them apart.
  static constexpr json::Rules json_rules{.tag_key = "state", .tag = "missing"};
};
BOOST_DESCRIBE_STRUCT(VoiceMissing, (), (next_step))

struct VoiceReady {
  std::string engine;
  std::string voice;
  std::string label;
  /// The voice videos are made with.
  bool narrator = false;
  std::optional<std::string> note;
  static constexpr json::Rules json_rules{.tag_key = "state", .tag = "ready"};
};
BOOST_DESCRIBE_STRUCT(VoiceReady, (), (engine, voice, label, narrator, note))

using VoicePlan = std::variant<VoiceMissing, VoiceReady>;

// The choices as build settled them: the bans cleaned, the focus given as the section's own title
// and the voice resolved to a plan.
struct Chose {
  agents::VideoTier tier = agents::VideoTier::Template;
  std::string tier_label;
  std::optional<std::string> focus_section;
  VoicePlan voice;
  std::vector<std::string> bans;
};
BOOST_DESCRIBE_STRUCT(Chose, (), (tier, tier_label, focus_section, voice, bans))

struct Inferred {
  std::string level;
  TierTarget target;
  std::vector<TierTarget> tiers;
};
BOOST_DESCRIBE_STRUCT(Inferred, (), (level, target, tiers))

struct TierCost {
  agents::VideoTier tier = agents::VideoTier::Template;
  std::string label;
  bool offered = false;
  // For the chosen tier this text is copied into the blockers, so it has to make sense to the
  // learner on its own.
  std::optional<std::string> reason;
  std::optional<std::pair<double, double>> typical_usd;
  std::optional<double> planning_usd;
  std::optional<double> cap_usd;
  std::optional<std::uint64_t> cap_tokens;
  std::optional<double> cap_plan_percent;
  std::string agent_time;
  std::string basis;
  std::optional<std::string> note;
};
BOOST_DESCRIBE_STRUCT(TierCost, (),
                      (tier, label, offered, reason, typical_usd, planning_usd, cap_usd, cap_tokens,
                       cap_plan_percent, agent_time, basis, note))

struct PlanUseView {
  std::optional<std::string> status;
  std::optional<std::string> window;
  // From 0.457 as a fraction to 45.7 here; empty when the plan reported no figure.
  std::optional<double> used_percent;
  std::optional<std::string> resets_at;
  // The same instant as reported_at, but as a local clock time for reading, where reported_at is
  // RFC 3339.
  std::string as_of;
  std::string reported_at;
  bool using_overage = false;
};
BOOST_DESCRIBE_STRUCT(PlanUseView, (),
                      (status, window, used_percent, resets_at, as_of, reported_at, using_overage))

struct NextClass {
  std::string course_id;
  std::string label;
  std::string fires_at;
  std::string when;
  std::string preparing_from;
  // Tested over the plan stage's 15 minutes, while collides_with_video covers the chosen tier's
  // longest agent time.
  bool collides_with_plan = false;
  bool collides_with_video = false;
};
BOOST_DESCRIBE_STRUCT(NextClass, (),
                      (course_id, label, fires_at, when, preparing_from, collides_with_plan,
                       collides_with_video))

struct BriefConsent {
  std::uint32_t version = settings::notice_version;
  std::optional<std::uint32_t> acknowledged;
  bool current = false;
  // Filled only when current is false, so its presence means the notice is still to be
  // acknowledged.
  std::optional<settings::ConsentSheet> sheet;
};
BOOST_DESCRIBE_STRUCT(BriefConsent, (), (version, acknowledged, current, sheet))

struct RunnerBrief {
  agents::RunnerId id = agents::RunnerId::ClaudeCli;
  std::string label;
  std::string model;
  // False until a recorded check says otherwise, so a runner nobody has checked counts as not
  // eligible.
  bool eligible = false;
  std::optional<std::string> reason;
  std::vector<agents::VideoTier> tiers;
  std::optional<std::string> checked_at;
};
BOOST_DESCRIBE_STRUCT(RunnerBrief, (), (id, label, model, eligible, reason, tiers, checked_at))

enum class ConfirmKind { Button, Checkbox, CheckboxAndCap };
// An enumerator has to be listed here as well as in the enum, or code that walks the described
// values doesn't see it.
BOOST_DESCRIBE_ENUM(ConfirmKind, Button, Checkbox, CheckboxAndCap)
constexpr Spelling spelling(ConfirmKind) { return Spelling::Kebab; }

struct BriefConfirm {
  ConfirmKind kind = ConfirmKind::Button;
  std::string label;
  // The brief sets either this or cap_tokens, not both: a Template video on Codex stops at tokens,
  // the others at dollars.
  std::optional<double> cap_usd;
  std::optional<std::uint64_t> cap_tokens;
};
BOOST_DESCRIBE_STRUCT(BriefConfirm, (), (kind, label, cap_usd, cap_tokens))

/// What the learner's start of a take carries back.
struct Confirmed {
  ConfirmKind kind = ConfirmKind::Button;
  bool ticked = false;
  std::optional<double> cap_usd;
};
BOOST_DESCRIBE_STRUCT(Confirmed, (), (kind, ticked, cap_usd))

struct Brief {
  std::string session_id;
  std::string lesson_title;
  lesson::Opening opening;
  std::vector<SectionBrief> sections;
  Chose chose;
  Inferred inferred;
  std::vector<TierCost> costs;
  settings::BriefBudget budget;
  std::optional<PlanUseView> plan_use;
  std::optional<NextClass> next_class;
  BriefConsent consent;
  RunnerBrief runner;
  BriefConfirm confirm;
  // Empty when build found nothing in the way. A warning never has to be cleared before a start,
  // so anything that must stop one belongs here.
  std::vector<std::string> blockers;
  std::vector<std::string> warnings;
};
// A new field of Brief has to be added to this list too, since reflection sees only the members
// named in it.
BOOST_DESCRIBE_STRUCT(Brief, (),
                      (session_id, lesson_title, opening, sections, chose, inferred, costs, budget,
                       plan_use, next_class, consent, runner, confirm, blockers, warnings))

/// Everything loaded for one brief.
struct Gathered {
  std::optional<PlanUse> plan_use;
  MonthSpend spend;
  std::optional<std::string> running;
  bool locked = false;
  bool preparing = false;
  lesson::Loaded lesson;
  settings::VideoSettings settings;
  audio::AudioStatus audio;
  /// What a template take lacks of the video tools, as the learner is told it.
  std::optional<std::string> tools_missing;
  /// Why the template kit can't be had here, as the learner is told it.
  std::optional<std::string> kit_missing;
  std::vector<ClassAhead> classes;
  std::optional<agents::eligibility::VideoEligibility> eligibility;
  // One instant serves the whole brief, so class times and plan resets are all compared with the
  // same now.
  Instant now;
};

/// The read-only view a brief is built from.
struct Facts {
  // A reference, not a copy, so the Gathered has to outlive these Facts.
  const Gathered& gathered;
  /// The local zone's offset from UTC, in seconds.
  std::int64_t offset = 0;
};

/// What `gather` reads, and from where.
struct Sources {
  // Apart from today, the members are references, so the objects behind them have to outlive any
  // use of the Sources.
  Guarded<Connection>& db;
  const fs::path& data_dir;
  agents::eligibility::EligibilityCache& eligibility;
  const agents::Runner& runner;
  const jobs::JobRegistry& registry;
  const frames::Studio& studio;
  const std::atomic<bool>& kiosk_engaged;
  const std::atomic<bool>& preparing_ahead;
  Gate& prep_gate;
  std::string today;
};

/// Throws `Refusal`, or the storage error.
Gathered gather(Sources sources, std::string_view session_id, const std::stop_token& stop);
// The result refers to the argument, so keep the Gathered in a variable; Facts made from a
// temporary and stored would be left dangling.
Facts facts_of(const Gathered& gathered);
/// Throws `Refusal` for a choice the brief can't take.
Brief build(const Choices& choices, const Facts& facts);
Brief for_session(Sources sources, std::string_view session_id, const Choices& choices,
                  const std::stop_token& stop);

TierCost cost(const tier::TierSpec& row, agents::RunnerId runner);
VoicePlan voice_plan(const audio::AudioStatus& audio, const std::optional<std::string>& chosen);
/// The learner's own opening, cleaned, or the lesson's. Throws `Refusal`.
lesson::Opening opening_for(const std::optional<std::string>& typed, const lesson::Opening& own);
/// "$5", "$12.50".
std::string money(double amount);

}  // namespace reva::video::brief
