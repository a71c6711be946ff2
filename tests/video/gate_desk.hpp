#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "agents/installed.hpp"
#include "base/time.hpp"
#include "domain/sessions/session.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"
#include "video/brief/settings.hpp"
#include "video/fixture.hpp"
#include "video/flow/ctx.hpp"
#include "video/flow/row.hpp"
#include "video/flow_desk.hpp"
#include "video/tone_voice.hpp"

/// A desk for the gates: a finished lesson, takes made straight in the table and their folders,
/// a narrator that speaks tones, and the events the flow sent.
namespace reva::video::test {

/// Writes the approval of the plan's words and a board that shows them, with a still for each
/// frame; each frame is three seconds long.
void lay_board(const take::Files& files, const script::Plan& plan);

struct GateDesk {
  GateDesk() {
    session_id = published_lesson();
    video::settings::acknowledge(*db.lock(), video::settings::notice_version);
  }

  /// A take of the lesson, awaiting at `stage`, its plan written and voiced.
  flow::Loaded take(const std::string& id, std::string_view stage = "script",
                    agents::VideoTier tier = agents::VideoTier::Template,
                    const script::Plan& plan = test::plan());
  /// The take's row as it is now.
  flow::Row row(const std::string& id);
  void set_status(const std::string& id, std::string_view status, std::string_view stage);
  /// The "video:changed" events sent so far, as "id status stage".
  std::vector<std::string> changes();

  db::Database db{reva::test::study_database()};
  fs::path data_dir = reva::test::sandbox() / "data";
  std::string session_id;
  jobs::JobRegistry jobs;
  agents::eligibility::EligibilityCache eligibility;
  agents::Runner runner = agents::installed_runner(*db.lock(), data_dir, {});
  std::atomic<bool> kiosk_engaged = false;
  std::atomic<bool> preparing_ahead = false;
  Gate prep_gate;
  flow::Desk desk{.db = db,
                  .data_dir = data_dir,
                  .jobs = jobs,
                  .eligibility = eligibility,
                  .runner = runner,
                  .kiosk_engaged = kiosk_engaged,
                  .preparing_ahead = preparing_ahead,
                  .prep_gate = prep_gate,
                  .settings = {}};
  ToneVoice voice;
  flow::test::NoStudio studio;
  voice::Narrator narrator{.engine = "piper", .voice = "amy", .label = "Amy", .narrator = true};
  std::mutex sent_mutex;
  std::vector<flow::FlowEvent> sent;
  flow::Ctx ctx{.state = desk,
                .voice = voice,
                .studio = studio,
                .emit =
                    [this](flow::FlowEvent event) {
                      std::lock_guard held{sent_mutex};
                      sent.push_back(std::move(event));
                    },
                .stop = {}};

 private:
  std::string published_lesson();
};

}  // namespace reva::video::test
