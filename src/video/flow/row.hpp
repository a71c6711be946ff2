#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "agents/error.hpp"
#include "agents/runner_id.hpp"
#include "base/json.hpp"
#include "storage/sqlite.hpp"
#include "video/brief/brief.hpp"
#include "video/flow/desk.hpp"
#include "video/take/files.hpp"

/// One take of a video lesson: its row of `lesson_video`, the take state machine, and the few
/// record operations every part of the flow goes through.
namespace reva::video::flow {

struct Ctx;
struct VideoJob;

/// One `lesson_video` row as every video operation reads it.
struct Row {
  std::string id;
  std::string video_id;
  std::uint32_t take_no = 1;
  std::string session_id;
  agents::RunnerId runner = agents::RunnerId::ClaudeCli;
  agents::VideoTier tier = agents::VideoTier::Template;
  std::string status;
  std::string stage;
  std::optional<std::string> stop_kind;
  std::optional<std::string> stop_detail;
  bool overage_opt_in = false;
  /// The take folder under the data folder; none once the video was discarded.
  std::optional<std::string> project_dir;
  std::optional<double> estimate_usd;
  std::optional<double> cap_usd;
  std::optional<double> spent_usd;
  std::optional<std::int64_t> cap_tokens;
  std::optional<std::int64_t> spent_tokens;
  std::optional<double> cap_used_percent;
  /// What every take of the video spent; none while nothing is known.
  std::optional<double> video_spent_usd;
  std::optional<std::int64_t> video_spent_tokens;
  std::string created_at;
  std::string updated_at;
};
BOOST_DESCRIBE_STRUCT(Row, (),
                      (id, video_id, take_no, session_id, runner, tier, status, stage, stop_kind,
                       stop_detail, overage_opt_in, project_dir, estimate_usd, cap_usd, spent_usd,
                       cap_tokens, spent_tokens, cap_used_percent, video_spent_usd,
                       video_spent_tokens, created_at, updated_at))

/// The columns of `Row`, selected FROM lesson_video v.
inline constexpr std::string_view row_columns =
    "id,video_id,take_no,session_id,runner,tier,status,stage,stop_kind,stop_detail,"
    "overage_opt_in,project_dir,estimate_usd,cap_usd,spent_usd,cap_tokens,spent_tokens,"
    "cap_used_percent,"
    "(SELECT SUM(t.spent_usd) FROM lesson_video t WHERE t.video_id=v.video_id),"
    "(SELECT SUM(t.spent_tokens) FROM lesson_video t WHERE t.video_id=v.video_id),"
    "created_at,updated_at";

/// How one run of the stage loop ended.
struct Halt {
  /// The loop ended without saying why.
  struct NoReason {};
  /// The take waits: at a learner's checkpoint, or before a stage it can't start yet.
  struct AtGate {
    std::string stage;
    std::optional<std::string> detail;
  };
  /// A stage blocker held the take back; `kind` is its stop kind.
  struct HeldBack {
    std::string kind;
    std::string detail;
  };
  /// The learner's stop or the desk's quit reached the take between stages.
  struct Stopped {
    agents::StopKind kind = agents::StopKind::Learner;
  };
  struct Failure {
    std::string message;
  };
  struct Done {
    std::optional<std::string> detail;
  };
  using Kind = std::variant<NoReason, AtGate, HeldBack, Stopped, Failure, Done>;

  template <class K>
  requires std::constructible_from<Kind, K> Halt(K kind)
      : kind(std::move(kind)) {}  // NOLINT: a halt is any of its kinds

  template <class K>
  const K* as() const {
    return std::get_if<K>(&kind);
  }

  Kind kind;
};

/// The payload of "video:changed": the take as its row holds it at the moment of sending.
struct ChangedEvent {
  std::string id;
  std::string video_id;
  std::string session_id;
  std::string status;
  std::string stage;
};
BOOST_DESCRIBE_STRUCT(ChangedEvent, (), (id, video_id, session_id, status, stage))

/// What a new take is made from.
struct TakeSpec {
  std::string video_id;
  std::uint32_t take_no = 1;
  /// The confirmed brief with the facts it was built from.
  const brief::Brief& brief;
  const brief::Gathered& gathered;
  std::string model;
  std::optional<std::string> voice;
  std::optional<take::Rejection> rejection;
  bool overage_opt_in = false;
  std::optional<double> estimate_usd;
  std::optional<double> cap_usd;
  std::optional<std::int64_t> cap_tokens;
  std::optional<double> cap_used_percent;
};

/// A take's row and folder.
struct Loaded {
  Row row;
  take::Files files;
};

/// Refuses a discarded take. Throws `Refusal`.
Loaded load(Desk& desk, std::string_view id);
/// Throws `Refusal` for a take that doesn't exist, or the database error.
Row read_row(Connection& db, std::string_view id);

/// Moves a running take to `stage`, and announces it when it moved.
void set_stage(Ctx& ctx, std::string_view id, std::string_view stage);
/// Stores the redacted plan in the take's folder, the one place a plan is kept.
void accept(const take::Files& files, const script::Plan& plan, const lesson::CheckText& check);
/// Writes how the run ended to a take that is still running; the caller holds the database.
void settle(Connection& db, std::string_view id, const Halt& halt);
/// Fails a take for good, so that it can't be resumed as it is.
void fail_for_good(Desk& desk, std::string_view id, std::string_view detail);
/// Sends "video:changed" for the take as it now is; never fails.
void announce(Ctx& ctx, std::string_view id);

inline constexpr std::string_view another_running =
    "Another video is being made. One video is made at a time.";

/// The words of the text joined by single spaces.
std::string tidy(std::string_view text);
/// Replaces every string that quotes the knowledge check.
void redact(Json& value, const lesson::CheckText& check);
/// Throws `Refusal` for a lesson id that can't name a folder.
void plain_id(std::string_view id);
/// "$5", "$3.50".
std::string money(double amount);
/// A percent as the learner reads it: no decimals.
std::string no_decimals(double number);
/// The amount cut to whole cents on its shortest decimal text, so that 4.35 stays 4.35.
double cents_down(double amount);
/// The display text of a database error or any other failure.
std::string sql_error(const std::exception& error);

}  // namespace reva::video::flow
