/*
 * Holds the stage slot for a take's running stage and keeps the stage's process on the take's row.
 * `take` registers the stage, the sink records the process once it starts, and the destructor
 * clears the record and then gives up the slot.
 */
#include "video/flow/place.hpp"

#include "base/log.hpp"

namespace reva::video::flow {

Place Place::take(Desk& desk, const Row& row, std::string_view label) {
  auto admitted = desk.jobs.register_stage(row.id, std::string{label}, jobs::Seconds{10});
  if (auto* refusal = std::get_if<std::string>(&admitted)) throw Refusal(*refusal);
  auto& [registration, stop] = std::get<0>(admitted);
  return Place{desk, row.id, std::move(registration), std::move(stop)};
}

agents::job::Sink Place::sink() {
  // The function captures `this`, so the `Place` must outlive the tool runs that use the sink.
  return [this](const agents::job::JobEvent& event) {
    const auto* started = std::get_if<agents::job::Started>(&event);
    if (!started) return;
    if (registration_) registration_->started(started->pgid);
    // A failed write is only logged, so the stage runs on; the registration has already been told
    // of the process.
    try {
      desk_.db.lock()->run(
          "UPDATE lesson_video SET pgid=?2,process_started_at=?3,"
          "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1 AND status='running'",
          take_, std::int64_t{started->pgid}, started->at);
    } catch (const std::exception& error) {
      log::error("could not record the process of video {}: {}", take_, error.what());
    }
  };
}

Place::~Place() {
  try {
    desk_.db.lock()->run(
        "UPDATE lesson_video SET pgid=NULL,process_started_at=NULL,"
        "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1 AND pgid IS NOT NULL",
        take_);
  } catch (const std::exception& error) {
    log::error("could not clear the process of video {}: {}", take_, error.what());
  }
  // Freed last: if the slot opened earlier, another stage of this take could record its process
  // and have it wiped by the update above.
  registration_.reset();
}

}  // namespace reva::video::flow
