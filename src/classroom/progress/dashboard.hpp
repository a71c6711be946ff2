#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classroom/progress/history.hpp"
#include "subjects/lifecycle.hpp"

namespace reva::progress {

struct ProgressQuery {
  /// Narrows the summary as well as the list, but not the figures of each class.
  std::optional<std::string> subject_id;
  /// A piece of the title or of the subject's id, in either ASCII case.
  std::string search;
  std::optional<std::string> status;
  /// Counted from 0. One that does not exist is the nearest that does.
  std::int64_t page = 0;

  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(ProgressQuery, (), (subject_id, search, status, page))

struct ProgressEntry {
  /// These two name the lesson, to open or export it.
  LessonSource source{};
  std::string owner_id;
  /// None only in damaged or hand-made data.
  std::optional<std::string> date;
  /// None only in damaged or hand-made data too.
  std::optional<std::string> subject_id;
  /// None only in damaged or hand-made data too. A lesson that has neither is not listed.
  std::optional<std::string> title;
  classroom::LessonStatus status{};
  std::optional<double> score;
  bool can_read = false;
  bool review = false;
};
BOOST_DESCRIBE_STRUCT(ProgressEntry, (),
                      (source, owner_id, date, subject_id, title, status, score, can_read, review))

struct ProgressClass {
  std::string subject_id;
  std::string label;
  std::string short_code;
  bool enabled = false;
  double progress = 0;
  std::string progress_label;
  std::int64_t completed_sessions = 0;
};
BOOST_DESCRIBE_STRUCT(ProgressClass, (),
                      (subject_id, label, short_code, enabled, progress, progress_label,
                       completed_sessions))

struct ActivityDay {
  std::string date;
  std::int64_t completed = 0;
};
BOOST_DESCRIBE_STRUCT(ActivityDay, (), (date, completed))

struct DashboardView {
  std::string today;
  std::vector<ProgressClass> classes;
  std::int64_t completed_sessions = 0;
  std::int64_t study_days = 0;
  std::int64_t streak = 0;
  /// Four weeks, ending today.
  std::vector<ActivityDay> activity;
  /// One page, newest first.
  std::vector<ProgressEntry> history;
  std::int64_t history_total = 0;
  std::int64_t page = 0;
  std::int64_t page_size = 8;
};
BOOST_DESCRIBE_STRUCT(DashboardView, (),
                      (today, classes, completed_sessions, study_days, streak, activity, history,
                       history_total, page, page_size))

DashboardView read(Connection& db, std::string_view today, const ProgressQuery& query);

}  // namespace reva::progress
