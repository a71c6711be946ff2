#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "agents/error.hpp"

/// How the desk tells a running stage or tool to stop: one value, empty at first, that only the
/// first stop fills. Receivers wake when it is filled and when its sender goes away.
namespace reva::agents::job {

class StopSignal {
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<StopKind> kind;
    bool sender_alive = true;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Sender(Sender&&) = default;
    Sender& operator=(Sender&&) = default;
    ~Sender();

    /// Keeps `kind` unless a stop is already there; says whether it was kept.
    bool offer(StopKind kind) const;

   private:
    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::optional<StopKind> current() const;
    bool sender_alive() const;
    /// Waits until a stop is there, the sender has gone, or `limit` has passed.
    std::optional<StopKind> wait_for(std::chrono::milliseconds limit) const;

   private:
    std::shared_ptr<State> state_;
  };

  static std::pair<Sender, Receiver> make();
};

using StopSender = StopSignal::Sender;
using StopReceiver = StopSignal::Receiver;

}  // namespace reva::agents::job
