#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/sqlite.hpp"

namespace reva::progress {

struct ProgressLesson {
  /// None only in damaged or hand-made data, as for the date.
  std::optional<std::string> title;
  /// None only in damaged or hand-made data.
  std::optional<std::string> date;
  std::string markdown;
  /// What owns the lesson's exercise. At most one is set.
  std::optional<std::int64_t> course_id;
  std::optional<std::int64_t> classroom_session_id;
  std::optional<std::string> study_session_id;
};
BOOST_DESCRIBE_STRUCT(ProgressLesson, (),
                      (title, date, markdown, course_id, classroom_session_id, study_session_id))

/// The reading text of an entry of the history. Nothing when none was ever stored for it.
std::optional<ProgressLesson> lesson(Connection& db, std::string_view source,
                                     std::string_view owner_id);

}  // namespace reva::progress
