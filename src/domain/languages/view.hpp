#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/languages/program.hpp"
#include "domain/languages/progress.hpp"

namespace reva::language {

/// A projection only: time alone never advances a level.
enum class PaceStatus { OnTrack, Behind, CommitmentGap };
BOOST_DESCRIBE_ENUM(PaceStatus, OnTrack, Behind, CommitmentGap)

struct MilestoneView {
  std::string level;
  std::string target_date;
  bool reached = false;
};
BOOST_DESCRIBE_STRUCT(MilestoneView, (), (level, target_date, reached))

struct LanguageProgramView {
  std::string language;
  std::string label;
  std::string native_label;
  bool enabled = false;
  std::string start_level;
  std::string current_level;
  std::string target_level;
  std::string start_date;
  std::string target_date;
  /// What the weekly study times add up to; without any, what the learner committed to.
  std::int64_t weekly_minutes = 0;
  std::int64_t session_minutes = 0;
  /// Of the current level.
  std::int64_t completed_steps = 0;
  std::int64_t required_steps = 0;
  double progress = 0;
  /// From the starting level through the target.
  std::int64_t total_completed_steps = 0;
  std::int64_t total_required_steps = 0;
  std::int64_t recommended_weekly_minutes = 0;
  PaceStatus pace_status = PaceStatus::OnTrack;
  std::string pace_message;
  std::vector<MilestoneView> milestones;
  std::vector<SkillScoreView> skills;
  std::vector<OfficialSource> official_sources;
};
BOOST_DESCRIBE_STRUCT(LanguageProgramView, (),
                      (language, label, native_label, enabled, start_level, current_level,
                       target_level, start_date, target_date, weekly_minutes, session_minutes,
                       completed_steps, required_steps, progress, total_completed_steps,
                       total_required_steps, recommended_weekly_minutes, pace_status, pace_message,
                       milestones, skills, official_sources))

/// The `weekly_minutes` of the programme's view.
std::int64_t effective_weekly_minutes(Connection& db, const ProgramRow& program);

LanguageProgramView program_view(Connection& db, std::string_view language, std::string_view today);

}  // namespace reva::language
