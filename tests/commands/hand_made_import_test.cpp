// Archives made by hand and imported through the desk: what the preview says is what the import
// does, a refused one touches no backup, and after one that goes in the desk still works.

#include "base/time.hpp"
#include "commands/classroom_desk.hpp"
#include "portability/profile.hpp"
#include "support/desk.hpp"
#include "support/hand_made.hpp"
#include "support/tutor.hpp"

namespace reva::test {
namespace {

using testing::HasSubstr;

class HandMadeImport : public ClassroomDesk {
 protected:
  void SetUp() override {
    ClassroomDesk::SetUp();
    attend("javascript", 9);
    own = domain::portability::export_archive(db, "0.3.0", time::now());
  }

  static std::string args(const std::string& archive, const Json& take = Json::object()) {
    return json::write(Json{{"document", archive}, {"take", take}});
  }

  static std::vector<std::string> backups() {
    const auto folder = Desk::data_folder() / "backups";
    return files::exists(folder) ? files::names_in(folder) : std::vector<std::string>{};
  }

  /// What the learner does first after an import: the desk, its classes, and a lesson at once.
  void expect_usable() {
    const Json state = app_state();
    EXPECT_FALSE(state["classroom_programs"].empty());
    EXPECT_NO_THROW(call("list_custom_courses"));
    const Json started = call("start_classroom_session", R"({"subjectId": "javascript"})");
    const auto session = started["lesson"]["session_id"];
    ASSERT_TRUE(session.is_string()) << started;
    desk->call("pause_class_lesson", {{"sessionId", session}});
  }

  const Tutor tutor;
  Archive own;
};

TEST_F(HandMadeImport, ThePreviewSaysWhatTheImportDoesAndTheDeskStillWorks) {
  const auto ran = home() / "payload-ran";
  const auto payload = install_script("payload", fmt::format("touch '{}'", ran.string())).string();
  db::set_config(db, "agent_budget_monthly_usd", "20");

  const struct {
    std::string name;
    std::function<void(Archive&)> edit;
    std::string refused_in;
    std::string group;
    std::string archived;
  } cases[] = {
      {"the tutor as an array", tutor_as_array("classes", "configuration_json", payload), "",
       "programs", payload},
      {"an unknown field", add_unknown_class_field, "classes"},
      {"a key holding a NUL", nul_keyed_command(payload), "enrollment_drafts"},
      {"another vendor's tutor",
       [](Archive& archive) {
         set_cell(archive, "classroom_programs", "agent", R"("openai-api")", "javascript");
         set_cell(archive, "classroom_programs", "model", R"("gpt-5.6-terra")", "javascript");
         edit_json(archive, "classes", "configuration_json", [](Json& settings) {
           settings["tutor"] = {{"provider", "openai-api"}, {"model", "gpt-5.6-terra"}};
         });
       },
       "", "programs", "OpenAI API"},
      {"a tutor budget of a million",
       [](Archive& archive) { set_setting(archive, "agent_budget_monthly_usd", "1000000"); }, "",
       "spending", "$1,000,000.00"},
  };
  for (const auto& hand_made : cases) {
    SCOPED_TRACE(hand_made.name);
    auto archive = own;
    hand_made.edit(archive);
    const auto text = resealed(archive);
    const Json preview = call("inspect_archive", args(text));
    const auto made = backups();
    if (!hand_made.refused_in.empty()) {
      const auto refusal = rejection("import_profile", args(text));
      EXPECT_THAT(refusal, HasSubstr(fmt::format(" in {} (", hand_made.refused_in)));
      EXPECT_EQ(preview.value("refused", Json()), refusal);
      EXPECT_EQ(preview["programs"], Json::array());
      EXPECT_EQ(backups(), made);
      expect_usable();
      continue;
    }
    EXPECT_EQ(preview.value("refused", Json()), nullptr);
    EXPECT_TRUE(std::ranges::any_of(preview[hand_made.group], [&](const Json& shown) {
      return shown["archived"] == hand_made.archived;
    })) << preview;
    const Json imported = call("import_profile", args(text));
    EXPECT_FALSE(imported["left_out"].empty());
    EXPECT_EQ(backups().size(), made.size() + 1);
    expect_usable();
    EXPECT_FALSE(files::exists(ran));
    EXPECT_EQ(db::get_config(db, "agent_budget_monthly_usd"), "20");
  }
}

// A column under another name leaves a row without what it names: the preview says so in the
// import's words, whichever groups the import takes.
TEST_F(HandMadeImport, ThePreviewRefusesARenamedColumnInTheImportsWords) {
  auto archive = own;
  auto& columns = archive.tables.at("classroom_programs").columns;
  *std::ranges::find(columns, "subject_id") = "subject_ref";
  const auto text = resealed(archive);
  const Json preview = call("inspect_archive", args(text));
  const auto refusal = rejection("import_profile", args(text));
  EXPECT_THAT(refusal, testing::EndsWith("; nothing was changed"));
  EXPECT_EQ(preview.value("refused", Json()), refusal);
  EXPECT_EQ(rejection("import_profile",
                      args(text, {{"programs", true}, {"search", true}, {"spending", true}})),
            refusal);
  expect_usable();
}

// A column of a table's key under another name is refused by the table and the column, before
// any row would go in keyed by nothing.
TEST_F(HandMadeImport, ARenamedKeyColumnIsRefusedByName) {
  for (const auto& [table, column] :
       {std::pair{"config", "key"}, {"language_programs", "language"}}) {
    auto archive = own;
    auto& columns = archive.tables.at(table).columns;
    *std::ranges::find(columns, column) = "renamed";
    EXPECT_EQ(rejection("import_profile", args(resealed(archive))),
              fmt::format("this archive's {} has no column {}, by which this desk knows its rows; "
                          "nothing was changed",
                          table, column));
  }
  expect_usable();
}

// A learner importing again because the last import lost something still has the copy from
// before it, however many refused imports came between.
TEST_F(HandMadeImport, RefusedImportsLeaveTheLastGoodImportsBackup) {
  const auto good = resealed(own);
  const fs::path before_good = call("import_profile", args(good))["backup_path"].get<std::string>();
  auto refused = own;
  edit_text(refused, "classes", "configuration_json", [](std::string& text) {
    text.replace(text.find(R"("focus_policy":)"), 0, R"("focus_policy":"strict",)");
  });
  for (int time = 0; time < 3; ++time) {
    EXPECT_THAT(rejection("import_profile", args(resealed(refused))), HasSubstr(" in classes ("));
  }
  EXPECT_THAT(backups(), testing::ElementsAre(before_good.filename().string()));
  expect_usable();
}

// What the learner studied is read by the import as the desk reads it when the lesson is opened
// again: a lesson that would not open refuses the archive, and the desk's own lesson still opens.
TEST_F(HandMadeImport, AnArchiveWhoseLessonWouldNotOpenIsRefusedAndTheEarlierLessonStillOpens) {
  const Json started = call("start_classroom_session", R"({"subjectId": "javascript"})");
  const auto session = started["lesson"]["session_id"];
  ASSERT_TRUE(session.is_string()) << started;
  desk->call("pause_class_lesson", {{"sessionId", session}});
  const auto resume = [&] {
    const Json resumed = call("resume_classroom_session", R"({"subjectId": "javascript"})");
    desk->call("pause_class_lesson", {{"sessionId", session}});
    return resumed["lesson"];
  };
  const Json before = resume();
  ASSERT_EQ(before["session_id"], session) << before;

  auto archive = domain::portability::export_archive(db, "0.3.0", time::now());
  edit_json(archive, "lesson_versions", "content_json",
            [](Json& content) { content["body"]["questions"] = "none"; });
  const auto text = resealed(archive);
  const auto made = backups();
  const auto refusal = rejection("import_profile", args(text));
  EXPECT_THAT(refusal, HasSubstr(" in lesson_versions ("));
  EXPECT_EQ(call("inspect_archive", args(text)).value("refused", Json()), refusal);
  EXPECT_EQ(backups(), made);
  EXPECT_EQ(resume()["markdown"], before["markdown"]);
}

}  // namespace
}  // namespace reva::test
