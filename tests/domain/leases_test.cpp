/*
 * Takes the preparation of a lesson through its lease: a session is planned, claimed for a limited
 * time, and then published, failed, skipped or cut off by a restart. The fixture plans one
 * session, and most instants are passed in, so no test waits for a lease to run out. A lease that
 * has lost its hold can neither publish nor fail the job, and expect_powerless() tries both.
 */
#include "domain/sessions/leases.hpp"

#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "domain/sessions/lifecycle.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::domain::sessions {
namespace {

using namespace std::chrono_literals;
using test::count;
using test::error_of;

class Leases : public testing::Test {
 protected:
  PreparationLease claim(Instant at) { return claim_preparation(db, id, at, 60s).value(); }

  void expect_powerless(const PreparationLease& lease, Instant at) {
    constexpr auto refusal =
        "This preparation lease expired or was replaced; its result cannot be published.";
    EXPECT_EQ(error_of([&] { publish_preparation(db, lease, written, at); }), refusal);
    EXPECT_EQ(error_of([&] { fail_preparation(db, lease, "too late", at); }), refusal);
  }

  Connection db = test::study_database();
  const Instant start = test::utc("2026-03-02T09:00");
  // Members are initialised in the order they are declared, and id needs db and start, so it must
  // stay below them.
  const std::string id = plan(db, test::lesson_request(db, "javascript", "first"), start).id;
  const PreparedLesson written{"Closures", {{"markdown", "# Closures"}}, {{"model", "opus"}}};
};

TEST_F(Leases, ALeaseHoldsUntilTheMillisecondOfItsEnd) {
  const auto lease = claim(start);
  EXPECT_EQ(claim_preparation(db, id, start + 59'999ms, 60s).has_value(), false);
  EXPECT_NO_THROW(require_lease(db, lease, start + 59'999ms));

  // At 60 seconds the lease is over, where one millisecond earlier it still kept others out. The
  // session stays Preparing: expiry by itself changes no status.
  expect_powerless(lease, start + 60s);
  EXPECT_EQ(count(db, "lesson_versions"), 0);
  EXPECT_EQ(get(db, id).status, Status::Preparing);
}

TEST_F(Leases, AReplacedLeaseCanNeverPublish) {
  const auto first = claim(start);
  const auto second = claim(start + 60s);
  EXPECT_EQ(preparation(db, id).attempts, 2);

  // Not even by a clock that has been set back to when it was live.
  expect_powerless(first, start + 1s);
  const auto version = publish_preparation(db, second, written, start + 61s);
  expect_powerless(first, start + 62s);

  EXPECT_EQ(get(db, id).status, Status::Ready);
  EXPECT_EQ(get(db, id).lesson_version_id, version.id);
  EXPECT_EQ(count(db, "lesson_versions"), 1);
}

TEST_F(Leases, SkippingTheSessionEndsItsLease) {
  const auto lease = claim(start);
  finish(db, id, get(db, id).revision, 0, Disposition::Skipped, start,
         [](Connection&) { return Json::object(); });
  // One second in, the lease's own 60 seconds are far from over, so it is the skip that ends it.
  expect_powerless(lease, start + 1s);
  EXPECT_EQ(preparation(db, id).status, PreparationStatus::Cancelled);
  EXPECT_FALSE(claim_preparation(db, id, start + 2h, 60s));
}

// The run that held it ended, which is no failure of its tutor's.
TEST_F(Leases, NoLeaseSurvivesARestartAndItsPreparationIsQueuedAgain) {
  // Taken at the real time and for the longest term, so that the refusal after the restart does
  // not come from the lease having run out.
  const auto lease = claim_preparation(db, id, time::now(), longest_lease).value();
  ASSERT_EQ(test::Desk{}.quit(), 0);

  expect_powerless(lease, time::now());
  const auto job = preparation(db, id);
  EXPECT_EQ(job.status, PreparationStatus::Queued);
  EXPECT_EQ(job.error, std::nullopt);
  EXPECT_EQ(job.attempts, 1);
  EXPECT_NO_THROW(publish_preparation(db, claim(start), written, start));
}

TEST_F(Leases, APreparationRunningAtEveryEndIsNoLongerQueuedAgain) {
  // The claim below adds one attempt and so reaches cut_off_tries: with 5, as the message says, 4
  // is set here and becomes 5. Requeuing then returns 0 and the job fails.
  db.run("UPDATE study_preparation_jobs SET attempts = ?2 WHERE session_id = ?1", id,
         cut_off_tries - 1);
  claim_preparation(db, id, time::now(), longest_lease).value();
  ASSERT_EQ(requeue_orphaned_preparations(db, time::now()), 0);

  const auto job = preparation(db, id);
  EXPECT_EQ(job.status, PreparationStatus::Failed);
  EXPECT_EQ(job.error,
            "The desk closed while it prepared this lesson, 5 times. Start again to "
            "retry it.");
  EXPECT_NO_THROW(retry_preparation(db, id, time::now()));
}

TEST_F(Leases, APublishCanBeRepeatedButNotRevised) {
  const auto lease = claim(start);
  const auto version = publish_preparation(db, lease, written, start);
  EXPECT_EQ(version.fingerprint,
            crypto::sha256_hex(db.one<std::string>("SELECT content_json FROM lesson_versions")));
  EXPECT_TRUE(json::same(lesson(db, id).value().content, written));

  // A day later the lease is long over, yet the same content returns the version already stored.
  // Another model in the provenance is enough to make it a different lesson.
  EXPECT_EQ(publish_preparation(db, lease, written, start + 24h).id, version.id);
  PreparedLesson revised = written;
  revised.provenance["model"] = "sonnet";
  EXPECT_EQ(error_of([&] { publish_preparation(db, lease, revised, start); }),
            "This lease already published a different immutable lesson.");
  EXPECT_EQ(get(db, id).revision, 3);
}

TEST_F(Leases, AFailedPreparationWaitsToBeRetried) {
  const auto retry = [&] { retry_preparation(db, id, start); };
  EXPECT_EQ(error_of(retry), "This session has no failed preparation to retry.");
  const auto lease = claim(start);
  EXPECT_EQ(error_of(retry), "Preparation is already running or finished.");

  fail_preparation(db, lease, " The tutor left. ", start);
  EXPECT_EQ(preparation(db, id).error, " The tutor left. ");
  expect_powerless(lease, start);
  // A failed job is not handed out again, even two hours on; a retry must queue it first. The
  // second retry below is accepted and adds no attempt, as the two claims alone bring the count to
  // 2.
  EXPECT_FALSE(claim_preparation(db, id, start + 2h, 60s));

  retry();
  retry();
  claim(start);
  EXPECT_EQ(preparation(db, id).attempts, 2);
  EXPECT_EQ(preparation(db, id).error, std::nullopt);
}

TEST_F(Leases, WhatIsHandedInIsBoundedInBytes) {
  for (const auto length : {9s, 3601s}) {
    EXPECT_EQ(error_of([&] { claim_preparation(db, id, start, length); }),
              "Preparation leases must last between 10 and 3600 seconds.");
  }
  const auto lease = claim(start);
  // The no-break space counts as blank. The other error has 8000 characters but 8001 bytes, since
  // é takes two in UTF-8. In the same way the title of 499 letters and é below has 501 bytes,
  // while 500 pass.
  for (const auto& error : {std::string{"\u00a0"}, std::string(7999, 'x') + "é"}) {
    EXPECT_EQ(error_of([&] { fail_preparation(db, lease, error, start); }),
              "Provide a bounded, nonempty preparation error.");
  }
  const Json none = Json::object();
  // Content and provenance must be objects, though they may be empty, as the final publish shows.
  // In the last row the text alone fills 8 MiB, and the JSON around it goes beyond.
  for (const auto& bad : std::vector<PreparedLesson>{
           {" ", none, none},
           {std::string(499, 'x') + "é", none, none},
           {"Title", Json::array(), none},
           {"Title", none, nullptr},
           {"Title", {{"markdown", std::string(8 * 1024 * 1024, 'x')}}, none}}) {
    EXPECT_EQ(error_of([&] { publish_preparation(db, lease, bad, start); }),
              "Invalid prepared lesson payload.");
  }
  EXPECT_NO_THROW(publish_preparation(db, lease, {std::string(500, 'x'), none, none}, start));
}

}  // namespace
}  // namespace reva::domain::sessions
