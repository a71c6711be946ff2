/*
 * Checks the way from JSON choices to a stored enrolment draft: how a configuration is read and
 * written, which choices a course refuses, and when a draft may be saved over. Saving a draft also
 * stores a snapshot of its course, found by the fingerprint the draft carries. A save that changes
 * a draft must name its id and its current revision. The Enrollment tests work on the fixture's
 * database through db.
 */
#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "domain/enrollment/options.hpp"
#include "domain/own_course.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"

namespace reva::domain::enrollment {
namespace {

using test::error_of;
using test::OwnCourse;
using Enrollment = test::WithDatabase;

// Exact text is compared, so the order of the keys and the spelled-out null, false and empty
// values are part of what is promised. The entry_point beside the diagnostic route is dropped on
// reading.
TEST(Configuration, IsWrittenWholeHoweverSparselyItWasGiven) {
  const auto read = json::read<EnrollmentConfiguration>(R"({
      "focus_policy": "strict", "goal": {"note": "", "kind": "course_outcome"},
      "entry": {"route": "diagnostic", "entry_point": "left over"},
      "pace": {"session_minutes": 45}, "tutor": {"provider": "codex", "model": "m"}})");
  EXPECT_EQ(json::write(read),
            R"({"goal":{"kind":"course_outcome","note":""},"entry":{"route":"diagnostic"},)"
            R"("pace":{"session_minutes":45,"weekly_minutes":null},)"
            R"("tutor":{"provider":"codex","model":"m","custom_agent_bin":null},)"
            R"("focus_policy":"strict",)"
            R"("audio":{"enabled":false,"engine":"","teacher_voice":"","student_voice":""}})");
  // The extra key note is what makes this fail: manual() further down builds the other three keys
  // without it, and such an entry is accepted.
  EXPECT_FALSE(json::try_read<EntryChoice>(
      R"({"route": "manual", "entry_point": "A1", "familiar_competencies": [], "note": ""})"));
}

TEST_F(Enrollment, AStoredSnapshotIsTheWholeCourseUnderItsOwnDigest) {
  for (const auto& course : catalog::built_in()) {
    SCOPED_TRACE(course.id);
    const std::string fingerprint = test::save_draft(db, course.id).course.fingerprint;
    const auto stored = db.one<std::string>(
        "SELECT body_json FROM course_snapshots WHERE fingerprint = ?1", fingerprint);
    // The digest is taken over body_json exactly as stored, so writing the same JSON with other
    // spacing or key order would break the link between row and fingerprint.
    EXPECT_EQ(crypto::sha256_hex(stored), fingerprint);

    const Json body = json::parse(stored);
    EXPECT_EQ(body["course"]["outcome"], course.outcome);
    EXPECT_EQ(body["prompt"], course.prompt);
    EXPECT_EQ(body["reference_lessons"].size(), course.reference_lessons.size());
    if (course.kind == catalog::SubjectKind::Language) {
      EXPECT_EQ(body["curriculum"]["language"], course.id);
    } else {
      EXPECT_EQ(std::ssize(options(course.id).familiarity_options),
                test::count(db, fmt::format("concepts WHERE focus = '{}'", course.id)));
    }
  }
  EXPECT_EQ(error_of([] { options("custom-gone"); }),
            "This class is no longer on this desk. Open Classes to see what is.");
}

TEST_F(Enrollment, ADraftHoldsOnlyWhatTheCourseOffers) {
  const auto manual = [](std::string_view stage, std::string_view familiar = "") {
    return fmt::format(
        R"({{"entry": {{"route": "manual", "entry_point": "{}", "familiar_competencies": [{}]}}}})",
        stage, familiar);
  };
  const auto note = [](std::size_t bytes) {
    return fmt::format(R"({{"goal": {{"note": "{}"}}}})", std::string(bytes, 'a'));
  };
  const std::string_view bad_pace =
      "choose sessions of 10–480 minutes and a weekly pace that can contain a session";
  const std::string_view bad_tutor =
      "choose a supported provider and a nonempty provider-specific model ID";
  const std::string_view bad_command = "the custom provider needs a valid executable path";
  const std::string_view bad_familiarity =
      "familiarity must reference distinct competencies in this course";

  const std::tuple<std::string_view, std::string, std::string_view> refused[] = {
      {"javascript", R"({"goal": {"kind": "language_level", "target_level": "A1"}})",
       "goal does not match the selected course"},
      {"german", R"({"goal": {"target_level": "C1"}})", "unknown target level"},
      {"german", manual("foundations"), "unknown starting level"},
      {"german", manual("B1"), "the target level must include the chosen starting level"},
      {"german", note(4001), "goal note is too long"},
      {"javascript", manual("A1"), "unknown course starting point"},
      {"javascript", manual("mechanisms", R"("lb-help")"), bad_familiarity},
      {"german", manual("A2", R"("reading", "reading")"), bad_familiarity},
      {"german", R"({"pace": {"session_minutes": 9}})", bad_pace},
      {"german", R"({"pace": {"session_minutes": 481}})", bad_pace},
      {"german", R"({"pace": {"weekly_minutes": 29}})", bad_pace},
      {"german", R"({"pace": {"weekly_minutes": 10081}})", bad_pace},
      {"german", R"({"tutor": {"provider": "Claude"}})", bad_tutor},
      {"german", R"({"tutor": {"model": "two words"}})", bad_tutor},
      {"german", R"({"tutor": {"custom_agent_bin": "a\u0000b"}})", bad_command},
      {"german", R"({"tutor": {"provider": "custom", "custom_agent_bin": " "}})", bad_command},
      {"german", R"({"tutor": {"provider": "custom-cli"}})", bad_command}};
  for (const auto& [course, choices, text] : refused) {
    EXPECT_EQ(error_of([&] { test::save_draft(db, course, choices); }), text) << choices;
  }
  // Counted before the saves below, which do store a snapshot: a refusal must leave nothing
  // behind.
  EXPECT_EQ(test::count(db, "course_snapshots"), 0);

  // The accepted side of the bounds above: 4000 bytes against 4001, 480 minutes against 481, 10080
  // against 10081. A week of 10 minutes holds exactly one session of 10.
  const std::string at_the_limits[] = {
      note(4000), manual("A2", R"("reading")"),
      R"({"pace": {"session_minutes": 10, "weekly_minutes": 10}})",
      R"({"pace": {"session_minutes": 480, "weekly_minutes": 10080}})"};
  for (const auto& choices : at_the_limits)
    EXPECT_NO_THROW(test::save_draft(db, "german", choices));
}

TEST_F(Enrollment, ADraftChangesOnlyForWhoeverSawItsLastRevision) {
  const EnrollmentDraft first = test::save_draft(db, "javascript");
  auto chosen = first.configuration;
  const auto save = [&](std::optional<std::string> id, std::optional<std::uint32_t> revision) {
    return save_draft(db, {id, revision, first.course, chosen}, time::now());
  };
  // Saving what is already stored returns the draft unchanged, revision included, even with no id
  // or a wrong revision. Both begin to matter once the content differs.
  EXPECT_EQ(save({}, {}), first);
  EXPECT_EQ(save(first.id, 9), first);

  chosen.pace.session_minutes = 60;
  const std::string_view stale = "enrollment draft changed; reload it before saving";
  EXPECT_EQ(error_of([&] { save({}, 1); }), stale);
  EXPECT_EQ(error_of([&] { save(first.id, {}); }), stale);
  EXPECT_EQ(error_of([&] { save("draft-0", 1); }),
            "This enrolment is no longer on this desk. Open Classes to see what is.");
  EXPECT_EQ(error_of([&] { save(test::save_draft(db, "german").id, 1); }),
            "this draft cannot be changed for that course");

  const EnrollmentDraft second = save(first.id, 1);
  EXPECT_EQ(second.revision, 2);
  EXPECT_EQ(second.configuration, chosen);
  EXPECT_EQ(second.created_at, first.created_at);
}

TEST_F(Enrollment, ADraftOfAChangedCourseMustBeSavedAgain) {
  const OwnCourse course;
  const EnrollmentDraft draft = test::save_draft(db, course.id);
  course.publish("v2");

  // draft.course still describes v1 while the catalog holds v2; sending it back is refused
  // although id and revision are right.
  EXPECT_EQ(error_of([&] {
              save_draft(db, {draft.id, 1, draft.course, draft.configuration}, time::now());
            }),
            "curriculum changed; reload course options before saving this draft");
  EXPECT_EQ(error_of([&] { placement::recommend(db, draft.id, 1); }),
            "curriculum changed; update the setup before continuing");

  // Saving through the helper keeps the draft's id and moves it from revision 1 to 2, the one
  // recommend is given next.
  EXPECT_EQ(test::save_draft(db, course.id).id, draft.id);
  EXPECT_EQ(placement::recommend(db, draft.id, 2).course.version, "v2");
}

}  // namespace
}  // namespace reva::domain::enrollment
