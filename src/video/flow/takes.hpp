#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "video/brief/brief.hpp"
#include "video/flow/ctx.hpp"
#include "video/flow/view.hpp"

/// How a take comes into being or back to life, and how a whole video goes away.
namespace reva::video::flow {

struct StartRequest {
  std::string session_id;
  brief::Choices choices;
  brief::Confirmed confirmed;
  bool overage_opt_in = false;
  static constexpr json::Rules json_rules{.defaulted = "overage_opt_in"};
};
BOOST_DESCRIBE_STRUCT(StartRequest, (), (session_id, choices, confirmed, overage_opt_in))

/// Turns a take down for the next one.
struct TakeRequest {
  std::string id;
  std::string reason;
  brief::Confirmed confirmed;
  bool overage_opt_in = false;
  static constexpr json::Rules json_rules{.defaulted = "overage_opt_in"};
};
BOOST_DESCRIBE_STRUCT(TakeRequest, (), (id, reason, confirmed, overage_opt_in))

/// Lets a take run on, perhaps with higher caps.
struct ResumeRequest {
  std::string id;
  std::optional<double> cap_usd;
  std::optional<std::uint64_t> cap_tokens;
  std::optional<double> cap_percent;
  bool overage_opt_in = false;
  static constexpr json::Rules json_rules{.defaulted =
                                              "cap_usd cap_tokens cap_percent overage_opt_in"};
};
BOOST_DESCRIBE_STRUCT(ResumeRequest, (), (id, cap_usd, cap_tokens, cap_percent, overage_opt_in))

/// The brief as it stands now, with the facts it was built from.
struct FreshBrief {
  brief::Brief brief;
  brief::Gathered gathered;
};

/// Each throws `Refusal` with the sentence for the learner.
FreshBrief brief_now(Ctx& ctx, std::string_view session_id, const brief::Choices& choices);
VideoJob start(Ctx& ctx, const StartRequest& request);
VideoJob new_take(Ctx& ctx, const TakeRequest& request);
VideoJob resume(Ctx& ctx, const ResumeRequest& request);
/// Cancels every take of the video and deletes their folders.
void discard(Ctx& ctx, std::string_view id);

/// Cancels the turned-down take for its successor; when that fails, the successor fails too.
void turn_down(Ctx& ctx, const Row& row, std::string_view new_id, std::uint32_t take_no,
               std::string_view reason);
/// "video-" and 16 lower-case hexadecimal digits.
std::string new_video_id();

}  // namespace reva::video::flow
