/*
 * Restores two exported profiles in turn, kills the desk at some moment, and checks that the
 * restarted desk holds one of them entire. Both are imported once beforehand to record what each
 * looks like in the database. From then on the test tracks which profile was last confirmed and
 * which was last sent, as those are the only two allowed after a kill.
 */
#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/files.hpp"
#include "kills/trials.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"

namespace reva::test::kills {
namespace {

/// Two profiles that differ in every table they touch, restored in turn until the desk is killed.
class Restore : public testing::Test {
 protected:
  static void book(Desk& desk, std::string_view course, int hour) {
    desk.call("upsert_classroom_slot", {{"input",
                                         {{"subject_id", course},
                                          {"hour", hour},
                                          {"minute", 0},
                                          {"weekdays", {1, 3, 5}},
                                          {"enabled", true}}}});
  }

  static std::string exported(Desk& desk) {
    return files::read(desk.call("export_profile").at("path").get<std::string>());
  }

  /// What tells the profiles apart: any mix of the two shows here.
  static Json profile() {
    // Read straight from the database, with every list ordered, so two equal profiles compare
    // equal whatever order their rows were stored in.
    Connection db{Desk::database_file(), Connection::Mode::ReadOnly};
    using Slot = std::tuple<std::string, std::int64_t, std::int64_t>;
    return {{"slots", db.all<Slot>("SELECT subject_id, hour, minute FROM classroom_schedule_slots "
                                   "ORDER BY 1, 2, 3")},
            {"classes", db.all<std::string>("SELECT course_id FROM enrollment_drafts WHERE "
                                            "status = 'accepted' ORDER BY 1")},
            {"enabled", db.all<std::string>("SELECT subject_id FROM classroom_programs WHERE "
                                            "enabled = 1 ORDER BY 1")}};
  }

  void import(int which) { desk.call("import_profile", {{"document", archives[which]}}); }

  /// The backups that the restores made must each open as a sound database. They are then
  /// removed, or a thousand restores would fill the disk.
  static void expect_sound_backups() {
    const auto folder = Desk::data_folder() / "backups";
    if (!files::exists(folder)) return;
    for (const auto& entry : fs::directory_iterator{folder}) {
      const auto& path = entry.path();
      if (path.extension() == ".db") {
        // Opened inside this block, so the connection is closed before the file is removed below.
        Connection backup{path, Connection::Mode::ReadOnly};
        EXPECT_EQ(backup.one<std::string>("PRAGMA integrity_check"), "ok") << path;
      }
      fs::remove(path);
    }
  }

  Desk desk;
  std::array<std::string, 2> archives;
  std::array<Json, 2> profiles;
};

// The first archive has linux-bash at 9 and 10. The second adds javascript at 15 and linux-bash at
// 11 and drops the 9 o'clock slot, so each holds slots that the other lacks and a partial restore
// shows either way.
TEST_F(Restore, ARestoreCutOffByAKillLeavesTheOldProfileOrTheNewOneAndNeverAMix) {
  enrol(desk, "linux-bash");
  book(desk, "linux-bash", 9);
  book(desk, "linux-bash", 10);
  archives[0] = exported(desk);
  enrol(desk, "javascript");
  book(desk, "javascript", 15);
  book(desk, "linux-bash", 11);
  desk.call("delete_classroom_slot",
            {{"id", Connection{Desk::database_file(), Connection::Mode::ReadOnly}.one<std::int64_t>(
                        "SELECT id FROM classroom_schedule_slots WHERE hour = 9")}});
  archives[1] = exported(desk);
  for (const int which : {0, 1}) {
    import(which);
    // Taken after an import, not at the export, so the reference is what a finished restore really
    // leaves.
    profiles[which] = profile();
  }
  // Were the two alike, no mix could be told from a whole profile and the trials would prove
  // nothing.
  ASSERT_NE(profiles[0], profiles[1]);

  Trials trials{"restore", 0.2};
  // The loop above imported archive 1 last, so that is the profile in place when the trials begin.
  int held = 1;
  int cut = 0;
  int restored = 0;
  for (int trial = 0; trial < trials.count(); ++trial) {
    SCOPED_TRACE(fmt::format("kill {} of the restore trials", trial + 1));
    // Starts equal to held, so a kill before the first import allows only the profile already
    // there.
    int sent = held;
    cut += kill_during(desk, trials.moment(std::chrono::milliseconds{800}), [&] {
      for (;;) {
        sent = 1 - held;
        import(sent);
        // Moves only after the import has answered. Until then sent and held differ, and the kill
        // may leave either profile.
        held = sent;
        ++restored;
      }
    });
    desk.restart();
    expect_sound_database();
    const Json after = profile();
    EXPECT_TRUE(after == profiles[held] || after == profiles[sent])
        << "neither profile after the kill: " << after;
    // Settles which one survived, for the next trial to start from. With held 1 and sent 0,
    // finding profile 0 makes held 0, and the next import sends 1.
    held = after == profiles[sent] ? sent : held;
    EXPECT_NO_THROW(desk.call("get_catalog"));
    expect_sound_backups();
    if (HasFailure()) break;
  }
  std::cout << fmt::format("{} restores answered; {} of {} kills cut one short\n", restored, cut,
                           trials.count());
}

}  // namespace
}  // namespace reva::test::kills
