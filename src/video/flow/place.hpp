#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "agents/job/watch.hpp"
#include "video/flow/desk.hpp"
#include "video/flow/row.hpp"

namespace reva::video::flow {

/// A running stage of a take, registered with the desk's one stage slot, with its process
/// recorded on the take's row so that a quit or the next start can stop it. Dropping it clears
/// that record and frees the slot.
class Place {
 public:
  /// Labels: "video.sketch", "video.assemble", "video.final". Throws `Refusal`.
  static Place take(Desk& desk, const Row& row, std::string_view label);

  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place();

  /// The stage's stop signal, for the tool runs it starts.
  const agents::job::StopReceiver& stop() const { return stop_; }
  /// Records a started process; every other event is left alone.
  agents::job::Sink sink();

 private:
  Place(Desk& desk, std::string take, jobs::Registration registration,
        agents::job::StopReceiver stop)
      : desk_(desk),
        take_(std::move(take)),
        registration_(std::move(registration)),
        stop_(std::move(stop)) {}

  Desk& desk_;
  std::string take_;
  std::optional<jobs::Registration> registration_;
  agents::job::StopReceiver stop_;
};

}  // namespace reva::video::flow
