#include <gmock/gmock.h>

#include "base/lists.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"

namespace reva::test {
namespace {

using testing::IsEmpty;

const std::string course = "linux-bash";

/// The progress views read the study sessions from a summary that the database keeps as they
/// change, and count them from the summaries that it keeps of that one; each must hold what the
/// sessions themselves say at every step.
class StudyHistory : public testing::Test {
 protected:
  /// The rows of the summaries that differ from those read afresh, either way round.
  std::vector<std::string> differences() {
    struct Summary {
      std::string_view table, fresh, key;
    };
    constexpr Summary summaries[] = {
        {"study_history", "study_history_rows", "session_id"},
        {"study_counts", "study_count_rows", "status || ' ' || subject_id || ' ' || titled"},
        {"study_days", "study_day_rows", "date"},
        {"study_scores", "study_score_rows", "score"},
    };
    constexpr std::string_view differing = R"sql(
        SELECT '{0} {1}: ' || {2} FROM (SELECT * FROM {3} EXCEPT SELECT * FROM {4}))sql";
    std::vector<std::string> rows;
    for (const auto& [table, fresh, key] : summaries) {
      lists::append(rows,
                    db.all<std::string>(fmt::format(differing, "stale", table, key, table, fresh)));
      lists::append(
          rows, db.all<std::string>(fmt::format(differing, "missing", table, key, fresh, table)));
    }
    return rows;
  }

  std::int64_t listed(std::string_view status) {
    return db.one<std::int64_t>("SELECT COUNT(*) FROM study_history WHERE status = ?1", status);
  }

  Tutor tutor;
  Desk desk;
  Connection db{Desk::database_file()};
};

TEST_F(StudyHistory, FollowsEachSessionFromItsStartThroughItsResult) {
  enrol(desk, course);
  book_daily(desk, course);

  const Json first = start_lesson(desk, course);
  EXPECT_EQ(listed("in_progress"), 1);
  EXPECT_THAT(differences(), IsEmpty());

  const Json result = finish_lesson(desk, first, 4);
  EXPECT_EQ(listed("completed"), 1);
  EXPECT_EQ(db.one<double>("SELECT score FROM study_history"), result.at("score").get<double>());
  EXPECT_THAT(differences(), IsEmpty());

  const Json second = start_lesson(desk, course);
  desk.call("pause_class_lesson", {{"sessionId", second.at("session_id")}});
  EXPECT_EQ(listed("in_progress"), 1);
  EXPECT_THAT(differences(), IsEmpty());

  const Json pulse = desk.call("get_study_pulse");
  EXPECT_EQ(pulse.at("completed_sessions"), 1);
  EXPECT_EQ(pulse.at("pass_rate"), 1.0);
  EXPECT_EQ(desk.call("get_dashboard").at("history_total"), 2);

  // A class's course is never changed by the desk, but the summary follows one all the same.
  db.run("PRAGMA foreign_keys = 0");
  db.run("UPDATE classes SET course_id = 'renamed'");
  EXPECT_EQ(db.one<std::int64_t>("SELECT COUNT(*) FROM study_history WHERE subject_id = 'renamed'"),
            2);
  EXPECT_THAT(differences(), IsEmpty());
}

}  // namespace
}  // namespace reva::test
