/*
 * Keeps the `lesson_video` row and the folder of a take in step. `create_take` inserts a draft
 * row, fills the folder and claims the take through a `Gate`; `set_stage` then moves it along
 * while it runs, and `settle` writes how the run ended. Most updates test the status in their own
 * WHERE clause, so a take that has meanwhile left that status is passed over instead of
 * overwritten. `announce` reads the row afresh and sends it to listeners. The small text and
 * number helpers at the end serve the rest of the flow.
 */
#include <charconv>
#include <cmath>

#include "base/log.hpp"
#include "base/text.hpp"
#include "storage/error.hpp"
#include "video/brief/brief.hpp"
#include "video/flow/ctx.hpp"
#include "video/flow/gate.hpp"
#include "video/flow/row.hpp"
#include "video/flow/view.hpp"
#include "video/jobs/rows.hpp"

namespace reva::video::flow {
namespace {

// Ends every statement that settles a take: only a running take is moved.
constexpr std::string_view still_running =
    "strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1 AND status='running'";

// `head` has to end in "updated_at=", because the tail starts with the time expression that fills
// it. The tail also uses ?1 for the id, so a head numbers its own values from ?2.
std::string time_then(std::string_view head) { return fmt::format("{}{}", head, still_running); }

// Copies out of `spec` what the take must remember, since `spec` only refers to its brief and
// lesson. `reword_opening` is worked out here: it is set when the opening quotes the knowledge
// check.
take::TakeBrief take_brief(const TakeSpec& spec) {
  const auto& brief = spec.brief;
  const auto& lesson = spec.gathered.lesson;
  take::TakeBrief record{.session_id = brief.session_id,
                         .lesson_title = brief.lesson_title,
                         .level = lesson.source.level,
                         .tier = brief.chose.tier,
                         .runner = brief.runner.id,
                         .model = spec.model,
                         .opening = brief.opening,
                         .reword_opening = lesson.check.quoted_in(brief.opening.text),
                         .focus_section = brief.chose.focus_section,
                         .bans = brief.chose.bans,
                         .voice = spec.voice,
                         .rejection = spec.rejection};
  for (const auto& section : brief.sections) {
    record.shares.push_back({.title = section.title, .share = section.share});
  }
  return record;
}

// SQLite words a broken constraint as, for example, "UNIQUE constraint failed: ...", so the
// message text is what tells this case from other database errors.
bool constraint_failed(const std::exception& error) {
  return std::string_view{error.what()}.find("constraint failed") != std::string_view::npos;
}

// Swallows its own failures, because the caller is about to throw the reason that matters. The
// status test keeps the delete away from a row that is no longer a draft.
void undo_draft(Desk& desk, const std::string& id, const fs::path& folder) {
  try {
    desk.db.lock()->run("DELETE FROM lesson_video WHERE id=?1 AND status='draft'", id);
  } catch (const std::exception&) {
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

void write_folder(const take::Files& files, const take::TakeBrief& brief,
                  const lesson::LessonSource& lesson) {
  files.write("take.json", brief);
  files.write_bytes("lesson.md", lesson.markdown);
  files.write("sources.json", lesson.resources);
  files.write(".vellacord/progress.json", take::Progress{});
}

}  // namespace

// Video "v7" with take 2 becomes id "v7-t2" in the folder "video/<session>/v7-t2". The row goes in
// first: of two calls for the same take, the one whose insert is refused leaves before it touches
// the folder the other is filling.
Gate create_take(Ctx& ctx, const TakeSpec& spec) {
  auto& desk = ctx.state;
  const auto id = fmt::format("{}-t{}", spec.video_id, spec.take_no);
  const auto project_dir = fmt::format("video/{}/{}", spec.brief.session_id, id);
  const auto folder = desk.data_dir / project_dir;
  const auto brief = take_brief(spec);
  try {
    desk.db.lock()->run(
        "INSERT INTO lesson_video(id,video_id,take_no,session_id,runner,tier,status,stage,"
        "overage_opt_in,project_dir,estimate_usd,cap_usd,cap_tokens,cap_used_percent,created_at,"
        "updated_at) VALUES (?1,?2,?3,?4,?5,?6,'draft','brief',?7,?8,?9,?10,?11,?12,"
        "strftime('%Y-%m-%dT%H:%M:%fZ','now'),strftime('%Y-%m-%dT%H:%M:%fZ','now'))",
        id, spec.video_id, std::int64_t{spec.take_no}, spec.brief.session_id,
        agents::id(brief.runner), enums::name(brief.tier), std::int64_t{spec.overage_opt_in},
        project_dir, spec.estimate_usd, spec.cap_usd, spec.cap_tokens, spec.cap_used_percent);
  } catch (const std::exception& error) {
    if (constraint_failed(error))
      throw Refusal("This take was just started. Look at the video again.");
    throw Refusal("The video couldn't be recorded: {}", sql_error(error));
  }

  // The error text is carried out of the handler, so that the draft is undone and the refusal
  // thrown after it.
  std::optional<std::string> unwritten;
  {
    // Leftovers under the same id are cleared, so that no older file mixes with the new take's.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    try {
      write_folder(take::Files{folder}, brief, spec.gathered.lesson.source);
    } catch (const std::exception& error) {
      unwritten = error.what();
    }
  }
  if (unwritten) {
    undo_draft(desk, id, folder);
    throw Refusal("The video's folder couldn't be written: {}", *unwritten);
  }

  // Up to this claim the row is a draft, which `set_stage` and `settle` pass over. When the claim
  // fails, row and folder are taken back and the claim's own error goes on to the caller.
  Gate gate{ctx, id};
  try {
    gate.claim("UPDATE lesson_video SET status='running'");
  } catch (const std::exception&) {
    undo_draft(desk, id, folder);
    throw;
  }
  return gate;
}

// The alias `v` is required: the sums in `row_columns` refer to it to add up the takes of the same
// video.
Row read_row(Connection& db, std::string_view id) {
  auto row =
      db.first<Row>(fmt::format("SELECT {} FROM lesson_video v WHERE id=?1", row_columns), id);
  if (!row) throw Refusal("This video no longer exists.");
  return std::move(*row);
}

Loaded load(Desk& desk, std::string_view id) {
  auto row = read_row(desk.db.lock(), id);
  if (!row.project_dir) throw Refusal("This video was discarded; its files are gone.");
  take::Files files{desk.data_dir / *row.project_dir};
  return {std::move(row), std::move(files)};
}

// A take already at `stage` matches no row, so repeating a call neither touches `updated_at` nor
// sends an event.
void set_stage(Ctx& ctx, std::string_view id, std::string_view stage) {
  const auto changed = ctx.state.db.lock()->run(
      "UPDATE lesson_video SET stage=?2,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') "
      "WHERE id=?1 AND status='running' AND stage<>?2",
      id, stage);
  if (changed == 1) announce(ctx, id);
}

// Goes through JSON so that `redact` reaches the strings at every depth without knowing the plan's
// fields.
void accept(const take::Files& files, const script::Plan& plan, const lesson::CheckText& check) {
  auto value = json::to_value(plan);
  redact(value, check);
  files.write("plan.json", json::from_value<script::Plan>(value));
}

namespace {

constexpr std::string_view stop_head =
    "UPDATE lesson_video SET status=?2,stop_kind=?3,stop_detail=?4,pgid=NULL,"
    "process_started_at=NULL,updated_at=";

void stop(Connection& db, std::string_view id, std::string_view status, std::string_view kind,
          std::string_view detail) {
  db.run(time_then(stop_head), id, status, kind, detail);
}

// Writes one update per kind of halt. `NoReason` matches no branch and so writes nothing, which
// leaves the take running for `settle` to close.
void write_halt(Connection& db, std::string_view id, const Halt& halt) {
  std::visit(
      [&]<class K>(const K& kind) {
        if constexpr (std::same_as<K, Halt::AtGate>) {
          db.run(time_then("UPDATE lesson_video SET status='awaiting',stage=?2,stop_kind=NULL,"
                           "stop_detail=?3,pgid=NULL,process_started_at=NULL,updated_at="),
                 id, kind.stage, kind.detail);
        } else if constexpr (std::same_as<K, Halt::HeldBack>) {
          stop(db, id, "paused", kind.kind, kind.detail);
        } else if constexpr (std::same_as<K, Halt::Stopped>) {
          const auto detail = kind.kind == agents::StopKind::Quit
                                  ? "The desk quit while this video was being made."
                                  : "You stopped this video.";
          // `stopped_row` picks the status and stop kind; only the sentence is chosen here, and
          // any kind other than `Quit` reads as the learner's stop.
          const auto ended = jobs::stopped_row(kind.kind);
          stop(db, id, ended.status, ended.kind, detail);
        } else if constexpr (std::same_as<K, Halt::Failure>) {
          stop(db, id, "failed", "error", kind.message);
        } else if constexpr (std::same_as<K, Halt::Done>) {
          db.run(time_then("UPDATE lesson_video SET status='done',stage='final',stop_kind=NULL,"
                           "stop_detail=?2,pgid=NULL,process_started_at=NULL,updated_at="),
                 id, kind.detail);
        }
      },
      halt.kind);
}

}  // namespace

// Tries the real ending first, then runs a fallback that marks the take failed. After a `Done`
// halt, for example, the row is "done" and the fallback matches nothing; after `NoReason` or a
// failed write it is still "running" and the fallback takes hold.
void settle(Connection& db, std::string_view id, const Halt& halt) {
  std::exception_ptr unwritten;
  std::string detail =
      "The video stopped between its stages without saying why. Resume it to go on.";
  try {
    write_halt(db, id, halt);
  } catch (const std::exception& error) {
    unwritten = std::current_exception();
    detail = fmt::format("How the video stopped couldn't be saved: {} Resume it to go on.",
                         error.what());
  }
  // However the write above ended, a settled take never stays running.
  stop(db, id, "failed", "error", detail);
  // Rethrown only after the fallback, so the caller still learns of the first failure.
  if (unwritten) std::rethrow_exception(unwritten);
}

// Unlike `settle`, this also reaches paused and interrupted takes. One that already failed keeps
// its first detail.
void fail_for_good(Desk& desk, std::string_view id, std::string_view detail) {
  desk.db.lock()->run(
      "UPDATE lesson_video SET status='failed',stop_kind='error',stop_detail=?2,"
      "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') "
      "WHERE id=?1 AND status IN ('running','paused','interrupted')",
      id, detail);
}

// The row is read and the event sent in separate steps, and an error in either is dropped: callers
// announce after their write, which a lost event mustn't turn into a failure.
void announce(Ctx& ctx, std::string_view id) {
  std::optional<Row> row;
  try {
    row = read_row(ctx.state.db.lock(), id);
  } catch (const std::exception&) {
    return;
  }
  try {
    ctx.emit(ChangedEvent{.id = row->id,
                          .video_id = row->video_id,
                          .session_id = row->session_id,
                          .status = row->status,
                          .stage = row->stage});
  } catch (const std::exception&) {
  }
}

std::string tidy(std::string_view text) { return text::collapse_whitespace(text); }

// Replaces the whole string even if only part of it quotes the check. Arrays and objects are
// walked through their values; object keys, numbers and nulls stay as they are.
void redact(Json& value, const lesson::CheckText& check) {
  if (value.is_string()) {
    if (check.quoted_in(value.get_ref<const std::string&>())) {
      value = "(removed: it repeated the lesson's knowledge check)";
    }
  } else if (value.is_structured()) {
    for (auto& item : value) redact(item, check);
  }
}

// Accepts 1 to 120 ASCII letters, digits, hyphens and underscores. Dots and slashes are refused,
// so ".." or "a/b" can't lead to another folder.
void plain_id(std::string_view id) {
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  };
  if (id.empty() || id.size() > 120 || !std::ranges::all_of(id, plain)) {
    throw Refusal("This lesson's id can't name a folder, so it can't have a video.");
  }
}

// Cuts the text because the product can fall short: 4.35 * 100 is 434.99999999999994, which floors
// to 4.34. As text, "4.35" has nothing to cut, and "2.999" keeps its dot and two digits, giving
// 2.99.
double cents_down(double amount) {
  auto shortest = fmt::format("{}", amount);
  // Text with an exponent can't be cut by position, so it is floored: 0.00001 prints as "1e-05"
  // and gives 0.
  if (shortest.find_first_of("eE") != std::string::npos) return std::floor(amount * 100) / 100;
  if (const auto dot = shortest.find('.'); dot != std::string::npos && shortest.size() > dot + 3) {
    shortest.resize(dot + 3);
  }
  double cut = 0;
  std::from_chars(shortest.data(), shortest.data() + shortest.size(), cut);
  return cut;
}

std::string money(double amount) { return brief::money(amount); }

// Rounds rather than cuts, so 79.6 reads "80".
std::string no_decimals(double number) { return fmt::format("{:.0f}", number); }

std::string sql_error(const std::exception& error) { return error.what(); }

}  // namespace reva::video::flow
