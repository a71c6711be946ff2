#pragma once

#include <atomic>
#include <string>

#include "agents/eligibility.hpp"
#include "base/files.hpp"
#include "storage/sqlite.hpp"
#include "system/gate.hpp"
#include "system/work_under_way.hpp"
#include "video/brief/brief.hpp"
#include "video/jobs/registry.hpp"
#include "video/jobs/stage.hpp"

/// What the video flow borrows of the desk: the study database, the take folders, the stage
/// registry and the flags that say whether the desk may be spent on a video now.
namespace reva::video::flow {

struct Desk {
  db::Database& db;
  fs::path data_dir;
  jobs::JobRegistry& jobs;
  agents::eligibility::EligibilityCache& eligibility;
  const agents::Runner& runner;
  /// The focus lock holds the desk for study.
  const std::atomic<bool>& kiosk_engaged;
  /// A lesson is being prepared ahead of its class.
  const std::atomic<bool>& preparing_ahead;
  /// Held while a class's lesson is prepared; only ever tried, never waited for.
  Gate& prep_gate;
  /// The tutor's work under way on the desk, which a stage that asks the tutor joins.
  WorkUnderWay& tutor_work;
  /// The environment agent stages start from.
  agents::job::RunSettings settings;

  bool locked() const { return kiosk_engaged.load(); }
  /// What a brief of the desk, with the studio its takes would be made in, is gathered from.
  brief::Sources sources(const frames::Studio& studio) const;
  jobs::StageDesk stage_desk();
};

}  // namespace reva::video::flow
