#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classroom/views/curriculum_map.hpp"
#include "domain/languages/view.hpp"
#include "domain/programs/program_row.hpp"

namespace reva::classroom {

struct NextTopic {
  std::string slug;
  std::string title;
  std::string reason;
};
BOOST_DESCRIBE_STRUCT(NextTopic, (), (slug, title, reason))

struct RouteSummary : RouteProgress {
  /// What the learner has shown at placement and in unit challenges.
  std::size_t demonstrated = 0;
  /// Bridges, refreshers and shaky topics.
  std::size_t needs_review = 0;
  /// Nothing when the route is done or stale.
  std::optional<NextTopic> next;
  /// Whether the course has changed since its path was accepted.
  bool stale = false;
};
BOOST_DESCRIBE_STRUCT(RouteSummary, (RouteProgress), (demonstrated, needs_review, next, stale))

/// A class as the interface shows it. It is `enabled` only while it has an enabled study time.
struct ClassroomProgramView : ProgramRow {
  /// From 0 to 1.
  double progress = 0;
  std::string progress_label;
  bool completed = false;
  std::optional<language::LanguageProgramView> language_progress;
  std::optional<domain::classes::PathSummary> accepted_path;
  domain::enrollment::FocusPolicy focus_policy = domain::enrollment::FocusPolicy::Advisory;
  /// These two are for engineering classes alone.
  std::optional<RouteSummary> route;
  std::size_t review_due = 0;
};
BOOST_DESCRIBE_STRUCT(ClassroomProgramView, (ProgramRow),
                      (progress, progress_label, completed, language_progress, accepted_path,
                       focus_policy, route, review_due))

ClassroomProgramView program_view(Connection& db, std::string_view subject_id,
                                  std::string_view today);
/// Every course of the catalogue that has a programme, in the catalogue's order.
std::vector<ClassroomProgramView> program_views(Connection& db, std::string_view today);
/// The same with only the programme and its progress (`progress`, `progress_label`, `completed`,
/// and a language's `language_progress`), for lists of every class that show no more.
std::vector<ClassroomProgramView> program_progress_views(Connection& db, std::string_view today);

}  // namespace reva::classroom
