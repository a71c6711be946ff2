#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "agents/runner.hpp"
#include "system/processes/process.hpp"

/// Which runners may make video lessons: only Claude Code or Codex signed in to a subscription.
namespace reva::agents::eligibility {

struct Subscription {
  /// Lower case, such as "max".
  std::optional<std::string> plan;
  static constexpr json::Rules json_rules{.tag_key = "kind", .tag = "subscription"};
};
BOOST_DESCRIBE_STRUCT(Subscription, (), (plan))

struct ApiKey {
  static constexpr json::Rules json_rules{.tag_key = "kind", .tag = "api-key"};
};
BOOST_DESCRIBE_STRUCT(ApiKey, (), ())

struct SignedOut {
  static constexpr json::Rules json_rules{.tag_key = "kind", .tag = "signed-out"};
};
BOOST_DESCRIBE_STRUCT(SignedOut, (), ())

struct Unknown {
  /// A sentence for the learner.
  std::string detail;
  static constexpr json::Rules json_rules{.tag_key = "kind", .tag = "unknown"};
};
BOOST_DESCRIBE_STRUCT(Unknown, (), (detail))

/// How a runner is signed in.
using SignIn = std::variant<Unknown, Subscription, ApiKey, SignedOut>;

/// Whether one runner may make videos now, and if not, why.
struct VideoEligibility {
  RunnerId runner = RunnerId::ClaudeCli;
  std::string label;
  std::vector<VideoTier> tiers;
  bool eligible = false;
  SignIn sign_in;
  std::optional<std::string> reason;
  /// When the check began, as "%Y-%m-%dT%H:%M:%SZ"; the same for every row of one check.
  std::string checked_at;
};
BOOST_DESCRIBE_STRUCT(VideoEligibility, (),
                      (runner, label, tiers, eligible, sign_in, reason, checked_at))

/// What a sign-in check gave: the child's output, or why there is none.
struct Probed {
  std::optional<process::Captured> captured;
  bool timed_out = false;
};

using KeyTest = std::function<bool(RunnerId)>;
using Probe = std::function<Probed(RunnerId, const std::string& executable)>;
using Runners = std::vector<RunnerId>;

/// The runners whose sign-in can be checked, by running their own program.
const Runners& probed_runners();

/// Every runner's row, in runner order. Of Claude Code and Codex, only those in `probed` have
/// their program run, both at once; the row of another says that it was not checked.
std::vector<VideoEligibility> check_with(const Runner& runner, const KeyTest& key_in_env,
                                         const Probe& probe,
                                         const Runners& probed = probed_runners());
std::vector<VideoEligibility> check(const Runner& runner, const Runners& probed);
VideoEligibility assess(RunnerId id, const Runner& runner, const KeyTest& key_in_env,
                        const Probe& probe, const std::string& checked_at, bool may_probe = true);

/// Runs the runner's own status command in a scratch folder, for at most 10 seconds.
Probed probe(const Runner& runner, RunnerId id, const std::string& executable);
/// Whether the desk's environment holds a key that this agent would bill.
bool key_in_env(RunnerId id);

SignIn claude_sign_in(std::string_view status, bool key_in_env);
SignIn codex_sign_in(std::string_view status, bool key_in_env);
/// Where a Claude Code report says its key comes from, when it names a key.
std::optional<std::string> claude_key_source(const Json& report);
/// A plan's name as a short lower-case word, or nothing.
std::optional<std::string> plan_name(std::string_view text);

/// The rows of the last check, kept for ten minutes. Only one check runs at a time.
///
/// A sign-in check runs a program of the learner's, so it runs only for a runner that the learner
/// chose (`chosen`, as the caller reads it) or, with `force`, for every one, as the learner asked
/// for that. Rows already checked stay checked while they are fresh.
class EligibilityCache {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  using Check = std::function<std::vector<VideoEligibility>(const Runners& probed)>;

  /// Refused before the desk is set up.
  std::vector<VideoEligibility> get(const Runner& runner, bool force, const Runners& chosen);
  std::vector<VideoEligibility> get_at(Instant now, bool force, const Runners& chosen,
                                       const Check& check);

 private:
  struct Kept {
    Instant at;
    Runners probed;
    std::vector<VideoEligibility> rows;
  };
  std::mutex mutex_;
  std::optional<Kept> cached_;
};

}  // namespace reva::agents::eligibility
