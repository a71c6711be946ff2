/*
 * Exercises the progress calls through their JSON: get_dashboard, get_study_pulse and
 * get_progress_lesson. Tests write rows straight into the stores, classroom_sessions,
 * study_history, language_sessions and sessions, then compare what the calls report with totals
 * that can be worked out by hand. Rows with missing or malformed days, classes and titles check
 * which lessons are listed, which are counted and which can be opened. Dates matter throughout:
 * the starting day is Wednesday 2024-03-06, and move_to_day shifts it before the calls that depend
 * on it.
 */
#include "commands/classroom_desk.hpp"

namespace reva::test {
namespace {

using testing::ElementsAre;

class Progress : public ClassroomDesk {
 protected:
  /// A classroom lesson of an earlier build.
  void add_lesson(std::string_view date, std::string_view title, std::optional<double> score = {},
                  std::string_view status = "completed") {
    // The date goes in unchecked, so a test can store text such as "1 March", and ?1 also fills
    // started_at. The payload holds the markdown "Text", which is what opening such a lesson must
    // return.
    db.run(R"sql(
        INSERT INTO classroom_sessions
          (subject_id, session_date, title, score, status, payload_json, prompt_version, started_at)
        VALUES ('javascript', ?1, ?2, ?3, ?4, '{"markdown": "Text"}', 'v1', ?1))sql",
           date, title, score, status);
  }

  /// A study session as its summary keeps it. One imported from an earlier product keeps the day
  /// that it had there, which may be any text.
  void add_study_lesson(std::optional<std::string_view> date, std::optional<double> score = {}) {
    // The counter is raised before use and shared with add_classless_lesson, so several rows in
    // one test get distinct ids such as imported-1 and imported-2. An absent date leaves both date
    // and started_at NULL.
    db.run(R"sql(
        INSERT INTO study_history
          (session_id, date, subject_id, title, status, score, can_read, review, started_at)
        VALUES (?1, ?2, 'javascript', 'Imported', 'completed', ?3, 0, 0, ?2))sql",
           fmt::format("imported-{}", ++study_lessons), date, score);
  }

  /// A study session whose summary kept its title but lost its class, as damaged data may.
  void add_classless_lesson(std::optional<std::string_view> date,
                            std::string_view status = "completed") {
    // The score is fixed at 0.9, a pass, so a classless lesson shows up in the pass rate as well
    // as in the completed count.
    db.run(R"sql(
        INSERT INTO study_history
          (session_id, date, subject_id, title, status, score, can_read, review, started_at)
        VALUES (?1, ?2, NULL, 'Imported', ?3, 0.9, 0, 0, ?2))sql",
           fmt::format("classless-{}", ++study_lessons), date, status);
  }

  // The query is raw JSON text pasted into the arguments: {"page": 5} becomes {"query": {"page":
  // 5}}, and the default sends a null query, which means no filter and the first page.
  Json dashboard(std::string_view query = "null") {
    return call("get_dashboard", fmt::format(R"({{"query": {}}})", query));
  }
  // Reopens a history row from its source and owner_id together, because rows of different stores
  // may share a number. The row spells the key owner_id while the call takes ownerId.
  Json open(const Json& entry) {
    return desk->call("get_progress_lesson",
                      {{"source", entry["source"]}, {"ownerId", entry["owner_id"]}});
  }

  int study_lessons = 0;
};

TEST_F(Progress, WithoutHistoryTheCalendarsAreEmptyButWhole) {
  const Json view = call("get_dashboard");
  // Has compares just the keys it is given, so activity can be checked separately below.
  EXPECT_THAT(view, Has(R"({"history": [], "history_total": 0, "page": 0, "page_size": 8,
      "completed_sessions": 0, "streak": 0})"));
  ASSERT_EQ(view["activity"].size(), 28U);
  EXPECT_EQ(view["activity"].back()["date"], wednesday);

  // Monday and Sunday of one week. The calendar starts on the Monday 25 weeks before the current
  // week's Monday, so both share the first day 2023-09-11: 25 * 7 + 1 = 176 days on Monday and 26
  // * 7 = 182 on Sunday.
  for (const auto& [day, length] : {std::pair{"2024-03-04", 176U}, {"2024-03-10", 182U}}) {
    move_to_day(day);
    const Json pulse = call("get_study_pulse");
    EXPECT_THAT(pulse, Has(R"({"longest_streak": 0, "pass_rate": null})"));
    EXPECT_EQ(pulse["days"].size(), length);
    EXPECT_EQ(pulse["days"].front()["date"], "2023-09-11");
  }
}

TEST_F(Progress, TheHistoryIsFilteredAndPaged) {
  // Seven lessons here and two below make nine, one more than a page of 8, so the oldest, "100%
  // async", falls alone on the second page.
  for (int day = 1; day <= 7; ++day) add_lesson(fmt::format("2024-02-0{}", day), "Closures");
  add_lesson("2024-01-02", "Plain SQL", 0.5, "skipped");
  add_lesson("2024-01-01", "100% async");

  // Page 5 falls back to the last page and page -3 to the first. The search ignores case and outer
  // spaces, treats % as a plain character rather than a wildcard, and also looks at the class:
  // "SCRIPT" finds "Plain SQL" through JavaScript.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"page": 5})", R"(["100% async"])"},
      {R"({"search": " sql "})", R"(["Plain SQL"])"},
      {R"({"search": "%"})", R"(["100% async"])"},
      {R"({"search": "SCRIPT", "status": "skipped", "page": -3})", R"(["Plain SQL"])"},
      {R"({"subject_id": "german"})", "[]"},
  };
  for (const auto& [query, titles] : cases) {
    EXPECT_EQ(column(dashboard(query)["history"], "title"), titles) << query;
  }
  EXPECT_THAT(dashboard(R"({"page": 5})"), Has(R"({"page": 1, "history_total": 9})"));
  EXPECT_EQ(dashboard()["history"][0]["date"], "2024-02-07");
  // Status names must match exactly; a capital letter is refused rather than giving an empty list.
  EXPECT_EQ(rejection("get_dashboard", R"({"query": {"status": "Completed"}})"),
            "Unknown progress status");

  // The filter narrows the total but not the list of classes, where JavaScript keeps its 8
  // completed lessons: nine less the skipped one.
  const Json german = dashboard(R"({"subject_id": "german"})");
  EXPECT_EQ(german["completed_sessions"], 0);
  EXPECT_EQ(item_with(german["classes"], "subject_id", "javascript")["completed_sessions"], 8);
}

TEST_F(Progress, AStreakLastsUntilAWholeDayIsMissed) {
  // Holds a run of three days across the leap day, a run of two with a repeated day, a day still
  // to come and an unreadable day. Without the future lesson 7 are completed; the repeat shares
  // its day, and "1 March" counts as a day of its own, giving 6 study days.
  for (const auto* date : {"2024-02-28", "2024-02-29", "2024-03-01", "2024-03-04", "2024-03-05",
                           "2024-03-05", "2024-03-20", "1 March"}) {
    add_lesson(date, "Closures");
  }
  // An unfinished lesson today neither extends the streak nor breaks it: Monday and Tuesday still
  // give 2, as today is not over.
  add_lesson(wednesday, "Promises", {}, "in_progress");
  const char* summary = R"({"streak": 2, "completed_sessions": 7, "study_days": 6})";
  EXPECT_THAT(dashboard(), Has(summary));
  EXPECT_THAT(dashboard()["activity"][26], Has(R"({"date": "2024-03-05", "completed": 2})"));
  EXPECT_THAT(call("get_study_pulse"), Has(summary));

  // Wednesday has now passed without a completed lesson, so the current streak drops to 0 while
  // the run from 28 February to 1 March remains the longest.
  move_to_day("2024-03-07");
  EXPECT_THAT(call("get_study_pulse"), Has(R"({"streak": 0, "longest_streak": 3})"));
}

TEST_F(Progress, StudySessionsCountOnTheirDaysInWhateverFormTheDaysAre) {
  move_to_day("2024-03-10");
  // Nine consecutive days; "2024-03-1" below is read as the first of March and makes the streak
  // 10.
  for (int day = 2; day <= 10; ++day) add_study_lesson(fmt::format("2024-03-{:02}", day));
  // Stored as an earlier product wrote them: the first of March, and no date at all.
  add_study_lesson("2024-03-1");
  add_study_lesson("1 March");
  add_study_lesson("2024-03-10", 0.9);
  add_study_lesson("2024-03-09", 0.5);
  // Lessons of days to come, or of none, are listed but not counted.
  add_study_lesson("2024-03-11", 1.0);
  add_study_lesson(std::nullopt, 1.0);
  add_lesson("2024-03-05", "Closures");
  add_lesson("2024-02-20", "Closures");

  // Completed: nine lessons in the loop, two with odd dates, two scored ones and two classroom
  // lessons, 15 in all. Study days: 1 to 10 March, 20 February and "1 March", 12 in all.
  const char* summary = R"({"streak": 10, "study_days": 12, "completed_sessions": 15})";
  EXPECT_THAT(dashboard(), Has(summary));
  EXPECT_THAT(dashboard(R"({"subject_id": "javascript"})"), Has(summary));
  EXPECT_THAT(call("get_study_pulse"), Has(summary));
  // Of the scores, 0.9 passes and 0.5 does not, hence 0.5; the two perfect scores belong to
  // lessons that are not counted.
  EXPECT_THAT(call("get_study_pulse"), Has(R"({"longest_streak": 10, "pass_rate": 0.5})"));
  // The 15 counted lessons plus the future and the undated one. Days are sorted as text, newest
  // first, which puts "2024-03-1" between "2024-03-10" and "2024-03-09".
  EXPECT_EQ(dashboard()["history_total"], 17);

  // The lesson of no date is listed last, without one, and the others keep theirs.
  EXPECT_EQ(column(dashboard()["history"], "date"),
            R"(["2024-03-11","2024-03-10","2024-03-10","2024-03-1","2024-03-09","2024-03-09",)"
            R"("2024-03-08","2024-03-07"])");
  // 17 lessons fill two pages of 8 and leave one for page 2, counted from 0.
  const Json last = dashboard(R"({"page": 2})")["history"];
  ASSERT_EQ(last.size(), 1U);
  EXPECT_THAT(last[0], Has(R"({"date": null, "title": "Imported", "score": 1.0})"));
}

TEST_F(Progress, ALessonThatLostItsClassIsListedWithoutOne) {
  add_classless_lesson("2024-03-05", "in_progress");
  add_lesson("2024-03-04", "Closures");

  EXPECT_EQ(column(dashboard()["history"], "subject_id"), R"([null,"javascript"])");
  // A missing class must not drop the row from a search that its title satisfies.
  EXPECT_EQ(column(dashboard(R"({"search": "port"})")["history"], "title"), R"(["Imported"])");
  EXPECT_EQ(column(dashboard(R"({"subject_id": "javascript"})")["history"], "title"),
            R"(["Closures"])");
}

TEST_F(Progress, ALessonThatLostItsTitleIsListedWithoutOne) {
  db.run(R"sql(
      INSERT INTO study_history
        (session_id, date, subject_id, title, status, score, can_read, review, started_at)
      VALUES ('untitled', '2024-03-05', 'javascript', NULL, 'completed', NULL, 1, 0, NULL))sql");
  add_lesson("2024-03-04", "Closures");

  EXPECT_EQ(column(dashboard()["history"], "title"), R"([null,"Closures"])");
  // The title is NULL, so the match comes from the class name alone.
  EXPECT_EQ(column(dashboard(R"({"search": "script"})")["history"], "title"),
            R"([null,"Closures"])");
  EXPECT_EQ(dashboard()["completed_sessions"], 2);
}

TEST_F(Progress, ACompletedLessonThatLostItsClassCountsForNoClass) {
  // On Tuesday, on no day, and on a day to come.
  add_classless_lesson("2024-03-05");
  add_classless_lesson(std::nullopt);
  add_classless_lesson("2024-03-09");
  add_lesson("2024-03-05", "Closures", 0.5);

  const Json view = dashboard();
  // All four are listed, but the undated and the future lesson stay out of the totals, leaving two
  // completed on one day.
  EXPECT_THAT(view, Has(R"({"completed_sessions": 2, "study_days": 1, "history_total": 4})"));
  EXPECT_THAT(view["activity"][26], Has(R"({"date": "2024-03-05", "completed": 2})"));
  EXPECT_EQ(item_with(view["classes"], "subject_id", "javascript")["completed_sessions"], 1);
  EXPECT_EQ(dashboard(R"({"subject_id": "javascript"})")["completed_sessions"], 1);

  const Json pulse = call("get_study_pulse");
  // Unlike the class totals, the pass rate includes the classless 0.9: one pass out of two scores.
  // The day likewise gets minutes for both lessons, 30 each, yet names one class.
  EXPECT_THAT(pulse, Has(R"({"completed_sessions": 2, "pass_rate": 0.5})"));
  EXPECT_THAT(item_with(pulse["days"], "date", "2024-03-05"),
              Has(R"({"completed": 2, "minutes": 60, "classes": ["JS"]})"));
}

TEST_F(Progress, TheWeekIsMeasuredAgainstTargetsOrElseStudyTimes) {
  attend("javascript", 7, R"({"weekdays": [1, 3], "durations": {"1": 45, "3": 45}})");
  attend("german", 12);
  book("italian", 20);
  // Language programs get a weekly target of 150 minutes; the others get 0, which makes the pulse
  // fall back on their study times.
  db.run("UPDATE classroom_programs SET target_weekly_minutes = IIF(kind = 'language', 150, 0)");
  add_lesson("2024-03-03", "Last Sunday", 0.5);
  add_lesson("2024-03-04", "Monday", 0.8);
  add_lesson("2024-03-04", "Monday again", 0.9);
  db.run("INSERT INTO sessions (date, status) VALUES ('2024-03-04', 'completed')");

  const Json pulse = call("get_study_pulse");
  // The week starts on Monday, so Sunday's lesson is left out. Two JavaScript lessons of 45
  // minutes and one plain session of 30 make 120. The target is 2 * 45 for JavaScript plus 150 for
  // German; the booked Italian class adds nothing.
  EXPECT_THAT(pulse, Has(R"({"week_minutes": 120, "week_sessions": 3,
      "week_target_minutes": 240})"));
  EXPECT_THAT(item_with(pulse["days"], "date", "2024-03-04"),
              Has(R"({"completed": 3, "minutes": 120, "classes": ["JS", "LE"]})"));
  // The rate is not limited to the week: Sunday's 0.5 is the one failure among three scores.
  EXPECT_EQ(pulse["pass_rate"], 2.0 / 3);

  // With several targets at the largest integer, the sum must stop at that limit instead of
  // overflowing.
  db.run("UPDATE classroom_programs SET target_weekly_minutes = ?1", INT64_MAX);
  EXPECT_EQ(call("get_study_pulse")["week_target_minutes"], INT64_MAX);
}

TEST_F(Progress, LessonsOfEveryStoreAreListedAndOpened) {
  attend("german", 7);
  const Json started = call("start_classroom_session", R"({"subjectId": "german"})")["lesson"];
  add_lesson("2024-03-03", "Closures");
  // The pending session and the one of 27 February, which the crosswalk ties to a study session,
  // must not be listed. The session without a concept is listed but has nothing to read. Of the
  // two courses for one day and concept, the later is opened.
  db.run_script(R"sql(
      INSERT INTO language_sessions
        (language, session_date, level, unit_slug, status, lesson_json, started_at)
      VALUES ('italian', '2024-03-02', 'A1', 'al-bar', 'skipped', 'damaged', '');
      INSERT INTO sessions (date, status, concept_id) VALUES ('2024-03-01', 'completed', 1),
        ('2024-02-29', 'completed', NULL), ('2024-02-28', 'pending', 1), ('2024-02-27', 'completed', 1);
      INSERT INTO courses (session_date, concept_id, markdown, source, generated_at)
      VALUES ('2024-03-01', 1, 'First try', 'claude', ''), ('2024-03-01', 1, 'Kept', 'claude', '');
      INSERT INTO legacy_crosswalk VALUES ('primary_import', '2024-02-27', 'study_session', 'x', ''))sql");

  const Json history = dashboard()["history"];
  ASSERT_THAT(
      history,
      ElementsAre(Has(R"({"source": "study", "subject_id": "german", "status": "in_progress",
                          "can_read": true, "review": false, "score": null})"),
                  Has(R"({"source": "classroom", "can_read": true})"),
                  Has(R"({"source": "language", "title": "al-bar"})"),
                  Has(R"({"source": "primary", "can_read": true})"),
                  Has(R"({"title": "Saved study session", "subject_id": "legacy",
                          "can_read": false})")));

  EXPECT_EQ(open(history[0])["markdown"], started["markdown"]);
  EXPECT_EQ(open(history[0])["study_session_id"], started["session_id"]);
  EXPECT_THAT(open(history[1]),
              Has(R"({"title": "Closures", "markdown": "Text", "classroom_session_id": 1})"));
  // The damaged lesson is still listed, titled by its unit slug, and fails just when opened.
  EXPECT_EQ(error_of([&] { open(history[2]); }), "Saved lesson could not be read");
  EXPECT_THAT(open(history[3]), Has(R"({"markdown": "Kept", "course_id": 2})"));
  EXPECT_EQ(open(history[4]), nullptr);

  // A study session whose record lost its day opens without one.
  db.run_script("DROP TRIGGER study_context_until_written");
  db.run(
      "UPDATE study_sessions SET context_json = "
      "json_remove(context_json, '$.selection.service_date')");
  const Json dateless = open(history[0]);
  EXPECT_EQ(dateless["date"], nullptr);
  EXPECT_EQ(dateless["markdown"], started["markdown"]);
  desk->call("skip_class_lesson", {{"sessionId", started["session_id"]}});
  const Json reopened = desk->call("open_past_lesson", {{"sessionId", started["session_id"]}});
  EXPECT_EQ(reopened["lesson"]["markdown"], started["markdown"]);

  // One whose lesson lost its title is listed and opened by its selection's title, and one that
  // lost that too without a title.
  db.run_script(
      "DROP TRIGGER immutable_lesson_version; DROP TRIGGER immutable_terminal_study_session");
  db.run("UPDATE lesson_versions SET content_json = json_remove(content_json, '$.title')");
  // Listing reads the stored study_history rows, so they are refreshed from study_history_rows
  // after each direct edit. The pair holds the listed title and the opened one, which must agree.
  const auto titles = [&] {
    db.run("REPLACE INTO study_history SELECT * FROM study_history_rows");
    return std::pair{item_with(dashboard()["history"], "source", "study")["title"],
                     open(history[0])["title"]};
  };
  const Json selected = db.one<std::string>(
      "SELECT json_extract(context_json, '$.selection.title') FROM study_sessions");
  EXPECT_EQ(titles(), std::pair(selected, selected));
  db.run(
      "UPDATE study_sessions SET context_json = "
      "json_remove(context_json, '$.selection.title')");
  EXPECT_EQ(titles(), std::pair(Json(nullptr), Json(nullptr)));
  const Json untitled = desk->call("open_past_lesson", {{"sessionId", started["session_id"]}});
  EXPECT_EQ(untitled["lesson"]["markdown"], started["markdown"]);

  // Source names are case-sensitive, and an owner id must be a number to its last character: "1x"
  // is not read as 1.
  EXPECT_EQ(rejection("get_progress_lesson", R"({"source": "Study", "ownerId": "1"})"),
            "Unknown lesson source");
  EXPECT_EQ(rejection("get_progress_lesson", R"({"source": "classroom", "ownerId": "1x"})"),
            "Invalid lesson identity");
}

}  // namespace
}  // namespace reva::test
