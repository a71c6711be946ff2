#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "agents/job/stop_signal.hpp"
#include "system/processes/ending.hpp"

/// One video stage at a time, one take advancing at a time, and the desk's quit and update holds.
namespace reva::video::jobs {

using agents::StopKind;
using agents::job::StopReceiver;
using agents::job::StopSender;
using Seconds = std::chrono::duration<double>;

/// A refusal of a video stage, as the learner reads it.
GenError refuse(std::string_view text);

/// A copy of the stage that is registered now.
struct RunningStage {
  std::string take;
  std::string stage;
  std::optional<std::int32_t> pgid;
};

class JobRegistry;

/// Keeps a stage registered until it is dropped.
class Registration {
 public:
  Registration(JobRegistry& registry, std::uint64_t seq) : registry_(&registry), seq_(seq) {}
  Registration(Registration&& other) noexcept
      : registry_(std::exchange(other.registry_, nullptr)), seq_(other.seq_) {}
  Registration& operator=(Registration&&) = delete;
  ~Registration();

  /// Records the stage's process group, so that a quit can kill it, and holds what is in it. Called
  /// while the stage's process is the caller's and unreaped, as it is once it has been started.
  void started(std::int32_t pgid) const;

 private:
  JobRegistry* registry_;
  std::uint64_t seq_;
};

/// The flow of one take, held by its advance task.
class FlowHold {
 public:
  FlowHold(JobRegistry& registry, std::uint64_t seq) : registry_(&registry), seq_(seq) {}
  FlowHold(FlowHold&& other) noexcept
      : registry_(std::exchange(other.registry_, nullptr)), seq_(other.seq_) {}
  FlowHold& operator=(FlowHold&&) = delete;
  ~FlowHold();

  /// A stop that came for this take, perhaps while no stage ran.
  std::optional<StopKind> stopped() const;

 private:
  JobRegistry* registry_;
  std::uint64_t seq_;
};

/// Keeps stages out while an update is installed.
class UpdateHold {
 public:
  explicit UpdateHold(JobRegistry& registry) : registry_(&registry) {}
  UpdateHold(UpdateHold&& other) noexcept : registry_(std::exchange(other.registry_, nullptr)) {}
  UpdateHold& operator=(UpdateHold&&) = delete;
  ~UpdateHold();

  /// The update is installed: no stage starts again in this process.
  void until_restart() &&;

 private:
  JobRegistry* registry_;
};

/// Keeps every take's flow and stages out while the video tools are installed or removed.
class ToolsHold {
 public:
  explicit ToolsHold(JobRegistry& registry) : registry_(&registry) {}
  ToolsHold(ToolsHold&& other) noexcept : registry_(std::exchange(other.registry_, nullptr)) {}
  ToolsHold& operator=(ToolsHold&&) = delete;
  ~ToolsHold();

 private:
  JobRegistry* registry_;
};

template <class T>
using Admitted = std::variant<T, std::string>;

class JobRegistry {
 public:
  /// How long a quit waits beyond a stage's grace, and after the kill.
  struct Waits {
    std::chrono::milliseconds after_grace{2000};
    std::chrono::milliseconds after_kill{5000};
  };

  JobRegistry() = default;
  explicit JobRegistry(Waits waits) : waits_(waits) {}
  JobRegistry(const JobRegistry&) = delete;
  JobRegistry& operator=(const JobRegistry&) = delete;

  /// Admits a stage with a fresh stop signal, already holding a stop that waited for its take.
  Admitted<std::pair<Registration, StopReceiver>> register_stage(std::string take,
                                                                 std::string stage, Seconds grace);

  bool reserve_flow(const std::string& take);
  /// Why no take's flow may start now: the quit, an update or a change of the video tools.
  std::optional<std::string> closed() const;
  void release_flow(const std::string& take);
  Admitted<FlowHold> hold_flow(const std::string& take);
  std::optional<std::string> advancing() const;
  /// The desk has begun to quit.
  bool quitting() const;

  /// Stops the running stage and the advancing take; whether there was either.
  bool stop(StopKind kind);
  std::optional<RunningStage> running() const;

  /// Asks the running stage to stop for the quit and gives its grace; no stage starts from now.
  std::optional<Seconds> close_for_quit();
  /// Kills what is left of the running stage's process group, which its runner has asked and given
  /// its grace, while a process held in it is still there.
  void give_up();
  /// Whether no stage is registered, now or before `limit` has passed.
  bool wait_until_idle(std::chrono::milliseconds limit);
  /// Stops what runs before the desk quits; whether nothing is left running.
  bool interrupt_all_for_quit();
  /// The quit was refused after all: video work may go on.
  void reopen();

  Admitted<UpdateHold> hold_for_update();
  /// Refuses while any take is in flight, between its stages too.
  Admitted<ToolsHold> hold_for_tools();

 private:
  friend Registration;
  friend FlowHold;
  friend UpdateHold;
  friend ToolsHold;

  struct Running {
    std::string take;
    std::string stage;
    std::optional<std::int32_t> pgid;
    Seconds grace;
    StopSender stop;
    std::uint64_t seq;
    /// The stage's group, held from its start on.
    process::Ending group{};
  };
  struct FlowReservation {
    std::string take;
    std::uint64_t seq;
    bool held = false;
    std::optional<StopKind> pending;
  };

  void end_registration(std::uint64_t seq);

  const Waits waits_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::optional<Running> running_;
  std::optional<FlowReservation> flow_;
  std::uint64_t last_seq_ = 0;
  bool quitting_ = false;
  bool updating_ = false;
  bool changing_tools_ = false;
};

}  // namespace reva::video::jobs
