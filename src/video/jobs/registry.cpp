/*
 * Decides who may do video work at a given moment, with every decision taken under one mutex. A
 * take first reserves or holds the flow, then registers its stages one by one, and the move-only
 * holds undo their part when they are dropped. Stages and flows carry a sequence number, so a late
 * hold can't clear a successor's entry. Quit, update and tools flags close the same gates, and a
 * stop is both offered to the running stage and kept on the flow for the stage after it.
 */
#include "video/jobs/registry.hpp"

#include <fmt/format.h>

#include "base/log.hpp"
#include "system/processes/ending.hpp"

namespace reva::video::jobs {
namespace {

constexpr std::string_view quitting_text = "The desk is quitting, so no video stage starts.";
constexpr std::string_view updating_text =
    "The desk is installing an update. Start the video again once it has restarted.";
constexpr std::string_view tools_text =
    "The video tools are being installed or removed. Start the video again once that is done.";

}  // namespace

GenError refuse(std::string_view text) { return GenError::provider_api(text); }

Registration::~Registration() {
  if (registry_) registry_->end_registration(seq_);
}

// The group is gathered before the lock is taken, then stored only if this stage is still the
// registered one. Until this has been called, `running` reports no pgid and `give_up` has an empty
// group to kill.
void Registration::started(std::int32_t pgid) const {
  process::Ending group;
  group.add_group(pgid, process::Ending::Asked::All);
  const std::scoped_lock held{registry_->mutex_};
  if (registry_->running_ && registry_->running_->seq == seq_) {
    registry_->running_->pgid = pgid;
    registry_->running_->group = std::move(group);
  }
}

FlowHold::~FlowHold() {
  if (!registry_) return;
  const std::scoped_lock held{registry_->mutex_};
  if (registry_->flow_ && registry_->flow_->seq == seq_) registry_->flow_.reset();
}

// Needs a hold that hasn't been moved from, as the registry pointer is used unchecked. Answers
// nothing both when no stop came and when the flow is no longer this hold's.
std::optional<StopKind> FlowHold::stopped() const {
  const std::scoped_lock held{registry_->mutex_};
  if (registry_->flow_ && registry_->flow_->seq == seq_) return registry_->flow_->pending;
  return std::nullopt;
}

UpdateHold::~UpdateHold() {
  if (!registry_) return;
  const std::scoped_lock held{registry_->mutex_};
  registry_->updating_ = false;
}

ToolsHold::~ToolsHold() {
  if (!registry_) return;
  const std::scoped_lock held{registry_->mutex_};
  registry_->changing_tools_ = false;
}

// quitting_ is set before updating_ is cleared, so at no moment are both gates open. The inner
// block has to release the mutex first, because the local hold's destructor locks it again.
void UpdateHold::until_restart() && {
  {
    const std::scoped_lock held{registry_->mutex_};
    registry_->quitting_ = true;
  }
  const UpdateHold ending = std::move(*this);
}

Admitted<std::pair<Registration, StopReceiver>> JobRegistry::register_stage(std::string take,
                                                                            std::string stage,
                                                                            Seconds grace) {
  const std::scoped_lock held{mutex_};
  if (quitting_) return std::string{quitting_text};
  if (updating_) return std::string{updating_text};
  if (changing_tools_) return std::string{tools_text};
  if (running_) {
    return fmt::format("A video stage is already running ({}). One video is made at a time.",
                       running_->stage);
  }
  auto [sender, receiver] = agents::job::StopSignal::make();
  // A stop that came between two stages found no signal to go to and waited on the flow. Offering
  // it before the receiver is handed out means the new stage sees it from the start.
  if (flow_ && flow_->take == take && flow_->pending) sender.offer(*flow_->pending);
  const auto seq = ++last_seq_;
  running_.emplace(
      Running{std::move(take), std::move(stage), std::nullopt, grace, std::move(sender), seq});
  // The temporary Registration is moved into the pair, which nulls its registry pointer. Its
  // destructor therefore does nothing; otherwise it would try to lock the mutex held here.
  return std::pair{Registration{*this, seq}, std::move(receiver)};
}

void JobRegistry::end_registration(std::uint64_t seq) {
  {
    const std::scoped_lock held{mutex_};
    if (running_ && running_->seq == seq) running_.reset();
  }
  ended_.notify_all();
}

// Takes the flow without a hold yet, for `hold_flow` to claim or `release_flow` to give back.
// False also when this same take already has it.
bool JobRegistry::reserve_flow(const std::string& take) {
  const std::scoped_lock held{mutex_};
  if (quitting_ || updating_ || changing_tools_ || flow_) return false;
  flow_ = FlowReservation{take, ++last_seq_};
  return true;
}

std::optional<std::string> JobRegistry::closed() const {
  const std::scoped_lock held{mutex_};
  if (quitting_) return std::string{quitting_text};
  if (updating_) return std::string{updating_text};
  if (changing_tools_) return std::string{tools_text};
  return std::nullopt;
}

void JobRegistry::release_flow(const std::string& take) {
  const std::scoped_lock held{mutex_};
  // Once the flow is held, only dropping the FlowHold ends it, so a late release does no harm to a
  // take that is advancing.
  if (flow_ && flow_->take == take && !flow_->held) flow_.reset();
}

// Claims the take's own reservation, or takes a free flow directly. A claimed reservation keeps
// its sequence number and any stop that reached it in the meantime.
Admitted<FlowHold> JobRegistry::hold_flow(const std::string& take) {
  const std::scoped_lock held{mutex_};
  const bool own_reservation = flow_ && flow_->take == take && !flow_->held;
  if (quitting_ || updating_ || changing_tools_) {
    // The take won't advance now, and a reservation left behind would keep every other take out.
    if (own_reservation) flow_.reset();
    if (quitting_) return std::string{quitting_text};
    return std::string{updating_ ? updating_text : tools_text};
  }
  if (own_reservation) {
    flow_->held = true;
    return FlowHold{*this, flow_->seq};
  }
  if (!flow_) {
    flow_ = FlowReservation{take, ++last_seq_, true};
    return FlowHold{*this, flow_->seq};
  }
  return std::string{"Another video is being made. One video is made at a time."};
}

std::optional<std::string> JobRegistry::advancing() const {
  const std::scoped_lock held{mutex_};
  if (flow_) return flow_->take;
  return std::nullopt;
}

bool JobRegistry::quitting() const {
  const std::scoped_lock held{mutex_};
  return quitting_;
}

bool JobRegistry::stop(StopKind kind) {
  const std::scoped_lock held{mutex_};
  if (running_) running_->stop.offer(kind);
  // The first stop stays: if Learner is pending and Quit follows, the flow still reports Learner.
  // It isn't cleared when a stage takes it, so later stages of the take are stopped too.
  if (flow_ && !flow_->pending) flow_->pending = kind;
  return running_ || flow_;
}

std::optional<RunningStage> JobRegistry::running() const {
  const std::scoped_lock held{mutex_};
  if (!running_) return std::nullopt;
  return RunningStage{running_->take, running_->stage, running_->pgid};
}

std::optional<Seconds> JobRegistry::close_for_quit() {
  const std::scoped_lock held{mutex_};
  quitting_ = true;
  if (flow_ && !flow_->pending) flow_->pending = StopKind::Quit;
  if (!running_) return std::nullopt;
  running_->stop.offer(StopKind::Quit);
  return running_->grace;
}

void JobRegistry::give_up() {
  const std::scoped_lock held{mutex_};
  if (!running_) return;
  log::warn("video stage {} of {} did not end within the quit's wait; killing its process group",
            running_->stage, running_->take);
  // Its runner asked it as the quit came, and only once may it be asked.
  running_->group.kill();
}

// An idle registry answers at once. While waiting, the mutex is released, which lets
// `end_registration` clear the stage and wake this.
bool JobRegistry::wait_until_idle(std::chrono::milliseconds limit) {
  std::unique_lock held{mutex_};
  return ended_.wait_for(held, limit, [&] { return !running_; });
}

bool JobRegistry::interrupt_all_for_quit() {
  const auto grace = close_for_quit();
  if (!grace) return true;
  // With the default waits, a stage with 10 seconds of grace gets 12000 ms to end by itself, then
  // up to 5000 ms more after the kill.
  const auto first_wait =
      std::chrono::duration_cast<std::chrono::milliseconds>(*grace) + waits_.after_grace;
  if (wait_until_idle(first_wait)) return true;
  give_up();
  return wait_until_idle(waits_.after_kill);
}

void JobRegistry::reopen() {
  const std::scoped_lock held{mutex_};
  quitting_ = false;
}

Admitted<UpdateHold> JobRegistry::hold_for_update() {
  const std::scoped_lock held{mutex_};
  if (running_ || flow_) {
    return std::string{
        "A video lesson is being made. Stop it, or let this stage finish, then install the "
        "update."};
  }
  updating_ = true;
  return UpdateHold{*this};
}

Admitted<ToolsHold> JobRegistry::hold_for_tools() {
  const std::scoped_lock held{mutex_};
  if (running_ || flow_) {
    return std::string{"A video lesson is being made. Change the video tools once it has stopped."};
  }
  // One flag serves all tools holds, so a second hold would lose its protection as soon as the
  // first was dropped.
  if (changing_tools_)
    return std::string{"The video tools are being changed. Wait for that first."};
  changing_tools_ = true;
  return ToolsHold{*this};
}

}  // namespace reva::video::jobs
