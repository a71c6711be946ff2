/*
 * Kills the desk at varying moments while it publishes classes, then checks in the restarted desk
 * and its database that no class is half published. The publishing loop notes each version the
 * desk answers with, and the check holds the database to those notes. They are kept across the
 * trials, so a version answered in an early trial must still stand after every later kill.
 */
#include <map>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "kills/trials.hpp"
#include "support/own_class.hpp"

namespace reva::test::kills {
namespace {

/// Own classes made ready and published until the desk is killed.
class Publishing : public testing::Test {
 protected:
  /// The version each class was last answered as published at.
  std::map<std::string, std::int64_t> acknowledged;
  // Counts on across trials, so each new class gets a title of its own.
  int made = 0;

  /// A few new classes a trial, each published twice, and then new versions of the last.
  void publish_classes() {
    std::string id;
    // The loop has no end of its own; it runs until the kill breaks it off. Rounds 0, 1 and 2 each
    // make a class, and from round 3 on id still names the third one, which gains two versions a
    // round.
    for (int made_now = 0;; ++made_now) {
      if (made_now < 3) {
        auto brief = rust_brief();
        brief.title = fmt::format("Rust, part {}", ++made);
        Connection db{Desk::database_file()};
        id = ready_class(db, brief).id;
      }
      for (int time = 0; time < 2; ++time) {
        const Json published = desk.call("publish_custom_course", {{"id", id}});
        // Noted only once the desk has answered. A kill between the commit and the answer leaves
        // the database one version ahead of the note, so the check asks for at least this version,
        // not equality.
        acknowledged[id] = published.at("version").get<std::int64_t>();
      }
    }
  }

  /// Every class is published whole or not at all, and no published version went back.
  void expect_whole_classes() {
    const auto catalog = json::write(desk.call("get_catalog"));
    Connection db{Desk::database_file(), Connection::Mode::ReadOnly};
    using Class = std::tuple<std::string, std::string, std::int64_t, bool, bool>;
    const auto classes = db.all<Class>(
        "SELECT id, status, version, definition_json IS NOT NULL, curriculum_json IS NOT NULL "
        "FROM custom_courses");
    for (const auto& [id, status, version, defined, has_curriculum] : classes) {
      SCOPED_TRACE(fmt::format("{} at version {}, {}", id, version, status));
      const auto concepts =
          db.one<std::int64_t>("SELECT COUNT(*) FROM concepts WHERE focus = ?1", id);
      // The quotes are part of the search, so an id that is the beginning of a longer one does not
      // match it.
      const bool listed = catalog.contains(fmt::format("\"{}\"", id));
      const bool has_program =
          db.exists("SELECT 1 FROM classroom_programs WHERE subject_id = ?1", id);
      if (status == "published") {
        EXPECT_GE(version, 1);
        EXPECT_TRUE(defined && has_curriculum);
        // An exact count, so publishing a class again must not seed its topics twice.
        EXPECT_EQ(concepts, 6);
        EXPECT_TRUE(listed);
        EXPECT_TRUE(has_program);
      } else {
        EXPECT_EQ(version, 0);
        EXPECT_EQ(concepts, 0) << "a class that was never published has its topics seeded";
        EXPECT_FALSE(listed);
        EXPECT_FALSE(has_program);
      }
      // A class missing from the notes may be in either state, as the kill may have come before
      // its first answer.
      if (const auto found = acknowledged.find(id); found != acknowledged.end()) {
        EXPECT_EQ(status, "published");
        EXPECT_GE(version, found->second) << "a published version was lost";
      }
    }
  }

  Desk desk;
};

TEST_F(Publishing, AClassCutOffByAKillIsPublishedWholeOrNotAtAll) {
  Trials trials{"publishing", 0.2};
  int cut = 0;
  for (int trial = 0; trial < trials.count(); ++trial) {
    SCOPED_TRACE(fmt::format("kill {} of the publishing trials", trial + 1));
    cut += kill_during(desk, trials.moment(std::chrono::milliseconds{600}),
                       [&] { publish_classes(); });
    desk.restart();
    expect_sound_database();
    expect_whole_classes();
    if (HasFailure()) break;
  }
  std::cout << fmt::format("{} classes published; {} of {} kills cut a publication short\n",
                           acknowledged.size(), cut, trials.count());
}

}  // namespace
}  // namespace reva::test::kills
