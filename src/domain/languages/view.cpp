/*
 * Computes the state of one language programme: steps, due dates, recommended minutes, pace and
 * milestones. program_view loads the unit progress once and derives the current level, the whole
 * route and the milestones from that same copy. Pace, message and milestones are filled in last
 * because they read fields that the view must already hold.
 */
#include "domain/languages/view.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/lists.hpp"
#include "base/log.hpp"
#include "domain/languages/program.hpp"
#include "domain/programs/slot_rows.hpp"

namespace reva::language {
namespace {

/// The head start that keeps a learner from being behind on the second day.
constexpr double evidence_allowance = 0.08;

/// The days from the programme's start until a level is due.
int target_offset_days(std::string_view level) {
  // The days count from the programme's start, not from the level before: the second level is due
  // after 90 days, not after 30 + 90.
  constexpr std::array by_level{30, 90, 270, 540};
  return by_level[level_index(level)];
}

/// The least weekly practice, lessons and everything else together, that a target calls for.
std::int64_t minimum_total_weekly_minutes(std::string_view language, std::string_view level) {
  constexpr std::array german{840, 700, 560, 480};
  constexpr std::array italian{630, 420, 390, 350};
  // Languages other than German take the Italian row. The figures fall as the level rises, for
  // German from 840 at index 0 to 480 at index 3.
  return (language == "german" ? german : italian)[level_index(level)];
}

std::string due_date(Date start, std::string_view level) {
  return time::format_date(start + std::chrono::days{target_offset_days(level)});
}

Steps route_steps(const ProgramRow& program, const Curriculum& course, const UnitProgress& units) {
  const auto first = level_index(program.start_level);
  // The max keeps the starting level on the route even when the target lies below it. Start and
  // target are both included, so indexes 0 to 2 add up three levels.
  const auto last = std::max(first, level_index(program.target_level));
  Steps route;
  for (auto index = first; index <= last; ++index) {
    const auto steps = units.steps(find_level(course, level_codes[index]));
    route.completed += steps.completed;
    route.required += steps.required;
  }
  return route;
}

std::int64_t recommended_weekly_minutes(const ProgramRow& program, Steps route) {
  constexpr auto most = std::numeric_limits<std::int64_t>::max();
  // Spreads the session minutes of the whole route over the days until the target, then scales
  // them to a week. Sessions of 30 minutes, 40 steps and 90 days give 30 * 40 / 90 * 7 = 93.3,
  // rounded up to 94. The fixed minimum replaces this when it is larger, as the 700 for German at
  // that level is.
  const double needed =
      std::ceil(static_cast<double>(program.session_minutes) * static_cast<double>(route.required) /
                target_offset_days(program.target_level) * 7);
  // Converting a double outside the range of int64 is undefined behaviour, so a huge result is
  // capped before the cast.
  if (needed >= static_cast<double>(most)) return most;
  return std::max(static_cast<std::int64_t>(std::max(needed, 0.0)),
                  minimum_total_weekly_minutes(program.language, program.target_level));
}

PaceStatus pace_status(const LanguageProgramView& view, Steps route, std::chrono::days elapsed) {
  // The clamp treats a start date in the future as no time used, and a due date that has passed as
  // all of it.
  const double time_share = std::clamp(
      static_cast<double>(elapsed.count()) / target_offset_days(view.target_level), 0.0, 1.0);
  // With a 30-day target and no steps done, 2 days are a share of 0.067 and within the allowance,
  // while 3 days are 0.1 and behind. This test comes first, so a learner who is behind is not told
  // of a commitment gap.
  if (time_share > evidence_allowance + route.share()) return PaceStatus::Behind;
  if (view.weekly_minutes < view.recommended_weekly_minutes) return PaceStatus::CommitmentGap;
  return PaceStatus::OnTrack;
}

std::string pace_message(const LanguageProgramView& view) {
  if (view.pace_status == PaceStatus::Behind) {
    return "The target date is a stretch at the current evidence rate. Add a slot or move the "
           "date; the app will not advance the level on time alone.";
  }
  if (view.pace_status == PaceStatus::CommitmentGap) {
    return fmt::format(
        "The {} timeline needs roughly {} total practice minutes each week at the lower-bound "
        "pace; you configured {}. App sessions are only one part.",
        view.target_level, view.recommended_weekly_minutes, view.weekly_minutes);
  }
  return fmt::format(
      "Your total weekly commitment supports the {} stretch target. Keep varied real listening "
      "and live speaking in the plan.",
      view.target_level);
}

std::vector<MilestoneView> milestones(const LanguageProgramView& view, const Curriculum& course,
                                      const UnitProgress& units, Date start) {
  return lists::map(level_codes, [&](std::string_view level) {
    // A level below the current one needs only its steps, so a skill score that has since dropped
    // does not take its milestone away. The current level and those above need the skill evidence
    // as well.
    const bool left_behind = level_index(level) < level_index(view.current_level);
    return MilestoneView{.level = std::string{level},
                         .target_date = due_date(start, level),
                         .reached = units.steps(find_level(course, level)).done() &&
                                    (left_behind || skill_evidence_complete(view.skills))};
  });
}

}  // namespace

std::int64_t effective_weekly_minutes(Connection& db, const ProgramRow& program) {
  // Starts at 0 so that a failed sum and an empty schedule both fall back to the minutes stored in
  // the programme.
  std::int64_t scheduled = 0;
  log::on_failure(log::Level::Debug, "could not add up the weekly study times",
                  [&] { scheduled = classroom::weekly_minutes_scheduled(db, program.language); });
  return scheduled > 0 ? scheduled : program.weekly_minutes;
}

LanguageProgramView program_view(Connection& db, std::string_view language,
                                 std::string_view today) {
  const auto program = program_row(db, language);
  const auto& course = curriculum(language);
  const UnitProgress units{db, language};
  const auto level = units.steps(find_level(course, program.current_level));
  const auto route = route_steps(program, course, units);
  // An unreadable start date becomes today, and the due dates then count from today too.
  const auto start = parse_date(program.start_date);

  LanguageProgramView view{
      .language = program.language,
      .label = course.label,
      .native_label = course.native_label,
      .enabled = program.enabled,
      .start_level = program.start_level,
      .current_level = program.current_level,
      .target_level = program.target_level,
      .start_date = program.start_date,
      .target_date = due_date(start, program.target_level),
      .weekly_minutes = effective_weekly_minutes(db, program),
      .session_minutes = program.session_minutes,
      .completed_steps = level.completed,
      .required_steps = level.required,
      .progress = level.share(),
      .total_completed_steps = route.completed,
      .total_required_steps = route.required,
      .recommended_weekly_minutes = recommended_weekly_minutes(program, route),
      .skills = skills_for(db, language),
      .official_sources = course.official_sources,
  };
  // The status compares the two weekly figures already in the view, and pace_message picks its
  // text by the status set here, so this order must stay.
  view.pace_status = pace_status(view, route, parse_date(today) - start);
  view.pace_message = pace_message(view);
  view.milestones = milestones(view, course, units, start);
  return view;
}

}  // namespace reva::language
