#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agents/runner_id.hpp"
#include "video/lesson/source.hpp"
#include "video/script/plan.hpp"

/// The small records a take keeps in its folder between stages.
namespace reva::video::take {

struct Share {
  std::string title;
  /// A fraction of the video; a take's shares add up to 1.
  double share = 0;
};
BOOST_DESCRIBE_STRUCT(Share, (), (title, share))

/// Why the learner turned the previous take down.
struct Rejection {
  std::uint32_t take_no = 0;
  std::string stage;
  std::string reason;
};
BOOST_DESCRIBE_STRUCT(Rejection, (), (take_no, stage, reason))

/// What the learner chose for a take and what the desk inferred, fixed when the take is made.
struct TakeBrief {
  std::string session_id;
  std::string lesson_title;
  std::string level;
  agents::VideoTier tier = agents::VideoTier::Template;
  agents::RunnerId runner = agents::RunnerId::ClaudeCli;
  std::string model;
  lesson::Opening opening;
  /// The opening repeats the knowledge check, so the agent words it its own way.
  bool reword_opening = false;
  std::optional<std::string> focus_section;
  std::vector<Share> shares;
  std::vector<std::string> bans;
  std::optional<std::string> voice;
  std::optional<Rejection> rejection;
  static constexpr json::Rules json_rules{.defaulted = "reword_opening"};
};
BOOST_DESCRIBE_STRUCT(TakeBrief, (),
                      (session_id, lesson_title, level, tier, runner, model, opening,
                       reword_opening, focus_section, shares, bans, voice, rejection))

/// A script line the learner wants changed.
struct Mark {
  std::string line_id;
  std::string note;
};
BOOST_DESCRIBE_STRUCT(Mark, (), (line_id, note))

/// The learner's approval of the script's words.
struct Approval {
  /// RFC 3339 in UTC, written with "+00:00".
  std::string approved_at;
  bool opening_confirmed = false;
  /// The SHA-256 digest of the approved script's compact JSON.
  std::string words;
};
BOOST_DESCRIBE_STRUCT(Approval, (), (approved_at, opening_confirmed, words))

/// How far a take's agent passes have come. A missing file is a fresh take.
struct Progress {
  std::vector<std::string> done;
  std::optional<std::string> repair_of;
  bool repaired = false;
  bool revising = false;
  bool reached_script = false;
  bool invalid = false;
  std::uint64_t agent_ms = 0;
  double plan_percent = 0;
  /// The take's last failure would come back word for word were its stage run again.
  bool lasting_failure = false;
  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(Progress, (),
                      (done, repair_of, repaired, revising, reached_script, invalid, agent_ms,
                       plan_percent, lasting_failure))

/// What an agent pass answered, as kept once it was checked.
struct Answer {
  std::optional<Json> json;
  std::optional<std::string> text;
  std::vector<script::Problem> problems;
  static constexpr json::Rules json_rules{.defaulted = "problems"};
};
BOOST_DESCRIBE_STRUCT(Answer, (), (json, text, problems))

}  // namespace reva::video::take
