/*
 * Turns a take's row and a stage's step into a progress payload, and routes payloads to the
 * interface. A stage calls the sink, which builds the event from its own copy of the row and hands
 * it to the emitter; the emitter picks the channel by the payload's type. Nothing here keeps state
 * between events.
 */
#include "video/flow/events.hpp"

#include <limits>

namespace reva::video::flow {
namespace {

// 4294967295 still passes, while 4294967296 becomes null rather than wrapping to 0.
std::optional<std::uint32_t> narrow(std::uint64_t count) {
  if (count > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(count);
}

}  // namespace

ProgressEvent progress_event(const Row& row, std::string stage, Meter meter,
                             std::optional<std::string> message) {
  return {.id = row.id,
          .video_id = row.video_id,
          .take_no = row.take_no,
          .stage = std::move(stage),
          .meter = std::move(meter),
          .message = std::move(message)};
}

ProgressEvent step_event(const Row& row, std::string stage, std::uint64_t agent_ms,
                         const StageStep& step) {
  auto event = progress_event(row, std::move(stage), Live{}.meter(row, agent_ms), step.message);
  event.done = narrow(step.done);
  event.total = narrow(step.total);
  return event;
}

StepSink step_sink(Emit emit, Row row, std::string stage, std::uint64_t agent_ms) {
  return [emit = std::move(emit), row = std::move(row), stage = std::move(stage),
          agent_ms](const StageStep& step) { emit(step_event(row, stage, agent_ms, step)); };
}

Emit emitter(EventSink& events) {
  // Borrows the event sink, which must outlive every copy of the returned emitter.
  return [&events](FlowEvent event) {
    std::visit(
        [&]<class Payload>(const Payload& payload) {
          if constexpr (std::same_as<Payload, ProgressEvent>) {
            events.emit(video_progress, payload);
          } else {
            events.emit(video_changed, payload);
          }
        },
        event);
  };
}

}  // namespace reva::video::flow
