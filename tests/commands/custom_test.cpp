/*
 * Takes classes that users write themselves through their whole life: created, edited, reviewed,
 * published, exported, imported and deleted, then enrolled in and taught. OwnClasses works without
 * a tutor and sets some states directly through the store functions. TutoredClass adds a tutor and
 * helpers that chain the commands in the order they need: draft, practice bank, review, source
 * checks, read mark, publishing, then placement. Several tests also count the classroom:state
 * notices, and since taking events empties the queue, each count covers what happened since the
 * last one.
 */
#include <algorithm>

#include <gmock/gmock.h>

#include "base/files.hpp"
#include "custom/class_file.hpp"
#include "custom/sources.hpp"
#include "custom/store.hpp"
#include "portability/profile.hpp"
#include "storage/setup.hpp"
#include "support/database.hpp"
#include "support/desk.hpp"
#include "support/enrolment.hpp"
#include "support/own_class.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"

namespace reva::commands {
namespace {

using namespace testing;
using namespace domain::custom;

class OwnClasses : public test::WithDatabase {
 protected:
  Json brief() { return json::to_value(test::rust_brief()); }
  std::string class_file_text() {
    // The draft carries the id of another desk's class, so the import test also shows that the
    // importing desk gives out an id of its own.
    const ClassFile file{.format = "vellacord-class/1",
                         .exported_at = "2026-01-01T00:00:00+00:00",
                         .brief = test::rust_brief(),
                         .draft = test::valid_draft("custom-elsewhere")};
    return json::pretty(file);
  }

  test::Desk desk;
};

TEST_F(OwnClasses, EditingSendsNoNoticeAndDeletingDoes) {
  const Json created =
      desk.call("create_custom_course", {{"brief", brief()}, {"origin", "manual"}});
  const auto id = created.at("id").get<std::string>();
  EXPECT_EQ(id, "custom-rust");
  // A new class starts with a single topic; the saved draft further down brings it to six.
  EXPECT_EQ(created.at("draft").at("topics").size(), 1);

  auto draft = json::to_value(test::valid_draft());
  const Json saved = desk.call("save_custom_course_draft", {{"id", id}, {"draft", draft}});
  EXPECT_THAT(saved.at("issues"), IsEmpty());
  desk.call("save_custom_course_brief", {{"id", id}, {"brief", brief()}});
  const Json listed = desk.call("list_custom_courses");
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed[0].at("topics"), 6);
  EXPECT_TRUE(listed[0].at("working").is_null());
  // Covers everything so far: creating, both saves and the listing sent no notice.
  EXPECT_THAT(desk.take_events("classroom:state"), IsEmpty());

  EXPECT_TRUE(desk.call("delete_custom_course_draft", {{"id", id}}).is_null());
  EXPECT_THAT(desk.take_events("classroom:state"), SizeIs(1));
  EXPECT_EQ(desk.rejection("get_custom_course", {{"id", id}}),
            "This class is no longer on this desk. Open Classes to see what is.");
}

TEST_F(OwnClasses, SettlingAndPublishingSayWhatChanged) {
  const auto id = test::ready_class(db).id;
  const Json published = desk.call("publish_custom_course", {{"id", id}});
  EXPECT_EQ(published.at("status"), "published");
  EXPECT_THAT(desk.take_events("classroom:state"), SizeIs(1));
  // The class has no findings, so even index 0 is out of range.
  EXPECT_EQ(desk.rejection("resolve_custom_course_finding",
                           {{"id", id}, {"index", 0}, {"status", "fixed"}, {"note", ""}}),
            "that finding is not in the review");
  // The notice of publishing was taken above, so an empty queue shows that the rejected call sent
  // none.
  EXPECT_THAT(desk.take_events("classroom:state"), IsEmpty());

  // The log's lines reach the interface from a thread of their own; a call reads what came before.
  const auto published_line = [&] {
    desk.call("list_custom_courses");
    // Taking the events empties the queue, so each attempt sees only the lines that arrived since
    // the one before.
    return std::ranges::any_of(desk.take_events("gen:log"), [](const Json& line) {
      return json::write(line).contains("class builder: published Rust v1");
    });
  };
  EXPECT_TRUE(test::eventually(published_line));

  // A published class is taught after a restart like a built-in one.
  desk.restart();
  const Json catalog = desk.call("get_catalog");
  EXPECT_THAT(json::write(catalog), HasSubstr("\"custom-rust\""));
}

TEST_F(OwnClasses, ExportsNeverReplaceAFile) {
  const auto id = create(db, test::rust_brief(), "manual").id;
  auto draft = test::valid_draft(id);
  // The colon cannot stay in the file name and the space at the end is there to be trimmed.
  draft.label = "Rust: Ownership & Borrowing ";
  save_draft(db, id, draft);

  const Json first = desk.call("export_custom_course", {{"id", id}});
  const auto folder = test::Desk::data_folder() / "exports" / "classes";
  EXPECT_EQ(first.at("file_name"), "Rust- Ownership & Borrowing.vellacord-class.json");
  EXPECT_EQ(first.at("path"),
            (folder / "Rust- Ownership & Borrowing.vellacord-class.json").string());
  const Json second = desk.call("export_custom_course", {{"id", id}});
  // The first export holds the plain name, so the second gets "-2" before the extension.
  EXPECT_EQ(second.at("file_name"), "Rust- Ownership & Borrowing-2.vellacord-class.json");

  const auto text = files::read(first.at("path").get<std::string>());
  EXPECT_THAT(text, StartsWith("{\n  \"format\": \"vellacord-class/1\",\n"));
  // The cleaning is for the file name alone: inside the file the label keeps its colon and loses
  // just the outer space.
  EXPECT_EQ(json::read<ClassFile>(text).draft.label, "Rust: Ownership & Borrowing");
  EXPECT_THAT(files::names_in(folder), SizeIs(2));

  // A blank label leaves nothing to name the file by, so the id takes its place.
  draft.label = "   ";
  save_draft(db, id, draft);
  EXPECT_EQ(desk.call("export_custom_course", {{"id", id}}).at("file_name"),
            "custom-rust.vellacord-class.json");
  // A name that begins with "-" would read as options to a command the file is handed to.
  for (const auto& [label, name] : {std::pair{"-rf --help", "rf --help.vellacord-class.json"},
                                    {"--", "custom-rust-2.vellacord-class.json"}}) {
    // "-rf --help" loses its leading dash. "--" loses everything and falls back on the id, whose
    // plain name the blank label's export already holds, hence "custom-rust-2".
    draft.label = label;
    save_draft(db, id, draft);
    EXPECT_EQ(desk.call("export_custom_course", {{"id", id}}).at("file_name"), name) << label;
  }

  // Stored text names no path: an id is slugged, a long label cut.
  db.run("UPDATE custom_courses SET id = '../../../../tmp/x' WHERE id = ?1", id);
  // The label is still "--", so the id has to supply the name, and its dots and slashes shrink to
  // "tmp-x".
  EXPECT_EQ(desk.call("export_custom_course", {{"id", "../../../../tmp/x"}}).at("file_name"),
            "tmp-x.vellacord-class.json");
  draft.label = std::string(300, 'R');
  // Written past save_draft, straight into the table. No WHERE is needed, as this test has a
  // single class.
  db.run("UPDATE custom_courses SET draft_json = ?1", json::write(draft));
  // Of the 300 letters 120 are kept, and the extension is added after the cut.
  EXPECT_EQ(desk.call("export_custom_course", {{"id", "../../../../tmp/x"}}).at("file_name"),
            std::string(120, 'R') + ".vellacord-class.json");
  // A name in the learner's letters stays in them.
  draft.label = "Grüße Ελληνικά 中文";
  db.run("UPDATE custom_courses SET draft_json = ?1", json::write(draft));
  EXPECT_EQ(desk.call("export_custom_course", {{"id", "../../../../tmp/x"}}).at("file_name"),
            "Grüße Ελληνικά 中文.vellacord-class.json");
  // Two Rust names, two from custom-rust, and one each for rf, tmp-x, the long label and the Greek
  // and Chinese one make 8, so no export overwrote another.
  EXPECT_THAT(files::names_in(folder), SizeIs(8));
}

TEST_F(OwnClasses, ImportsAClassFileUpToItsSizeLimit) {
  std::string text = class_file_text();
  // JSON allows white space after the value, so the padding brings the file to exactly 4,000,000
  // bytes without changing what it says.
  text.resize(4'000'000, ' ');
  const Json imported = desk.call("import_custom_course", {{"text", text}});
  EXPECT_EQ(imported.at("id"), "custom-rust");
  EXPECT_EQ(imported.at("origin"), "import");
  EXPECT_THAT(desk.take_events("classroom:state"), SizeIs(1));

  // One byte more, 4,000,001 in all, crosses the limit.
  text.push_back(' ');
  EXPECT_EQ(desk.rejection("import_custom_course", {{"text", text}}),
            "that file is too large to be a class");
  EXPECT_THAT(desk.rejection("import_custom_course", {{"text", "not json"}}),
              StartsWith("not a class file: "));
  // The brief is there but the draft is missing, and the rejection has to name the missing member.
  EXPECT_THAT(desk.rejection("import_custom_course",
                             {{"text", R"({"format":"vellacord-class/1","exported_at":"",)"
                                       R"("brief":{"title":"a","outcome":"b"}})"}}),
              AllOf(StartsWith("not a class file: "), HasSubstr("draft")));
  // None of the rejected files left a class behind.
  EXPECT_EQ(test::count(db, "custom_courses"), 1);

  // The same four values may come as an array, read as strictly.
  const Json file = json::parse(class_file_text());
  // The order is fixed, since an array has no keys to tell the values apart: format, export time,
  // brief, draft.
  const Json values = {file["format"], file["exported_at"], file["brief"], file["draft"]};
  // The first import already took custom-rust, so this one is numbered.
  EXPECT_EQ(desk.call("import_custom_course", {{"text", json::write(values)}}).at("id"),
            "custom-rust-2");
  // Two values in place of four are refused.
  EXPECT_THAT(desk.rejection("import_custom_course",
                             {{"text", json::write(Json{file["format"], file["brief"]})}}),
              StartsWith("not a class file: "));
  // All four places are filled here, but the brief gives its title twice and the draft is empty.
  EXPECT_THAT(desk.rejection("import_custom_course",
                             {{"text", R"(["vellacord-class/1","",{"title":"a","title":"b",)"
                                       R"("outcome":"c"},{}])"}}),
              StartsWith("not a class file: "));
}

TEST_F(OwnClasses, PracticeBanksSayWhetherTheTutorWritesForThem) {
  const Json bank = desk.call("get_practice_bank", {{"courseId", "linux-bash"}});
  EXPECT_EQ(bank.at("course_id"), "linux-bash");
  EXPECT_EQ(bank.at("working"), false);
  EXPECT_EQ(desk.call("clear_practice_bank", {{"courseId", "linux-bash"}}).at("working"), false);
  // Reading and clearing the bank together sent one notice.
  EXPECT_THAT(desk.take_events("classroom:state"), SizeIs(1));
}

// The helpers are static and take the desk, and where needed the database, as arguments, so that a
// test can run them against a second desk as well.
class TutoredClass : public test::WithDatabase {
 protected:
  TutoredClass() { db::mark_set_up(db); }

  /// Settles every check on the class as the tutor left it and publishes it.
  static Json publish(test::Desk& desk, Connection& db, const std::string& id) {
    desk.call("write_custom_course_bank", {{"id", id}});
    const Json reviewed = desk.call("review_custom_course", {{"id", id}});
    // The indexes come from the review as it stood before any finding was settled, so this relies
    // on a settled finding keeping its place in the list.
    for (std::size_t index = 0; index < reviewed.at("review").size(); ++index) {
      desk.call("resolve_custom_course_finding",
                {{"id", id}, {"index", index}, {"status", "dismissed"}, {"note", ""}});
    }
    std::vector<SourceCheck> checks;
    // Each cited source is recorded as reachable directly in the store, so this step fetches
    // nothing from the network.
    for (const auto& url : cited_sources(get(db, id).draft)) {
      checks.push_back({.topic = "", .url = url, .state = std::string{reachable}});
    }
    save_sources(db, id, checks);
    desk.call("mark_custom_course_read", {{"id", id}, {"read", true}});
    return desk.call("publish_custom_course", {{"id", id}});
  }

  /// Starts the placement check of a diagnostic enrolment.
  static Json start_placement(test::Desk& desk, const Json& draft) {
    return desk.call(
        "start_placement_check",
        {{"draftId", draft["id"]}, {"expectedRevision", draft["revision"]}, {"restart", false}});
  }

  /// Answers every question of the check's round with the right choice, and ends the check.
  static void finish_placement(test::Desk& desk, const Json& draft, const Json& round) {
    // Shared by the saves and the final submission. Its expectedRevision has to follow the round,
    // which moves on with each saved answer.
    Json args = {{"draftId", draft["id"]},
                 {"roundId", round["round_id"]},
                 {"expectedRevision", round["revision"]}};
    for (const Json& question : round["questions"]) {
      // A copy, so that the question and its response do not end up in the arguments of the
      // submission.
      Json saving = args;
      saving["questionId"] = question["id"];
      saving["response"] = {{"answer", "1"}, {"status", "answered"}};
      // The reply to a save is the round's new revision, which the next save or the submission
      // must present.
      args["expectedRevision"] = desk.call("save_placement_response", saving);
    }
    const Json graded = desk.call("submit_placement_round", args);
    desk.call("finish_placement_check",
              {{"draftId", draft["id"]}, {"roundId", graded["round_id"]}});
  }

  // Declared before the desk, so it is constructed first and outlives it.
  test::Tutor tutor;
  test::Desk desk;
};

TEST_F(TutoredClass, APublishedClassPlacesAndTeachesTheLearnerAfterARestart) {
  const auto id = create(db, test::rust_brief(), "tutor").id;
  desk.call("draft_custom_course", {{"id", id}});
  publish(desk, db, id);

  // The class was published while this desk was running; the restart comes before anything is
  // enrolled in it.
  desk.restart();
  const Json draft = test::save_draft(desk, id, R"({"entry": {"route": "diagnostic"}})");
  const Json check = start_placement(desk, draft);
  ASSERT_FALSE(check.at("questions").empty());
  // The class id and a dash stand before the names of its topics, which shows that the questions
  // come from this class.
  EXPECT_THAT(json::write(check.at("questions")), HasSubstr(id + "-"));

  // Placed by the check, the learner is taught the class's own topics like a built-in class's.
  finish_placement(desk, draft, check);
  const Json path = test::accept_draft(desk, draft);
  EXPECT_EQ(path.at("recommendation").at("route"), "diagnostic");
  test::book_daily(desk, id);
  const Json lesson = test::start_lesson(desk, id);
  EXPECT_EQ(lesson.at("lifecycle"), "active");
  const auto topics = get(db, id).draft.topics;
  // A lesson names its topic by the full slug, so the projection puts the class id in front of
  // each draft slug: "ownership" in custom-rust would be looked up as "custom-rust-ownership".
  const auto taught =
      std::ranges::find(topics, lesson.at("concept_slug").get<std::string>(),
                        [&](const DraftTopic& topic) { return id + "-" + topic.slug; });
  // Stops the test here if no topic matches, because taught is dereferenced below.
  ASSERT_NE(taught, topics.end()) << lesson.at("concept_slug");
  ASSERT_THAT(tutor.prompts("lesson"), SizeIs(1));
  EXPECT_THAT(tutor.prompts("lesson")[0], HasSubstr(taught->title));
  const Json result = test::finish_lesson(desk, lesson, 4);
  // The 4 passed to finish_lesson comes back as 4 / 5 = 0.8.
  EXPECT_EQ(result.at("score"), 0.8);
  EXPECT_EQ(desk.call("get_curriculum_map", {{"focus", id}}).at("completed_sessions"), 1);

  // All of it, the placement and the lesson with its check, reads on a fresh desk as it does here.
  auto fresh = test::seeded_database(test::sandbox() / "fresh.db");
  const auto now = time::now();
  namespace portability = domain::portability;
  // The export of this desk's database is tried on an empty one, with the same moment given to
  // both steps; no value back means that the trial raised no objection.
  EXPECT_EQ(portability::trial(fresh, portability::export_text(db, "0.3.0", now).text, now),
            std::nullopt);
}

TEST_F(TutoredClass, AClassFileImportsOnAnotherDeskAndPlacesTheLearnerThere) {
  const auto id = create(db, test::rust_brief(), "tutor").id;
  desk.call("draft_custom_course", {{"id", id}});
  publish(desk, db, id);
  const Json written = desk.call("export_custom_course", {{"id", id}});
  const auto text = files::read(written.at("path").get<std::string>());
  // The first desk has to be gone before the data folder changes under it. Its database stays open
  // through db, which is read again below.
  desk.quit();

  // Another desk: its own data folder, with nothing of the first one's classes.
  test::set_env("XDG_DATA_HOME", (test::home() / "another-desk").string());
  // Opened after XDG_DATA_HOME was changed, so that this database and the desk after it belong to
  // the new folder.
  Connection other = test::seeded_database();
  db::mark_set_up(other);
  test::Desk another;
  const Json imported = another.call("import_custom_course", {{"text", text}});
  EXPECT_EQ(imported.at("origin"), "import");
  // Compared as written text, so a difference in any member of the draft would show.
  EXPECT_EQ(json::write(imported.at("draft")), json::write(json::to_value(get(db, id).draft)));
  const auto copy = imported.at("id").get<std::string>();
  // An import arrives as a draft, so the class goes through bank, review and source checks again
  // on this desk before it is published.
  EXPECT_EQ(publish(another, other, copy).at("status"), "published");

  // Unlike the test above, this one enrols and starts the check without a restart after
  // publishing.
  const Json check = start_placement(
      another, test::save_draft(another, copy, R"({"entry": {"route": "diagnostic"}})"));
  ASSERT_FALSE(check.at("questions").empty());
  // The questions carry the id given on this desk, whatever the class was called on the first.
  EXPECT_THAT(json::write(check.at("questions")), HasSubstr(copy + "-"));
}

}  // namespace
}  // namespace reva::commands
