#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agents/runner_id.hpp"
#include "video/script/plan.hpp"

/// How long a script runs, against its tier.
namespace reva::video::script {

inline constexpr double words_per_second = 2.54;
/// The pause every voiced clip carries after its words.
inline constexpr double clip_pad_seconds = 0.95;
/// The frame holds this long after each clip.
inline constexpr double hold_seconds = 1;
/// A script may run this many times its tier's longest length before it must be trimmed.
inline constexpr double trim_factor = 1.1;

/// What a trim must remove.
struct Trim {
  double over_seconds = 0;
  double cuts_save_seconds = 0;
  bool enough = false;
};
BOOST_DESCRIBE_STRUCT(Trim, (), (over_seconds, cuts_save_seconds, enough))

struct Length {
  std::uint64_t words = 0;
  double seconds = 0;
  /// Every line's seconds came from its voiced clip.
  bool measured = false;
  std::uint32_t seconds_min = 0;
  std::uint32_t seconds_max = 0;
  /// Longer than this, a script must be trimmed.
  double trim_above = 0;
  bool short_ = false;
  std::optional<Trim> trim;
};
BOOST_DESCRIBE_STRUCT(Length, (),
                      (words, seconds, measured, seconds_min, seconds_max, trim_above, short_,
                       trim))

/// Clip seconds by line id, once the narration is voiced; the pad is included.
using Voiced = std::map<std::string, double, std::less<>>;

/// The pieces between white space that hold a letter or a digit.
std::uint64_t word_count(std::string_view text);
/// Lower-cased words with one space between them.
std::string fold(std::string_view text);

Length length(const VideoScript& script, agents::VideoTier tier, const Voiced* voiced);

/// The plan without the lines of one of its ranked cuts, or the sentence that refuses it.
std::variant<Plan, std::string> apply_cut(const Plan& plan,
                                          const std::vector<std::string>& line_ids);

}  // namespace reva::video::script
