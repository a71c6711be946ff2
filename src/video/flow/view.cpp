/*
 * Builds what the interface shows of a take from two sources: its database row, which holds
 * status, stage and spending, and its project folder, which holds brief, plan, voice, board and
 * approvals. Folder records that can fail are read through `quietly`, so a damaged one leaves a
 * gap in the view instead of an error. `job` gathers everything for one take and `list` a short
 * line for each take of a session. The waiting predicates compare the approvals with what is built
 * in the folder, and `resumable` picks among them by status and stage.
 */
#include "video/flow/view.hpp"

#include "base/text.hpp"
#include "video/brief/facts.hpp"
#include "video/brief/settings.hpp"
#include "video/flow/stages.hpp"
#include "video/frames/board_frames.hpp"
#include "video/hyperframes/check.hpp"

namespace reva::video::flow {
namespace {

// A file of the folder that can't be read counts as absent: a view never fails on it.
template <class Read>
auto quietly(Read read) -> decltype(std::optional{read()}) {
  // A reader that already returns an optional keeps that type rather than being wrapped twice, so
  // an empty result can mean either "not there" or "couldn't be read".
  try {
    return read();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Each frame's start and duration go along with its id, so that the check's findings can be
// assigned to frames.
std::vector<std::string> board_errors(const frames::Board& board) {
  std::vector<hyperframes::Placed> placed;
  for (const auto& frame : board.frames) {
    placed.push_back({.id = frame.id, .start = frame.start, .duration = frame.duration});
  }
  return hyperframes::blocking_by_frame(board.check, placed);
}

// Strips closing full stops, and the space before them, because `board_detail` joins findings with
// semicolons and adds its own stop: "Text overflows. ." becomes "Text overflows".
std::string trimmed_finding(std::string_view text) {
  auto cut = text::trim(text);
  while (!cut.empty() && cut.back() == '.') cut = text::trim_end(cut.substr(0, cut.size() - 1));
  return std::string{cut};
}

// Without a manifest or a plan the answer is no, and the folder isn't looked at.
bool covered(const std::optional<voice::Manifest>& manifest,
             const std::optional<script::Plan>& plan, const take::Files& files) {
  return manifest && plan && voice::covers(*manifest, plan->script, files.folder());
}

/// A failure that running the stage again would meet word for word.
bool failed_for_good(const take::Files& files) {
  // Progress that can't be read doesn't count as a lasting failure, so such a failed take stays
  // resumable.
  const auto progress = quietly([&] { return files.progress(); });
  return progress && progress->lasting_failure;
}

bool progress_invalid(const take::Files& files) {
  const auto progress = quietly([&] { return files.progress(); });
  return progress && progress->invalid;
}

std::optional<take::Approval> approval_of(const take::Files& files) {
  return quietly([&] { return files.read<take::Approval>("approval.json"); });
}

// Parsed as plain JSON and not as a `SketchApproval`, since only its presence matters: missing or
// odd fields still count as approved, a file that doesn't parse doesn't.
bool sketch_approval_reads(const take::Files& files) {
  return quietly([&] { return files.read<Json>("sketch/approval.json"); })

      .has_value();
}

}  // namespace

VideoJob job(Desk& desk, std::string_view id) {
  // The database is locked for this statement only; the folder reads below run without it.
  const auto row = read_row(desk.db.lock(), id);
  VideoJob view{.id = row.id,
                .video_id = row.video_id,
                .take_no = row.take_no,
                .session_id = row.session_id,
                .runner = row.runner,
                .tier = row.tier,
                .status = row.status,
                .stage = row.stage,
                .stop_kind = row.stop_kind,
                .stop_detail = row.stop_detail,
                .overage_opt_in = row.overage_opt_in,
                .estimate_usd = row.estimate_usd,
                .cap_usd = row.cap_usd,
                .spent_usd = row.spent_usd,
                .video_spent_usd = row.video_spent_usd,
                .cap_tokens = row.cap_tokens,
                .spent_tokens = row.spent_tokens,
                .video_spent_tokens = row.video_spent_tokens,
                .cap_used_percent = row.cap_used_percent,
                .created_at = row.created_at,
                .updated_at = row.updated_at};
  const auto running = desk.jobs.running();
  view.running = running && running->take == row.id;

  std::optional<take::Files> files;
  // A row without a project folder yields a view of the row's own fields; everything read from
  // files stays empty.
  if (row.project_dir) files.emplace(desk.data_dir / *row.project_dir);
  if (files) {
    view.brief = quietly([&] { return files->brief(); });
    if (view.brief) view.model = view.brief->model;
    view.plan = quietly([&] { return files->plan(); });
    view.voice = voice::manifest(files->folder());
    // Needs the voice and the plan loaded just above, so it must follow both.
    view.voiced = covered(view.voice, view.plan, *files);
    if (view.plan) {
      // Measured seconds are used only when the voice covers the whole plan. For a partly voiced
      // script the length gets a null pointer instead of a mixture.
      const auto seconds =
          view.voiced ? std::optional{voice::seconds_by_line(*view.voice)} : std::nullopt;
      script::Voiced measured;
      if (seconds) measured.insert(seconds->begin(), seconds->end());
      view.length = script::length(view.plan->script, row.tier, seconds ? &measured : nullptr);
    }
    const auto progress = quietly([&] { return files->progress(); });
    // The progress file's flag counts only while the row says the take is running, so one left
    // behind by a stopped revision isn't shown.
    view.revising = row.status == "running" && progress && progress->revising;
    if (auto board = frames::board(files->folder())) {
      // Unreadable changes are shown as none here, whereas `assembled` and `board_waits` take them
      // as a sign that the work is out of date.
      auto changes = quietly([&] { return frames::changes(files->folder()); });
      // The errors must be worked out before the board is moved into the view on the next
      // statement.
      auto errors = board_errors(*board);
      view.sketch = SketchView{.board = std::move(*board),
                               .changes = changes.value_or(frames::Changes{}),
                               .errors = std::move(errors),
                               .approved = sketch_approval_reads(*files)};
    }
    if (auto assembly =
            quietly([&] { return files->read<assemble::Assembly>("assemble/assembly.json"); })) {
      view.assembly = AssemblyView{.assembly = std::move(*assembly), .current = assembled(*files)};
    }
    view.marks = quietly([&] { return files->marks(); }).value_or(std::vector<take::Mark>{});
    view.approval = approval_of(*files);
    view.finished = quietly([&] { return files->read<assemble::Finished>("out/final.json"); });
  }
  // `resumable` doesn't look at the invalid mark, so it is tested here first. A caller that asks
  // `resumable` directly has to test the mark itself.
  view.resumable = !(files && progress_invalid(*files)) &&
                   resumable(row, files ? &*files : nullptr, view.voiced);
  return view;
}

std::vector<VideoSummary> list(Desk& desk, std::string_view session_id) {
  // Takes created at the same moment are ordered by take number, highest first.
  const auto rows =
      desk.db.lock()->all<Row>(fmt::format("SELECT {} FROM lesson_video v WHERE session_id=?1 "
                                           "ORDER BY created_at DESC,take_no DESC",
                                           row_columns),
                               text::trim(session_id));
  std::vector<VideoSummary> lines;
  for (const auto& row : rows) {
    VideoSummary line{.id = row.id,
                      .video_id = row.video_id,
                      .take_no = row.take_no,
                      .tier = row.tier,
                      .runner = row.runner,
                      .status = row.status,
                      .stage = row.stage,
                      .stop_kind = row.stop_kind,
                      .stop_detail = row.stop_detail,
                      .cap_usd = row.cap_usd,
                      .spent_usd = row.spent_usd,
                      .video_spent_usd = row.video_spent_usd,
                      .cap_tokens = row.cap_tokens,
                      .spent_tokens = row.spent_tokens,
                      .discarded = !row.project_dir,
                      .created_at = row.created_at,
                      .updated_at = row.updated_at};
    // A discarded take still gets its line, without a title and not voiced; so does a take whose
    // plan can't be read.
    if (row.project_dir) {
      const take::Files files{desk.data_dir / *row.project_dir};
      const auto plan = quietly([&] { return files.plan(); });
      if (plan) {
        line.title = plan->script.title;
        line.voiced = covered(voice::manifest(files.folder()), plan, files);
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Findings come first as one sentence, then each frame's note. Findings "A." and "B." give
// "...being assembled: A; B. Change those frames...", followed by "Frame x: ..." for a frame x
// with a note. With neither, there is nothing to tell.
std::optional<std::string> board_detail(const frames::Board& board) {
  std::vector<std::string> parts;
  const auto errors = board_errors(board);
  if (!errors.empty()) {
    std::vector<std::string> findings;
    for (const auto& error : errors) findings.push_back(trimmed_finding(error));
    parts.push_back(fmt::format(
        "The check found what would stop the video being assembled: {}. Change those frames, or "
        "start a new take.",
        fmt::join(findings, "; ")));
  }
  for (const auto& frame : board.frames) {
    if (frame.note) parts.push_back(fmt::format("Frame {}: {}", frame.id, *frame.note));
  }
  if (parts.empty()) return std::nullopt;
  return fmt::format("{}", fmt::join(parts, " "));
}

// Despite the name, takes with a higher number are included too; only the row's own take and those
// without a folder are left out.
std::vector<fs::path> earlier_takes(Desk& desk, const Row& row) {
  const auto dirs = desk.db.lock()->all<std::string>(
      "SELECT project_dir FROM lesson_video WHERE video_id=?1 AND id<>?2 AND project_dir IS NOT "
      "NULL ORDER BY take_no DESC",
      row.video_id, row.id);
  std::vector<fs::path> folders;
  for (const auto& dir : dirs) folders.push_back(desk.data_dir / dir);
  return folders;
}

std::string budget_spent(double budget_usd) {
  return fmt::format(
      "This month's video budget of {} is spent. Raise it in Settings, or wait for next month.",
      money(budget_usd));
}

std::optional<double> month_left(Desk& desk, agents::RunnerId runner) {
  if (runner != agents::RunnerId::ClaudeCli) return std::nullopt;
  // One lock covers both reads, the budget and the month's spending.
  auto db = desk.db.lock();
  const auto budget = settings::read(db).monthly_budget_usd;
  const auto left = budget - brief::month_spend(db).spent_usd;
  // Overspending counts as nothing left: a budget of 20 with 23.5 spent gives 0, not -3.5.
  return left > 0 ? left : 0;
}

// The percentages live in each take's progress file and not in the database, so the folders are
// read one by one. A take without a folder or with unreadable progress adds nothing.
double video_plan_percent(Connection& db, const fs::path& data_dir, std::string_view video_id) {
  double sum = 0;
  for (const auto& dir : db.all<std::string>(
           "SELECT project_dir FROM lesson_video WHERE video_id=?1 AND project_dir IS NOT NULL",
           video_id)) {
    const take::Files files{data_dir / dir};
    if (const auto progress = quietly([&] { return files.progress(); })) {
      sum += progress->plan_percent;
    }
  }
  return sum;
}

// Adds what the running stage has reported to what the row holds for the whole video: 0.40 in the
// row and 0.15 live show as 0.55. The row must therefore not include the running stage's use yet,
// or it would count twice. Milliseconds are cut to whole seconds, so 1999 gives 1.
Meter Live::meter(const Row& row, std::uint64_t elapsed_ms) const {
  Meter meter{.cap_usd = row.cap_usd, .elapsed_seconds = elapsed_ms / 1000};
  // Only one of the two measures is set, tokens or dollars; the other stays empty.
  if (row.runner == agents::RunnerId::CodexCli) {
    const auto spent = std::max<std::int64_t>(row.video_spent_tokens.value_or(0), 0);
    meter.tokens = spent + static_cast<std::int64_t>(tokens);
  } else {
    meter.spent_usd = row.video_spent_usd.value_or(0) + usd.value_or(0);
  }
  // A negative token cap is left out, as if there were none.
  if (row.cap_tokens && *row.cap_tokens >= 0) meter.cap_tokens = row.cap_tokens;
  if (plan_percent) {
    meter.plan_percent = plan_percent;
    meter.plan_window = plan_window;
  }
  return meter;
}

bool resumable(const Row& row, const take::Files* files, bool voiced_now) {
  const auto& status = row.status;
  const auto& stage = row.stage;
  // Interrupted and paused takes can go on even without a folder; a failed one needs its folder.
  if (status == "interrupted" || status == "paused") return true;
  if (status == "failed") return files != nullptr && !failed_for_good(*files);
  if (status != "awaiting") return false;
  if (stage == "voice") return true;
  // Once the voice covers the plan, a take awaiting at the script has nothing left for a resume to
  // do.
  if (stage == "script") return !voiced_now;
  if (!files) return false;
  if (stage == "sketch") return sketch_waits(row, *files);
  if (stage == "sketch_board") return board_waits(row, *files);
  if (stage == "preview" || stage == "assemble") return assemble_waits(row, *files);
  return false;
}

// A missing approval or unreadable changes count as not assembled, since there is nothing to
// compare the draft with.
bool assembled(const take::Files& folder) {
  const auto approval = approval_of(folder);
  if (!approval) return false;
  const auto changes = quietly([&] { return frames::changes(folder.folder()); });
  if (!changes) return false;
  return assemble::current(folder.folder(), approval->words, *changes);
}

bool assemble_waits(const Row& row, const take::Files& folder) {
  if (row.tier != agents::VideoTier::Template) return false;
  // An unapproved board holds assembly back, so the take doesn't wait here until that approval is
  // present.
  if (!sketch_approval_reads(folder)) return false;
  return !assembled(folder);
}

// True between the two approvals: the words are approved, the board isn't yet.
bool sketch_waits(const Row& row, const take::Files& folder) {
  return row.tier == agents::VideoTier::Template && approval_of(folder).has_value() &&
         !sketch_approval_reads(folder);
}

bool board_waits(const Row& row, const take::Files& folder) {
  if (row.tier != agents::VideoTier::Template) return false;
  // Without approved words there is nothing to sketch from, so this answers no before the plan or
  // the changes are read.
  const auto approval = approval_of(folder);
  if (!approval) return false;
  const auto plan = quietly([&] { return folder.plan(); });
  const auto changes = quietly([&] { return frames::changes(folder.folder()); });
  // Without a plan or readable changes the board can't be current either: sketching again says why.
  if (!plan || !changes) return true;
  return !frames::current(folder.folder(), *plan, *changes, approval->words);
}

}  // namespace reva::video::flow

namespace reva::video::flow {

// Reads the manifest afresh on every call, so the answer follows the folder as it is now.
bool voiced(const take::Files& files, const std::optional<script::Plan>& plan) {
  return covered(voice::manifest(files.folder()), plan, files);
}

bool sketch_approved(const take::Files& files) { return sketch_approval_reads(files); }

}  // namespace reva::video::flow
