// A page may still show a lesson, an appointment or a class after a restore replaced the profile
// with one made before them. Every call on one that is gone says so in the learner's words.

#include "commands/classroom_desk.hpp"
#include "support/desk.hpp"
#include "support/own_class.hpp"
#include "support/tutor.hpp"

namespace reva::test {
namespace {

// The tests compare these sentences whole, so a change to the desk's wording has to be made here
// as well. The appointment's sentence sends the learner to Today, the others to Classes.
constexpr std::string_view lesson_gone =
    "This lesson is no longer on this desk. Open Classes to see what is.";
constexpr std::string_view appointment_gone =
    "This appointment is no longer on this desk. Open Today to see what is.";
constexpr std::string_view class_gone =
    "This class is no longer on this desk. Open Classes to see what is.";
constexpr std::string_view check_gone =
    "This check is no longer on this desk. Open Classes to see what is.";
constexpr std::string_view enrolment_gone =
    "This enrolment is no longer on this desk. Open Classes to see what is.";

// Holds an archive together with the ids of records made after it, so that importing the archive
// leaves each of those ids pointing at nothing. SetUp stops short of the import: a test can look
// at the desk before it, and runs the import itself when it needs the records gone.
class GoneRecords : public ClassroomDesk {
 protected:
  /// The JavaScript class is set up the day before its Wednesday lesson, and the profile saved
  /// then. An own class is published afterwards, and the lesson is started and paused on the day,
  /// as the restore asks.
  void SetUp() override {
    ClassroomDesk::SetUp();
    move_to_day("2024-03-05");
    db::set_config(db, "onboarded", "1");
    book("javascript", 9);
    enrol(*desk, "javascript");
    desk->call("configure_classroom_program", settings("javascript", true));
    // Kept in the shape that both inspect_archive and import_profile take, so tests hand it over
    // as it is. What is made below this line is not in the archive.
    archive = {{"document", files::read(call("export_profile")["path"].get<std::string>())}};
    own_class = ready_class(db).id;
    desk->call("publish_custom_course", {{"id", own_class}});

    move_to_day(wednesday);
    const Json started = call("start_classroom_session", R"({"subjectId": "javascript"})");
    session = started["lesson"]["session_id"];
    title = started["lesson"]["title"];
    round = started["lesson"]["check"]["round_id"];
    appointment = app_state()["appointments"][0]["id"];
    // A null id would make the later calls fail for a reason other than a record that is gone. A
    // fatal failure here keeps the test body from running.
    ASSERT_TRUE(session.is_string() && round.is_string() && appointment.is_string()) << started;
    desk->call("pause_class_lesson", {{"sessionId", session}});
  }

  // A member is constructed before SetUp runs and lives as long as the fixture, so the tutor is in
  // place when the lesson is started.
  const Tutor tutor;
  Json archive;
  std::string own_class;
  // Left as Json so that the values go back into call arguments and comparisons just as the desk
  // gave them.
  Json session, title, round, appointment;
};

// The import sheet names the paused lessons that the restore replaces, before it is confirmed.
TEST_F(GoneRecords, ThePreviewNamesThePausedLessonsThatTheRestoreReplaces) {
  // The outermost braces make a list, here with a single object in it, since only one lesson was
  // paused.
  const Json paused = {{{"class_label", "JavaScript & Browser"}, {"title", title}}};
  ASSERT_TRUE(title.is_string() && !title.get<std::string>().empty());
  EXPECT_EQ(desk->call("inspect_archive", archive)["paused_lessons"], paused);

  desk->call("import_profile", archive);
  // The archive was made before the lesson began, so after the import there is no paused lesson
  // left to replace. The answer is then an empty list, not null.
  EXPECT_EQ(desk->call("inspect_archive", archive)["paused_lessons"], Json::array());
}

// The lesson is on the desk, and a page names a round of its check that is not.
TEST_F(GoneRecords, ACheckRoundThatIsNotOnTheDeskIsGoneInWords) {
  // SetUp left the lesson paused. It is opened again so that the session in these calls is a real
  // one and only the round is unknown.
  desk->call("resume_classroom_session", {{"subjectId", "javascript"}});
  Json check = {{"sessionId", session}, {"roundId", "round-gone"}, {"expectedRevision", 0}};
  const std::pair<std::string, Json> calls[] = {
      {"save_class_check_answer", {{"questionId", 1}, {"choice", 0}}},
      {"submit_class_check", {{"reflection", "It held."}}},
      {"submit_class_language_check", {{"input", Json::object()}}},
  };
  for (const auto& [command, more] : calls) {
    // A fresh copy for each command, so that the fields of one call do not carry over into the
    // next.
    Json args = check;
    args.update(more);
    EXPECT_EQ(desk->rejection(command, args), check_gone) << command;
  }
}

TEST_F(GoneRecords, EveryCallOnARecordThatIsGoneSaysSoInWords) {
  desk->call("import_profile", archive);
  // The archive holds the class's weekly booking, so the restored desk has an appointment for
  // today too. Were its id the old one, the appointment cases below would name a record that
  // exists.
  ASSERT_NE(app_state()["appointments"][0]["id"], appointment) << "today's is a new one";
  const Json check = {{"sessionId", session}, {"roundId", round}, {"expectedRevision", 0}};
  // Takes its arguments by value, so check and earlier stay unchanged for the other rows that
  // build on them.
  const auto with = [](Json args, const Json& more) {
    args.update(more);
    return args;
  };
  // Lessons of this kind go by a number instead of a text id, and the desk has none numbered 7.
  const Json earlier = {{"session_id", 7}, {"answers", {1, 1, 1}}};

  // Each row pairs a call with the record its refusal must name. start_classroom_session stands
  // here twice: with javascript, a class that is still there, the old appointment is what is gone;
  // with the own class, it is the class. An id that never existed gets the same words as one the
  // restore removed.
  const struct {
    std::string command;
    Json args;
    std::string_view refusal;
  } calls[] = {
      {"pause_class_lesson", {{"sessionId", session}}, lesson_gone},
      {"skip_class_lesson", {{"sessionId", session}}, lesson_gone},
      {"save_exercise_draft", {{"studySessionId", session}, {"draft", "let x"}}, lesson_gone},
      {"save_exercise_draft", {{"classroomSessionId", 7}, {"draft", "let x"}}, lesson_gone},
      {"save_exercise_completion",
       {{"studySessionId", session}, {"completed", false}, {"reflection", ""}},
       lesson_gone},
      {"save_class_lesson_work",
       {{"input", {{"session_id", session}, {"work", {{"note", "kept"}}}}}},
       lesson_gone},
      {"save_class_check_answer", with(check, {{"questionId", 1}, {"choice", 0}}), lesson_gone},
      {"submit_class_check", with(check, {{"reflection", "It held."}}), lesson_gone},
      {"submit_class_language_check", with(check, {{"input", Json::object()}}), lesson_gone},
      {"send_chat_message", {{"studySessionId", session}, {"message", "Why?"}}, lesson_gone},
      {"submit_language_session",
       {{"input", with(earlier, {{"writing_response", "Ich lerne."},
                                 {"speaking_completed", true},
                                 {"listened", true},
                                 {"confidence", 3}})}},
       lesson_gone},
      {"submit_classroom_engineering_session", {{"input", earlier}}, lesson_gone},
      {"get_lesson_document", {{"source", "study"}, {"ownerId", session}}, lesson_gone},
      {"get_video_brief",
       {{"sessionId", session}, {"choices", {{"tier", "template"}}}},
       lesson_gone},
      {"end_block", {{"occurrenceId", appointment}}, appointment_gone},
      {"skip_appointment", {{"occurrenceId", appointment}}, appointment_gone},
      {"reschedule_appointment",
       {{"occurrenceId", appointment}, {"localTime", "18:00"}},
       appointment_gone},
      {"start_classroom_session",
       {{"subjectId", "javascript"}, {"occurrenceId", appointment}},
       appointment_gone},
      {"configure_classroom_program", settings(own_class, true), class_gone},
      {"configure_classroom_program", settings("never-a-class", true), class_gone},
      {"write_practice_questions", {{"courseId", own_class}, {"stage", "beginner"}}, class_gone},
      {"write_practice_questions",
       {{"courseId", "never-a-class"}, {"stage", "beginner"}},
       class_gone},
      {"get_custom_course", {{"id", own_class}}, class_gone},
      {"start_classroom_session", {{"subjectId", own_class}}, class_gone},
      {"get_enrollment_options", {{"courseId", own_class}}, class_gone},
      {"get_practice_bank", {{"courseId", own_class}}, class_gone},
      {"void_practice_question",
       {{"courseId", own_class}, {"questionId", "q-1"}, {"reason", ""}},
       class_gone},
      {"set_class_focus_policy", {{"subjectId", own_class}, {"policy", "focused"}}, class_gone},
  };
  for (const auto& [command, args, refusal] : calls) {
    // The arguments are printed too, because several commands have more than one row and the name
    // alone would not tell which failed.
    EXPECT_EQ(desk->rejection(command, args), refusal) << command << " " << json::write(args);
  }

  // The narration answers at once and tells how it went in its event.
  desk->take_events("audio:state");
  EXPECT_EQ(desk->call("write_lesson_audio", {{"sessionId", session}}), nullptr);
  // The call itself returned null, so the refusal can only be read here. Earlier events were taken
  // off first, so that this one belongs to the call above.
  EXPECT_EQ(desk->next_event("audio:state")["error"], lesson_gone);
}

// An enrolment begun after the archive was made, its placement check half answered, is gone with
// the restore; a class that stays keeps its own refusals.
TEST_F(GoneRecords, AnEnrolmentThatTheRestoreReplacedIsGoneInWords) {
  // Saved after SetUp made the archive, so the import below removes the draft and the check
  // started on it. The replies kept here still hold the old ids and revision.
  const Json draft = save_draft(*desk, "german", R"({"entry": {"route": "diagnostic"}})");
  const Json check = desk->call(
      "start_placement_check",
      {{"draftId", draft["id"]}, {"expectedRevision", draft["revision"]}, {"restart", false}});
  desk->call("import_profile", archive);

  const Json owner = {{"draftId", draft["id"]}};
  const Json round = {
      {"draftId", draft["id"]}, {"roundId", check["round_id"]}, {"expectedRevision", 0}};
  // A skipped question is a complete response with an empty answer, so the call lacks nothing but
  // its draft.
  const Json answer = {{"questionId", check["questions"][0]["id"]},
                       {"response", {{"answer", ""}, {"status", "skipped"}}}};
  const auto with = [](Json args, const Json& more) {
    args.update(more);
    return args;
  };
  // Fields inside "input" are written with underscores, as in expected_revision, while arguments
  // beside the command use expectedRevision. Both spellings are needed in the table below.
  const Json saved = {{"id", draft["id"]},
                      {"expected_revision", draft["revision"]},
                      {"course", draft["course"]},
                      {"configuration", draft["configuration"]}};
  const Json accepted = {{"draft_id", draft["id"]},
                         {"expected_revision", draft["revision"]},
                         {"recommendation_id", "plan-1"}};
  // No refusal column is needed here: whether a call names the draft alone or a round as well, the
  // answer is about the enrolment.
  const struct {
    std::string command;
    Json args;
  } calls[] = {
      {"save_enrollment_draft", {{"input", saved}}},
      {"get_placement_check", owner},
      {"start_placement_check",
       with(owner, {{"expectedRevision", draft["revision"]}, {"restart", true}})},
      {"get_path_recommendation", with(owner, {{"expectedRevision", draft["revision"]}})},
      {"accept_class_path", {{"input", accepted}}},
      {"save_placement_response", with(round, answer)},
      {"submit_placement_round", round},
      {"continue_placement_check", with(owner, {{"roundId", check["round_id"]}})},
      {"finish_placement_check", with(owner, {{"roundId", check["round_id"]}})},
  };
  for (const auto& [command, args] : calls) {
    EXPECT_EQ(desk->rejection(command, args), enrolment_gone) << command;
  }

  // What stays on the desk is refused for what it lacks, not as gone.
  const Json fresh = save_draft(*desk, "german");
  // The new draft exists but has had no check started. The refusal speaks of that, even though the
  // round id passed with it belongs to the enrolment that is gone.
  EXPECT_EQ(desk->rejection("finish_placement_check",
                            {{"draftId", fresh["id"]}, {"roundId", check["round_id"]}}),
            "start a diagnostic first");
  // The same command answers class_gone for the own class in the test above. This class is still
  // on the desk, so it is told what it has none of.
  EXPECT_EQ(desk->rejection("void_practice_question",
                            {{"courseId", "linux-bash"}, {"questionId", "q-1"}, {"reason", ""}}),
            "this class has no practice questions");
  // Only the opening words are compared, so the rest of the sentence can change without failing
  // this test.
  EXPECT_THAT(desk->rejection("set_class_focus_policy",
                              {{"subjectId", "linux-bash"}, {"policy", "focused"}}),
              testing::StartsWith("Choose this class's starting point first"));
}

}  // namespace
}  // namespace reva::test
