/*
 * Takes a waiting take from its gate to running and back, guarded twice: one lock keeps gate
 * commands apart, and the move and the claim name the status and stage that were read, so a row
 * changed elsewhere matches nothing. After a claim is reserved, hand_on or give_back ends it, and
 * the destructor gives back what neither did.
 */
#include "video/flow/gate.hpp"

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/log.hpp"

namespace reva::video::flow {
namespace {

/// Held by every gate command from reading its take on, so that two of them never act on one
/// reading, and an approval that lost a race never removes the approval that won it.
std::mutex& gates() {
  // Not recursive: a thread whose gate hasn't claimed yet must not open a second one.
  static std::mutex held;
  return held;
}

}  // namespace

Gate::Gate(Ctx& ctx, std::string_view id)
    : ctx_(&ctx), lock_(gates()), take_(load(ctx.state, id)) {}

// The moved-from gate forgets its claim, or its destructor would give back a take that the new
// gate holds.
Gate::Gate(Gate&& other) noexcept
    : ctx_(other.ctx_),
      lock_(std::move(other.lock_)),
      take_(std::move(other.take_)),
      claimed_(std::exchange(other.claimed_, false)) {}

Gate::~Gate() {
  if (!claimed_) return;
  try {
    give_back(take_.row.stop_detail);
  } catch (const std::exception& failed) {
    log::error("video take {} could not go back to its gate: {}", take_.row.id, failed.what());
  }
}

bool Gate::move_to(std::string_view stage, const std::optional<std::string>& detail) {
  const auto changed = ctx_->state.db.lock()->run(
      "UPDATE lesson_video SET stage=?4,stop_detail=?5,"
      "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1 AND status=?2 AND stage=?3",
      take_.row.id, take_.row.status, take_.row.stage, stage, detail);
  if (changed != 1) return false;
  // Kept in step with the row, so a claim that follows matches the new stage.
  take_.row.stage = stage;
  take_.row.stop_detail = detail;
  return true;
}

VideoJob Gate::hand_on() {
  auto& desk = ctx_->state;
  const auto& id = take_.row.id;
  claimed_ = false;
  if (lock_.owns_lock()) lock_.unlock();
  announce(*ctx_, id);
  try {
    return job(desk, id);
  } catch (const std::exception& error) {
    // The caller gets no take to advance once this throws, so the reservation is dropped and the
    // row settled as failed.
    desk.jobs.release_flow(id);
    try {
      settle(desk.db.lock(), id, Halt::Failure{error.what()});
    } catch (const std::exception&) {
    }
    throw Refusal(std::string{error.what()});
  }
}

void Gate::give_back(const std::optional<std::string>& detail) {
  // Cleared first, so a failed update isn't tried again by the destructor.
  claimed_ = false;
  const auto& row = take_.row;
  ctx_->state.jobs.release_flow(row.id);
  ctx_->state.db.lock()->run(
      "UPDATE lesson_video SET status=?2,stage=?3,stop_kind=?4,stop_detail=?5,pgid=NULL,"
      "process_started_at=NULL,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') "
      "WHERE id=?1 AND status='running'",
      row.id, row.status, row.stage, row.stop_kind, detail);
}

std::string Gate::statement(std::string_view head) {
  // The first three parameters are bound by claim; the last condition lets a take be claimed only
  // while no take of any video is running.
  return fmt::format(
      "{},updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1 AND status=?2 AND stage=?3 "
      "AND NOT EXISTS (SELECT 1 FROM lesson_video WHERE status='running')",
      head);
}

void Gate::refuse_while_advancing() const {
  if (ctx_->state.jobs.advancing()) throw Refusal(std::string{another_running});
}

void Gate::refused() const {
  const auto now = read_row(ctx_->state.db.lock(), take_.row.id);
  if (now.status != take_.row.status || now.stage != take_.row.stage) {
    throw Refusal("This take changed meanwhile. Look at it again.");
  }
  throw Refusal(std::string{another_running});
}

void Gate::reserve() {
  // Set before the reservation, so a throw from it still gives the row back. The lock can go, as
  // the running row now makes other claims fail.
  claimed_ = true;
  if (lock_.owns_lock()) lock_.unlock();
  auto& jobs = ctx_->state.jobs;
  if (jobs.reserve_flow(take_.row.id)) return;
  give_back(take_.row.stop_detail);
  throw Refusal(jobs.closed().value_or(std::string{another_running}));
}

}  // namespace reva::video::flow
