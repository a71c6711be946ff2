#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "custom/store.hpp"

/// The tutor's findings on a draft. Findings never leave the list: a finding's place in it is the
/// index that settles it.
namespace reva::domain::custom {

/// Stores a new review merged into the earlier findings, and marks as reviewed the draft the tutor
/// read: the one whose stored text has `read_hash`, else the stored draft. The learner may have
/// edited it while the tutor read, and the review is then not of the draft as it now stands.
CustomCourseView save_review(Connection& db, std::string_view id,
                             const std::vector<ReviewFinding>& findings,
                             const std::optional<std::string>& read_hash = std::nullopt);
/// `status` is "open", "fixed" or "dismissed".
CustomCourseView resolve_finding(Connection& db, std::string_view id, std::size_t index,
                                 std::string_view status, std::string_view note);

/// The new findings in the tutor's order, each keeping the status and note of the earlier finding
/// it repeats, then the earlier findings nobody repeated, marked carried.
std::vector<ReviewFinding> merge_reviews(const std::vector<ReviewFinding>& earlier,
                                         std::vector<ReviewFinding> latest);
/// The same topic, and the same message but for case, or at least half of their words shared.
bool same_finding(const ReviewFinding& earlier, const ReviewFinding& latest);
/// The distinct words of three bytes or more, lower-cased.
std::set<std::string> finding_words(std::string_view message);

/// A note or a reason as it is kept: trimmed and cut to this many characters.
inline constexpr std::size_t note_chars = 400;
std::string kept_note(std::string_view note);

}  // namespace reva::domain::custom
