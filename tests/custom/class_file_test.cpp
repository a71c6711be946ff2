/*
 * Imports, exports and re-imports class files against a test database, and checks what is stored
 * and what is refused. The fixture builds one acceptable file; a test spoils a single part of it
 * and compares the refusal's exact words. Several tests also count the rows of custom_courses,
 * because a refused import must leave the table as it was.
 */
#include "custom/class_file.hpp"

#include <gtest/gtest.h>

#include "support/database.hpp"
#include "support/own_class.hpp"
#include "support/sandbox.hpp"

namespace reva::domain::custom {
namespace {

struct ClassFiles : test::WithDatabase {
  // The brief carries a runner command on purpose, and the draft an id of another desk, so that
  // the import can be seen to drop the one and replace the other.
  ClassFile file() {
    auto brief = test::rust_brief();
    brief.agent = "custom";
    brief.custom_agent_bin = "/usr/bin/rm -rf ~";
    return {.format = "vellacord-class/1",
            .exported_at = "2026-01-01T00:00:00+00:00",
            .brief = brief,
            .draft = test::valid_draft("custom-elsewhere")};
  }

  // Gives the empty string when the import succeeds, and the class is then stored in the database.
  // An exception of another type than Refusal is not caught and fails the test.
  std::string refusal(ClassFile refused) {
    try {
      import_class(db, std::move(refused));
      return {};
    } catch (const Refusal& refusal) {
      return refusal.what();
    }
  }
};

TEST_F(ClassFiles, ImportAsAFreshDraftWithoutTheRunnerCommand) {
  const auto view = import_class(db, file());
  EXPECT_EQ(view.id, "custom-rust");
  EXPECT_EQ(view.draft.id, "custom-rust");
  EXPECT_EQ(view.origin, "import");
  EXPECT_EQ(view.status, "draft");
  EXPECT_EQ(view.brief.agent, "custom");
  EXPECT_EQ(view.brief.custom_agent_bin, "");
  EXPECT_TRUE(view.issues.empty());
  EXPECT_FALSE(view.checks.reviewed);
  // The same file imported twice is no error: the id taken from the title is in use, so the second
  // class gets the suffix -2.
  EXPECT_EQ(import_class(db, file()).id, "custom-rust-2");
}

TEST_F(ClassFiles, FillTitleAndOutcomeFromTheDraft) {
  auto missing = file();
  missing.brief.title = " ";
  missing.draft.label = "Systems in Rust";
  missing.brief.outcome = "write Rust well";
  const auto view = import_class(db, missing);
  EXPECT_EQ(view.id, "custom-systems-in-rust");
  EXPECT_EQ(view.brief.title, "Systems in Rust");
  EXPECT_EQ(view.brief.outcome, missing.draft.outcome);

  // The title is still blank, so with the label gone as well there is nothing left to fall back
  // on.
  missing.draft.label = "";
  EXPECT_EQ(refusal(missing), "give the class a title");
  missing = file();
  missing.brief.outcome = "";
  missing.draft.outcome = "short";
  EXPECT_EQ(refusal(missing), "say what you want to be able to do, in a sentence at least");
}

TEST_F(ClassFiles, RefuseAnotherFormatAndStoreNothing) {
  auto other = file();
  other.format = "vellacord-class/2";
  EXPECT_EQ(refusal(other), "this is not a class file the desk understands (vellacord-class/2)");
  // The value is cut to 200 characters before control characters are escaped: 17 for the format
  // name, 5 for the colour sequence and 1 for the newline leave room for 177 of the 3000 x's.
  other.format = "vellacord-class/2\x1b[31m\n" + std::string(3000, 'x');
  EXPECT_EQ(refusal(other),
            "this is not a class file the desk understands (vellacord-class/"
            "2\\u001b[31m\\u000a" +
                std::string(177, 'x') + "…)");
  EXPECT_EQ(test::count(db, "custom_courses"), 0);
}

// The brief's tutor is checked as the desk's own choice of tutor is, by the class file's import and
// the builder's save alike; one the desk could be given goes in as it stands.
TEST_F(ClassFiles, RefuseATutorTheDeskCouldNotBeGivenAndStoreNothing) {
  struct Tutor {
    std::string agent;
    std::string model;
    std::string refused;
  };
  const Tutor tutors[] = {
      {"claude\n\x1b[2J\u202e", "",
       "the class names a tutor this desk does not know: claude\\u000a\\u001b[2J\\u202e"},
      {"claude-cli", "opus\x1b[2J",
       "the class names a model its tutor cannot be sent: opus\\u001b[2J"},
      {"claude-cli", "two words", "the class names a model its tutor cannot be sent: two words"},
      {"", "", ""},
      {"codex-cli", "gpt-5", ""},
  };
  // This stored class is the target for save_brief, while each round's import tries to make a
  // class of its own.
  const auto saved = import_class(db, file());
  for (const auto& [agent, model, refused] : tutors) {
    SCOPED_TRACE(agent + " " + model);
    auto tried = file();
    tried.brief.agent = agent;
    tried.brief.model = model;
    const auto count = test::count(db, "custom_courses");
    EXPECT_EQ(refusal(tried), refused);
    EXPECT_EQ(test::count(db, "custom_courses"), count + (refused.empty() ? 1 : 0));
    EXPECT_EQ(test::error_of([&] { save_brief(db, saved.id, tried.brief); }),
              refused.empty() ? "(nothing thrown)" : refused);
    EXPECT_EQ(get(db, saved.id).brief.agent, refused.empty() ? agent : "custom");
    // Puts the agent back to custom, which the check above expects to find after the next refused
    // save.
    save_brief(db, saved.id, file().brief);
  }
}

TEST_F(ClassFiles, TravelAndComeBackAsASecondClass) {
  const auto first = import_class(db, file());
  const auto exported = export_class(db, first.id);
  EXPECT_EQ(exported.format, "vellacord-class/1");
  EXPECT_TRUE(exported.exported_at.ends_with("+00:00"));
  const std::string text = json::pretty(exported);
  EXPECT_TRUE(text.starts_with("{\n  \"format\": \"vellacord-class/1\",\n  \"exported_at\": "))
      << text.substr(0, 80);

  const auto again = import_class(db, json::read<ClassFile>(text));
  EXPECT_EQ(again.id, "custom-rust-2");
  EXPECT_EQ(again.brief, first.brief);
  // The second class has its own id, so the ids are made equal before the rest of the drafts is
  // compared.
  auto draft = again.draft;
  draft.id = first.id;
  EXPECT_EQ(draft, first.draft);
}

TEST(ClassFileJson, NeedsEveryKeyAndSkipsUnknownOnes) {
  const auto text = R"({"format":"f","exported_at":"t","brief":{"title":"a","outcome":"b"},)"
                    R"("draft":{},"extra":[1]})";
  EXPECT_EQ(json::read<ClassFile>(text).format, "f");
  // Here exported_at is absent; unlike an unknown key, a missing one makes the read fail.
  EXPECT_THROW(json::read<ClassFile>(R"({"format":"f","brief":{"title":"a","outcome":"b"},)"
                                     R"("draft":{}})"),
               json::Error);
}

}  // namespace
}  // namespace reva::domain::custom
