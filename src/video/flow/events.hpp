#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "base/events.hpp"
#include "video/flow/row.hpp"
#include "video/flow/view.hpp"

/// What the flow tells the interface while a take is made.
namespace reva::video::flow {

/// The payload of "video:progress": one line of a stage, with the take's meter.
struct ProgressEvent {
  std::string id;
  std::string video_id;
  std::uint32_t take_no = 1;
  std::string stage;
  Meter meter;
  std::optional<std::string> message;
  /// Steps done and steps in all of the current step group.
  std::optional<std::uint32_t> done;
  std::optional<std::uint32_t> total;
};
BOOST_DESCRIBE_STRUCT(ProgressEvent, (),
                      (id, video_id, take_no, stage, meter, message, done, total))

inline constexpr Event<ChangedEvent> video_changed{"video:changed"};
inline constexpr Event<ProgressEvent> video_progress{"video:progress"};

/// One progress line a stage reports.
struct StageStep {
  std::string message;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

/// What the flow hands its emitter: a progress line or a changed take.
using FlowEvent = std::variant<ProgressEvent, ChangedEvent>;
/// Takes any number of events, from any thread; it never waits for the interface.
using Emit = std::function<void(FlowEvent)>;
/// Where a stage reports its steps.
using StepSink = std::function<void(const StageStep&)>;

ProgressEvent progress_event(const Row& row, std::string stage, Meter meter,
                             std::optional<std::string> message);
/// A step with a meter from the row alone; counts beyond 32 bits are sent as null.
ProgressEvent step_event(const Row& row, std::string stage, std::uint64_t agent_ms,
                         const StageStep& step);

/// Sends each step of a stage as "video:progress" under `stage`.
StepSink step_sink(Emit emit, Row row, std::string stage, std::uint64_t agent_ms);

/// Hands the events to the interface: the one place they are sent.
Emit emitter(EventSink& events);

}  // namespace reva::video::flow
