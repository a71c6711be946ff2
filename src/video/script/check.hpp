#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "video/lesson/source.hpp"
#include "video/script/length.hpp"

/// The one fixed check of a plan against its lesson, tier and brief.
namespace reva::video::script {

struct CheckContext {
  const lesson::LessonSource& lesson;
  const lesson::CheckText& check;
  /// The learner's bans, in the brief's order.
  const std::vector<std::string>& bans;
  const Voiced* voiced = nullptr;
  agents::VideoTier tier = agents::VideoTier::Template;
};

/// The script's measure when nothing is wrong, else every finding in rule order.
using Checked = std::variant<Length, std::vector<Problem>>;

/// `length_rule` lets an over-long script be reported; the measure is taken either way.
Checked check(const Plan& plan, const CheckContext& context, bool length_rule);

/// The first writing rule the text breaks, as the end of a sentence, or nothing.
std::optional<std::string> writing(std::string_view text);
/// 1 to 40 characters: an ASCII letter, then letters, digits, "-" and "_".
bool valid_id(std::string_view text);

namespace every_text {
/// Every text inside the value, objects walked in key order, except under "bans_checked".
void walk(const Json& value, std::vector<std::string>& texts);
}  // namespace every_text

}  // namespace reva::video::script
