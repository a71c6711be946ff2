/*
 * Checks how a study session is planned, activated, saved and finished, by calling the domain
 * functions on a database and comparing return values, refusal texts and stored rows. Two counters
 * carry most of the rules: the session's revision, which activating and pausing raise, and the
 * checkpoint's revision, which saving work raises. Callers pass back the revisions they last read,
 * so many tests deliberately keep an old Session copy to see it refused, or accepted as a harmless
 * repeat. The usual path is plan, save a checkpoint at feedback, activate, then finish with an
 * optional step that runs as part of finishing.
 */
#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "domain/assessments/engine.hpp"
#include "domain/schedule/blocks.hpp"
#include "domain/schedule/dispositions.hpp"
#include "domain/sessions/lifecycle.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::domain::sessions {
namespace {

using enum Stage;
using test::count;
using test::error_of;
using test::lesson_request;
using testing::StartsWith;

constexpr auto stale_session = "The session changed. Reload its current state before continuing.";

// The result of a finishing step must be an object: an empty one passes, while an array is refused
// as an invalid session result.
Json no_bookkeeping(Connection&) { return Json::object(); }

// GoogleTest builds the fixture anew for each test, so row counts and queries without a filter see
// just what that test set up.
class Sessions : public testing::Test {
 protected:
  // The course id doubles as the request key, so sessions for two courses in one test do not
  // collide on a key.
  Session ready(std::string_view course_id = "javascript") {
    return test::ready_session(db, lesson_request(db, course_id, course_id), now);
  }

  // Saving raises the checkpoint's revision from 0 to 1 but not the session's, which is why the
  // revision read before the save still activates it. Callers need the returned Session, because
  // the copy from before lacks the new checkpoint revision.
  Session at_feedback() {
    const Session session = ready();
    save_checkpoint(db, session.id, 0, {.stage = Feedback, .work = {{"draft", "mine"}}}, now);
    return activate_inner(db, session.id, session.revision, now, true);
  }

  // Both revisions come from the copy that is passed in, so handing over an old copy is how a test
  // provokes a refusal.
  SessionResult end(const Session& session, Disposition how,
                    const FinishingStep& step = no_bookkeeping) {
    return finish(db, session.id, session.revision, session.checkpoint.revision, how, now, step);
  }

  // The attempt stays active: it blocks completing the session, while skipping the session
  // abandons it.
  void start_check(const Session& session) {
    assessments::start(db, {assessments::OwnerKind::StudySession, session.id},
                       assessments::Purpose::ExitCheck, Json::object(), "v1",
                       {{"1", Json::object()}}, now);
  }

  Connection db = test::study_database();
  // A fixed time lets tests compare stored timestamps as exact text.
  const Instant now = test::utc("2026-03-02T09:00");
};

TEST_F(Sessions, TheContextIsStoredInItsFixedFormUnderItsFingerprint) {
  const auto course = enrollment::course_snapshot("german")->reference;
  const DailyRoutineOwner owner{
      .service_date = "2026-03-02", .course = course, .tutor = {"claude", "opus"}, .pace = {30}};
  // The keys are out of order and the numbers differ in type on purpose: the stored text must sort
  // them to a, b and keep 1 and 1.0 apart.
  const Json selection = {{"b", 1.0}, {"a", 1}};
  const auto session =
      plan(db, {"day", owner, SessionKind::Retrieval, {Recall, Feedback}, selection}, now);

  // The same settings are expected twice, once inside the owner and once at the top level of the
  // context.
  const auto settings = R"("course":)" + json::write(course) +
                        R"(,"tutor":{"provider":"claude","model":"opus","custom_agent_bin":null})"
                        R"(,"focus_policy":"advisory","goal":{"kind":"course_outcome","note":""})"
                        R"(,"pace":{"session_minutes":30,"weekly_minutes":null})";
  const auto stored = db.one<std::string>("SELECT context_json FROM study_sessions");
  EXPECT_EQ(stored, R"({"owner":{"kind":"daily_routine","service_date":"2026-03-02",)" + settings +
                        "}," + settings +
                        R"(,"kind":"retrieval","stages":["recall","feedback"])"
                        R"(,"selection":{"a":1,"b":1.0}})");
  // The fingerprint is the hash of the stored text itself, so a change in key order, spacing or
  // number format changes it too.
  EXPECT_EQ(db.one<std::string>("SELECT request_fingerprint FROM study_preparation_jobs"),
            crypto::sha256_hex(stored));
  EXPECT_EQ(json::write(session.checkpoint),
            R"({"revision":0,"body":{"stage":"recall","reading":{"anchor":null,"offset":0},)"
            R"("work":{}},"updated_at":"2026-03-02T09:00:00.000Z"})");
}

TEST_F(Sessions, ARequestKeyPlansOneSessionForGood) {
  const auto request = lesson_request(db, "javascript", "monday", {{"minutes", 30}});
  const Session first = plan(db, request, now);
  EXPECT_EQ(plan(db, request, now).id, first.id);

  auto other = request;
  // 30 and 30.0 are equal as numbers but not as stored text, so this counts as a different
  // selection under the same key.
  other.selection["minutes"] = 30.0;
  EXPECT_EQ(error_of([&] { plan(db, other, now); }),
            "This request key already belongs to a different lesson selection.");
  other.request_key = "tuesday";
  EXPECT_THAT(error_of([&] { plan(db, other, now); }), StartsWith("This owner already has saved"));

  // Finishing the first session, even by skipping, frees the owner for another plan. The old key
  // still answers with the skipped session instead of planning a new one.
  end(first, Disposition::Skipped);
  const Session second = plan(db, other, now);
  EXPECT_EQ(plan(db, request, now).status, Status::Skipped);
  EXPECT_EQ(resumable(db, request.owner).value().id, second.id);
}

TEST_F(Sessions, ARefusedPlanStoresNothing) {
  const auto good = lesson_request(db, "javascript", "key");
  const DailyRoutineOwner routine{.service_date = "2026-03-02",
                                  .course = enrollment::course_snapshot("italian")->reference,
                                  .tutor = {"claude", "opus"},
                                  .pace = {30}};
  // Replaces the lesson owner with a valid daily routine and returns it, so that a case can spoil
  // a single field.
  const auto own = [&](PlanSession & r) -> auto& { return r.owner.emplace<1>(routine); };
  // Some cases sit just past a limit. The key of 199 letters and "é" has 200 characters but 201
  // bytes in UTF-8, so bytes are what count. The long string, with the eight characters of
  // {"x":""} around it, takes 262,145 bytes, one more than 256 KiB.
  const std::vector<std::pair<std::function<void(PlanSession&)>, const char*>> cases{
      {[](auto& r) { r.request_key = "  "; }, "Invalid session preparation"},
      {[](auto& r) { r.request_key = std::string(199, 'k') + "é"; }, "Invalid session preparation"},
      {[](auto& r) { r.selection = Json::array(); }, "Invalid session preparation"},
      {[](auto& r) { r.selection["x"] = std::string(262'137, 'x'); },
       "Invalid session preparation"},
      {[](auto& r) { r.stages = {}; }, "Choose ordered"},
      {[](auto& r) {
         // Recall may not follow Learn.
         r.stages = {Learn, Recall, Feedback};
       },
       "Choose ordered"},
      {[](auto& r) {
         // A stage may not repeat.
         r.stages = {Learn, Learn, Feedback};
       },
       "Choose ordered"},
      {[](auto& r) {
         // The order is right, but the list does not end in Feedback.
         r.stages = {Learn, Check};
       },
       "Choose ordered"},
      {[](auto& r) { r.kind = SessionKind::Retrieval; }, "Choose ordered"},
      {[](auto& r) { std::get<0>(r.owner).path.path_revision_id = "old"; }, "The personal path"},
      {[&](auto& r) { own(r).service_date = "2026-02-30"; }, "Invalid daily routine date."},
      {[&](auto& r) { own(r).course.version = "v0"; }, "The curriculum changed."},
      {[&](auto& r) { own(r).tutor.provider = "oracle"; }, "Choose a valid runner"},
      {[&](auto& r) { own(r).pace.session_minutes = 481; }, "Choose a valid session duration"},
      {[&](auto& r) { own(r).pace.weekly_minutes = 9; }, "Choose a valid session duration"},
      {[&](auto&) { db.run("UPDATE classes SET status = 'paused'"); }, "Reactivate the class"}};
  // Each case spoils a fresh copy of the request, but the database is shared. The case that pauses
  // the classes therefore stands last, since its change would remain for any case after it.
  for (const auto& [spoil, refusal] : cases) {
    auto request = good;
    spoil(request);
    EXPECT_THAT(error_of([&] { plan(db, request, now); }), StartsWith(refusal));
  }
  EXPECT_EQ(count(db, "study_sessions"), 0);
  // The Italian course appears just in the refused routines, so a snapshot of it here would be a
  // leftover from one of them.
  EXPECT_EQ(count(db, "course_snapshots WHERE course_id = 'italian'"), 0);
}

TEST_F(Sessions, OneSessionIsActiveAtATime) {
  test::enrol(db, "javascript", R"({"focus_policy": "advisory"})");
  test::enrol(db, "typescript", R"({"focus_policy": "strict"})");
  const Session relaxed = ready("javascript");
  const Session strict = ready("typescript");
  const auto activate = [&](const Session& as_read, bool native_focus) {
    return activate_inner(db, as_read.id, as_read.revision, now, native_focus);
  };

  activate(relaxed, false);
  // Repeating an activation with the revision read before it is answered, not refused, and raises
  // nothing: the revision is one higher, not two.
  EXPECT_EQ(activate(relaxed, false).revision, relaxed.revision + 1);
  EXPECT_EQ(error_of([&] { activate(strict, false); }),
            "Focused study needs the native focus coordinator before activation.");
  EXPECT_EQ(active_session_id(db), relaxed.id);

  // Activating the strict session pauses the relaxed one and so changes it. The old copy that
  // could repeat its activation above is now stale.
  const Session active = activate(strict, true);
  EXPECT_EQ(get(db, relaxed.id).status, Status::Paused);
  EXPECT_EQ(error_of([&] { activate(relaxed, false); }), stale_session);

  pause(db, active.id, active.revision, now);
  EXPECT_EQ(pause(db, active.id, active.revision, now).revision, active.revision + 1);
  EXPECT_EQ(active_session_id(db), std::nullopt);
}

TEST_F(Sessions, ASaveNeverOverwritesWorkThatItHasNotSeen) {
  const std::string id = ready().id;
  const auto save = [&](std::uint32_t revision, const char* draft) {
    return save_checkpoint(db, id, revision, {.stage = Check, .work = {{"draft", draft}}}, now)
        .revision;
  };
  constexpr auto stale = "Saved work changed. Reload it before retrying this edit.";
  // The first save moves revision 0 to 1. Repeating it from 0, or saving the same draft from 1,
  // stays at 1, so a retry after a lost reply does no harm. A different draft from 0 is refused.
  EXPECT_EQ(save(0, "one"), 1);
  EXPECT_EQ(save(0, "one"), 1);
  EXPECT_EQ(save(1, "one"), 1);
  EXPECT_EQ(error_of([&] { save(0, "other"); }), stale);
  EXPECT_EQ(save(1, "two"), 2);
  // The draft equals what is saved, but revision 0 is now two behind, so it no longer passes as a
  // retry.
  EXPECT_EQ(error_of([&] { save(0, "two"); }), stale);

  end(get(db, id), Disposition::Skipped);
  EXPECT_EQ(error_of([&] { save(2, "three"); }), "This session is not editable.");
  EXPECT_EQ(result(db, id).value().checkpoint.work.at("draft"), "two");
}

TEST_F(Sessions, SavedWorkHasLimits) {
  const std::string id = ready().id;
  CheckpointBody full{.stage = Learn, .reading = {std::string(300, 'a'), 1'000'000}};
  // Lengths 137 to 200 give 64 distinct keys, the longest at the limit of 200. With the anchor and
  // offset also at their limits, one more of anything is too much.
  for (std::size_t length = 137; length <= 200; ++length) full.work[std::string(length, 'k')] = 1;

  const std::vector<std::function<void(CheckpointBody&)>> excesses{
      [](auto& body) { body.stage = Practice; },
      [](auto& body) { body.reading.anchor->push_back('a'); },
      [](auto& body) { ++body.reading.offset; },
      [](auto& body) { body.work["one more"] = 1; },
      [](auto& body) {
        body.work = {{"", 1}};
      },
      [](auto& body) {
        body.work = {{std::string(201, 'k'), 1}};
      },
      [](auto& body) {
        body.work = {{"nest", json::parse(std::string(122, '[') + std::string(122, ']'))}};
      },
      [](auto& body) {
        body.work = {{"draft", std::string(2 * 1024 * 1024, 'x')}};
      }};
  for (const auto& exceed : excesses) {
    auto body = full;
    exceed(body);
    EXPECT_EQ(error_of([&] { save_checkpoint(db, id, 0, body, now); }),
              "Invalid session checkpoint.");
  }
  // The body at its limits is accepted, and still from revision 0, so the refused saves changed
  // nothing.
  EXPECT_EQ(save_checkpoint(db, id, 0, full, now).revision, 1);
}

TEST_F(Sessions, ASessionIsFinishedOnceAndOnlyAsItWasLastRead) {
  const Session unstarted = ready();
  EXPECT_EQ(error_of([&] { end(unstarted, Disposition::Completed); }),
            "Reach feedback in the active session before completing it.");
  // This raises the checkpoint's revision to 1 while the copy still says 0, so finishing with the
  // copy is refused for its work, not for its session revision.
  save_checkpoint(db, unstarted.id, 0, {.stage = Feedback}, now);
  EXPECT_EQ(error_of([&] { end(unstarted, Disposition::Skipped); }),
            "The saved session work changed before submission.");
  const Session session = activate_inner(db, unstarted.id, unstarted.revision, now, true);
  EXPECT_EQ(error_of([&] { end(unstarted, Disposition::Skipped); }), stale_session);

  int gradings = 0;
  // Counts its runs, to show that repeating a finish returns the stored outcome without grading
  // again.
  const auto grade = [&](Connection&) { return Json{{"grading", ++gradings}}; };
  end(session, Disposition::Completed, grade);
  EXPECT_EQ(json::write(end(session, Disposition::Completed, grade).outcome), R"({"grading":1})");
  EXPECT_EQ(gradings, 1);
  EXPECT_EQ(error_of([&] { end(session, Disposition::Skipped); }),
            "This session already has a different immutable result.");
  EXPECT_EQ(get(db, session.id).finished_at, "2026-03-02T09:00:00.000Z");
  EXPECT_EQ(count(db, "study_preparation_jobs WHERE status = 'ready'"), 1);
}

TEST_F(Sessions, AFinishThatFailsLeavesNothingOfItself) {
  const Session session = at_feedback();
  const std::string ref = schedule::study_ref(session.id);
  test::add_study_time(db, "javascript", "09:00");
  const auto appointment = test::daily_pass(db, "2026-03-02T09:00").at(0).id;
  schedule::claim(db, appointment, "javascript", ref, now);
  start_check(session);

  // The step first finishes the appointment and only then fails or lets finish fail, so there is a
  // real change to undo. Afterwards the appointment, session, results and assessment must stand as
  // before, which also lets the next case reuse the same session.
  const auto expect_failure = [&](Disposition how, const FinishingStep& rest, const char* text) {
    const auto step = [&](Connection& db) {
      EXPECT_TRUE(schedule::finish_step(db, ref, true, now));
      return rest(db);
    };
    EXPECT_EQ(error_of([&] { end(session, how, step); }), text);
    EXPECT_EQ(schedule::get(db, appointment).disposition, schedule::Disposition::Started);
    EXPECT_EQ(get(db, session.id).revision, session.revision);
    EXPECT_EQ(count(db, "study_results"), 0);
    EXPECT_EQ(count(db, "assessment_attempts WHERE status = 'active'"), 1);
  };
  using enum Disposition;
  expect_failure(
      Completed, [](Connection&) -> Json { throw Refusal("no grade"); }, "no grade");
  expect_failure(
      Skipped, [](Connection&) { return Json::array(); }, "Invalid session result.");
  expect_failure(Completed, no_bookkeeping,
                 "Finish the current assessment before completing the session.");
  // Makes the update of the session row fail inside SQLite, after the step has run, to show that a
  // database error undoes the step as a refusal does.
  db.run_script(R"sql(
      CREATE TEMP TRIGGER full_disk BEFORE UPDATE ON study_sessions
      BEGIN SELECT RAISE(ABORT, 'disk full'); END)sql");
  expect_failure(Skipped, no_bookkeeping, "sqlite error: disk full");

  db.run("DROP TRIGGER full_disk");
  end(session, Skipped);
  EXPECT_EQ(count(db, "assessment_attempts WHERE status = 'abandoned'"), 1);
}

}  // namespace
}  // namespace reva::domain::sessions
