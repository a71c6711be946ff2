#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/store/rate_limit.hpp"
#include "video/assemble/assembly.hpp"
#include "video/assemble/filing.hpp"
#include "video/flow/row.hpp"
#include "video/frames/board.hpp"
#include "video/script/length.hpp"
#include "video/take/records.hpp"
#include "video/voice/manifest.hpp"

/// What the interface sees of a take: its whole view, its line in a session's list, and the
/// live meter of a running stage.
namespace reva::video::flow {

/// The board of frames the learner reviews, with what stands in its way.
struct SketchView {
  frames::Board board;
  frames::Changes changes;
  /// The check's blocking findings, each worded for its frame.
  std::vector<std::string> errors;
  bool approved = false;
};
BOOST_DESCRIBE_STRUCT(SketchView, (), (board, changes, errors, approved))

struct AssemblyView {
  assemble::Assembly assembly;
  /// The draft shows the words and frames as they are now.
  bool current = false;
};
BOOST_DESCRIBE_STRUCT(AssemblyView, (), (assembly, current))

/// One take as the studio shows it.
struct VideoJob {
  std::string id;
  std::string video_id;
  std::uint32_t take_no = 1;
  std::string session_id;
  agents::RunnerId runner = agents::RunnerId::ClaudeCli;
  agents::VideoTier tier = agents::VideoTier::Template;
  std::optional<std::string> model;
  std::string status;
  std::string stage;
  std::optional<std::string> stop_kind;
  std::optional<std::string> stop_detail;
  bool overage_opt_in = false;
  std::optional<double> estimate_usd;
  std::optional<double> cap_usd;
  std::optional<double> spent_usd;
  std::optional<double> video_spent_usd;
  std::optional<std::int64_t> cap_tokens;
  std::optional<std::int64_t> spent_tokens;
  std::optional<std::int64_t> video_spent_tokens;
  std::optional<double> cap_used_percent;
  std::string created_at;
  std::string updated_at;
  /// The stage running in the desk now is this take's.
  bool running = false;
  bool resumable = false;
  /// A revision pass is running.
  bool revising = false;
  std::optional<take::TakeBrief> brief;
  std::optional<script::Plan> plan;
  std::optional<script::Length> length;
  std::optional<voice::Manifest> voice;
  bool voiced = false;
  std::vector<take::Mark> marks;
  std::optional<take::Approval> approval;
  std::optional<SketchView> sketch;
  std::optional<AssemblyView> assembly;
  std::optional<assemble::Finished> finished;
};
BOOST_DESCRIBE_STRUCT(VideoJob, (),
                      (id, video_id, take_no, session_id, runner, tier, model, status, stage,
                       stop_kind, stop_detail, overage_opt_in, estimate_usd, cap_usd, spent_usd,
                       video_spent_usd, cap_tokens, spent_tokens, video_spent_tokens,
                       cap_used_percent, created_at, updated_at, running, resumable, revising,
                       brief, plan, length, voice, voiced, marks, approval, sketch, assembly,
                       finished))

/// One take in the list of a study session's videos.
struct VideoSummary {
  std::string id;
  std::string video_id;
  std::uint32_t take_no = 1;
  agents::VideoTier tier = agents::VideoTier::Template;
  agents::RunnerId runner = agents::RunnerId::ClaudeCli;
  std::string status;
  std::string stage;
  std::optional<std::string> stop_kind;
  std::optional<std::string> stop_detail;
  std::optional<std::string> title;
  std::optional<double> cap_usd;
  std::optional<double> spent_usd;
  std::optional<double> video_spent_usd;
  std::optional<std::int64_t> cap_tokens;
  std::optional<std::int64_t> spent_tokens;
  bool discarded = false;
  bool voiced = false;
  std::string created_at;
  std::string updated_at;
};
BOOST_DESCRIBE_STRUCT(VideoSummary, (),
                      (id, video_id, take_no, tier, runner, status, stage, stop_kind, stop_detail,
                       title, cap_usd, spent_usd, video_spent_usd, cap_tokens, spent_tokens,
                       discarded, voiced, created_at, updated_at))

/// Spend, caps, plan use and agent time of a take at one moment.
struct Meter {
  std::optional<double> spent_usd;
  std::optional<double> cap_usd;
  std::optional<std::int64_t> tokens;
  std::optional<std::int64_t> cap_tokens;
  std::optional<double> plan_percent;
  std::optional<std::string> plan_window;
  std::uint64_t elapsed_seconds = 0;
};
BOOST_DESCRIBE_STRUCT(Meter, (),
                      (spent_usd, cap_usd, tokens, cap_tokens, plan_percent, plan_window,
                       elapsed_seconds))

/// What a running agent stage has reported so far.
struct Live {
  std::optional<double> usd;
  std::uint64_t tokens = 0;
  std::optional<double> plan_percent;
  std::optional<std::string> plan_window;
  std::optional<agents::store::RateLimitSummary> first_limits;
  std::optional<agents::store::RateLimitSummary> last_limits;

  Meter meter(const Row& row, std::uint64_t elapsed_ms) const;
};

/// Throws `Refusal` when the take's row can't be read.
VideoJob job(Desk& desk, std::string_view id);
/// The session's takes, newest first.
std::vector<VideoSummary> list(Desk& desk, std::string_view session_id);
/// What to tell the learner about a board: its blocking findings and its frames' notes.
std::optional<std::string> board_detail(const frames::Board& board);
/// The folders of the video's other takes, highest take number first.
std::vector<fs::path> earlier_takes(Desk& desk, const Row& row);
std::string budget_spent(double budget_usd);
/// What is left of the month's video budget; none for runners that don't spend dollars.
std::optional<double> month_left(Desk& desk, agents::RunnerId runner);
/// The percent of the plan's limit the video's takes used; the caller holds the database.
double video_plan_percent(Connection& db, const fs::path& data_dir, std::string_view video_id);

/// Whether resuming the take has something to do, by its status, stage and folder; `voiced`
/// tells whether its voice covers its plan. A take marked invalid is never resumable either, nor
/// a failed one whose failure a resume would meet again.
bool resumable(const Row& row, const take::Files* files, bool voiced);
/// The draft shows the approved words and the frames as they are now.
bool assembled(const take::Files& folder);
/// The take waits to be assembled again.
bool assemble_waits(const Row& row, const take::Files& folder);
/// The take waits to be sketched.
bool sketch_waits(const Row& row, const take::Files& folder);
/// The take waits at its board, which no longer matches the words, the plan or the changes.
bool board_waits(const Row& row, const take::Files& folder);

}  // namespace reva::video::flow
