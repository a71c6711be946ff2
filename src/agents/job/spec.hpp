#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "agents/error.hpp"
#include "agents/store/rate_limit.hpp"
#include "base/files.hpp"
#include "base/time.hpp"

/// One agent stage of a video: what describes it, and the sandbox built from that before it runs.
namespace reva::agents::job {

using Environment = std::vector<std::pair<std::string, std::string>>;
using Seconds = std::chrono::duration<double>;

/// A stage that answers with one JSON object matching its schema.
struct JsonStage {
  fs::path schema;
  fs::path stage_file;
};
/// A stage that writes files in its folder.
struct FileStage {
  fs::path stage_file;
};
using JobStage = std::variant<JsonStage, FileStage>;

const fs::path& stage_file_of(const JobStage& stage);

struct JobSpec {
  static JobSpec make(RunnerId runner, std::string purpose, std::string owner, fs::path folder,
                      std::string model, JobStage stage, std::string prompt);

  RunnerId runner = RunnerId::ClaudeCli;
  /// "video." and the pass.
  std::string purpose;
  /// "session:" and the lesson's session.
  std::string owner;
  /// The take's work folder, where the agent runs and which its file tools are confined to.
  fs::path folder;
  /// Pinned, never an alias.
  std::string model;
  std::string prompt;
  JobStage stage;
  /// Claude Code's cap in dollars, and Codex's in tokens.
  std::optional<double> usd_cap;
  std::optional<std::uint64_t> token_cap;
  Seconds overall{900};
  /// The longest time without output.
  Seconds silence{300};
  /// How long the process has to end after a soft stop.
  Seconds grace{10};
  /// The stage would run on extra usage past the plan.
  bool extra_usage = false;
};

/// Nothing, or the refusal of a spec that could run uncapped, unpinned or outside its folder.
std::optional<GenError> check(const JobSpec& spec);

/// What a running stage tells its sink.
struct Started {
  std::string at;
  std::int32_t pgid = 0;
};
struct Spend {
  std::optional<double> cost_usd;
  std::uint64_t tokens = 0;
  std::uint32_t count = 0;

  bool operator==(const Spend&) const = default;
};
struct Note {
  std::string text;
};
struct Limits {
  store::RateLimitSummary summary;
};
using JobEvent = std::variant<Started, Spend, Note, Limits>;

/// A request to stop a running stage.
struct StopRequest {
  std::string words;
  /// Kill at once instead of interrupting.
  bool hard = false;
  StopKind kind = StopKind::ProcessFailed;
};

/// The learner's sentence for a stage stopped this way.
std::string words(StopKind kind, const JobSpec& spec);

/// A Claude model's prices: dollars per million tokens in and out, and the cache-read share.
struct Rates {
  double input = 0;
  double output = 0;
  double cache_read_share = 0;
};
std::optional<Rates> rates(std::string_view model);

/// Whether a variable of the desk's environment may pass into a stage.
bool passes(std::string_view name);
/// The minimal environment of a stage or tool run, with the program's folder first on its path.
Environment stage_env(const fs::path& program, const Environment& environment);
Environment stage_env(const fs::path& program);
/// The desk's own environment, as pairs.
Environment desk_environment();

std::vector<std::string> claude_args(const JobSpec& spec, std::string_view session_id,
                                     std::string_view budget,
                                     const std::optional<std::string>& schema);
std::vector<std::string> codex_args(const JobSpec& spec, const fs::path& last_message);
/// The schema file as compact JSON.
std::string schema_text(const fs::path& schema);
std::string session_uuid();
std::optional<fs::path> codex_home(const Environment& environment);
/// What the ledger records for the stage; it is never sent to a model.
RunRequest call_request(const JobSpec& spec);

/// "5 min", "2 min 5 s", "12.5 s", "250 ms".
std::string span(Seconds duration);
/// "2026-03-01T09:30:00.250000Z"
std::string stamp(Instant instant);

}  // namespace reva::agents::job
