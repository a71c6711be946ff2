/*
 * Replaces a running job by asking it to stop and queueing its successor at a gate, on the
 * successor's own thread.
 */
#include "system/sole_task.hpp"

namespace reva {

void SoleTask::start(Tasks::Work work) {
  stop();
  running_ = tasks_.start(name_, [this, work = std::move(work)](const std::stop_token& stop) {
    const auto pass = turn_.enter(stop);
    // A task stopped while it waited its turn skips its work.
    if (!stop.stop_requested()) work(stop);
  });
}

void SoleTask::stop() {
  if (running_) running_->request_stop();
  running_.reset();
}

}  // namespace reva
