/*
 * Regroups the desk's members into the bundles that briefs and stages are given; only the study
 * day is worked out, afresh at each call, so a bundle kept past that day names an old one.
 */
#include "video/flow/desk.hpp"

#include "base/time.hpp"

namespace reva::video::flow {

brief::Sources Desk::sources(const frames::Studio& studio) const {
  return {.db = db,
          .data_dir = data_dir,
          .eligibility = eligibility,
          .runner = runner,
          .registry = jobs,
          .studio = studio,
          .kiosk_engaged = kiosk_engaged,
          .preparing_ahead = preparing_ahead,
          .prep_gate = prep_gate,
          .today = time::study_day()};
}

jobs::StageDesk Desk::stage_desk() {
  return {.registry = jobs, .eligibility = eligibility, .runner = runner, .settings = settings};
}

}  // namespace reva::video::flow
