#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "agents/job/spec.hpp"

/// What a stage watcher reads from the agent's output: progress for the learner, what the stage
/// spends against its cap, limits and billing, and at the end the stage's outcome.
namespace reva::agents::job {

using Sink = std::function<void(const JobEvent&)>;

/// A stop that came after the answer was complete: the answer stands, the take stops after it.
struct LateStop {
  StopKind kind = StopKind::ProcessFailed;
  std::string words;
  std::optional<std::int64_t> resets_at;
};

struct Done {
  Usage usage;
  std::optional<LateStop> late;
  std::string text;
  std::optional<Json> value;
};
struct Stopped {
  /// When the plan limit that stopped the stage resets, in seconds since 1970.
  std::optional<std::int64_t> resets_at;
  Usage usage;
  std::string words;
  StopKind kind = StopKind::ProcessFailed;
};
using JobOutcome = std::variant<Stopped, Done>;

/// How the process ended, as the run saw it.
struct Ending {
  std::string stderr_tail;
  std::optional<StopRequest> stop;
  std::optional<std::string> read_error;
  int exit_code = -1;
  bool signalled = false;
  std::optional<StopKind> late_kind;

  /// The sentence for a process that ended without a usable answer.
  std::string words(std::string_view label) const;
};

/// The tokens of one Claude Code message.
struct Tally {
  std::optional<std::string> model;
  std::uint64_t input = 0;
  std::uint64_t output = 0;
  std::uint64_t cache_read = 0;
  std::uint64_t cache_write_5m = 0;
  std::uint64_t cache_write_1h = 0;
  std::uint64_t thinking = 0;
  std::uint64_t chars = 0;
  bool final_usage = false;

  void raise(const Json& usage);
  std::uint64_t output_estimate() const;
  std::uint64_t total() const;
  std::optional<double> cost(std::string_view model) const;
};

class ClaudeWatch {
 public:
  std::optional<StopRequest> line(const Json& event, const JobSpec& spec, const Sink& sink);
  std::pair<std::string, JobOutcome> finish(const JobSpec& spec, const Ending& ending) &&;
  bool answered() const { return !result_.is_null(); }

 private:
  std::optional<StopRequest> meter(const JobSpec& spec, const Sink& sink);
  std::optional<double> stream_cost(const JobSpec& spec) const;
  Usage counted(std::optional<double> cost, std::optional<std::string> session, bool metered) const;
  void tally(const std::string& id, const Json& message);

  std::optional<std::int64_t> limit_resets_at_;
  std::optional<Spend> last_spend_;
  std::optional<std::string> message_id_;
  Json init_;
  Json rate_limit_event_;
  Json result_;
  std::map<std::string, Tally> tallies_;
};

/// Reads Codex's own session file, which carries running totals while a turn is still going.
class Rollout {
 public:
  bool read(const std::optional<std::string>& thread_id, Instant started,
            std::optional<std::uint64_t> limit);
  std::optional<std::uint64_t> count() const;

  std::optional<fs::path> codex_home;
  std::optional<fs::path> path;
  std::uint64_t offset = 0;
  std::string carry;
  bool overlong = false;
  struct Totals {
    std::uint64_t input = 0;
    std::uint64_t cached = 0;
    std::uint64_t output = 0;
    bool operator==(const Totals&) const = default;
  };
  std::optional<Totals> totals;
  std::optional<std::uint64_t> turn_chars;
  std::uint64_t last_request = 0;
  bool aborted = false;
  Json rate_limits;

 private:
  void take(std::string_view line);
};

class CodexWatch {
 public:
  std::optional<StopRequest> line(const Json& event, const JobSpec& spec, const Sink& sink);
  std::optional<StopRequest> meter(const JobSpec& spec, const Sink& sink);
  std::pair<std::string, JobOutcome> finish(const JobSpec& spec, Ending ending,
                                            const fs::path& last_message, const Sink& sink) &&;
  bool answered() const { return turn_ended_; }

  Rollout rollout;
  Instant started;
  std::optional<std::string> thread_id;

 private:
  std::uint64_t count() const;

  std::optional<std::uint64_t> last_tokens_;
  std::optional<store::RateLimitSummary> last_limits_;
  std::optional<std::string> error_;
  std::optional<std::string> refusal_;
  std::uint64_t input_ = 0;
  std::uint64_t cached_input_ = 0;
  std::uint64_t output_ = 0;
  std::uint32_t turns_ = 0;
  bool usage_seen_ = false;
  bool turn_ended_ = false;
  bool turn_completed_ = false;
};

using Watch = std::variant<ClaudeWatch, CodexWatch>;

/// Gives a line of the agent's output to its watcher; a line that is not JSON is passed over.
std::optional<StopRequest> watch_line(Watch& watch, std::string_view line, const JobSpec& spec,
                                      const Sink& sink);
bool answered(const Watch& watch);

/// Whether the plan's limit is reached and extra usage would carry on.
bool overage_in_use(const store::RateLimitSummary& summary);

}  // namespace reva::agents::job
