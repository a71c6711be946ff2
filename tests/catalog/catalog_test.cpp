/*
 * Checks the built-in course catalogue, its consistency rules, and the registry that adds a
 * learner's own courses to it at run time. Built-in courses are read through course(), all() and
 * the desk's get_catalog call; own courses are registered with a curriculum, may get a bank
 * afterwards, and are then found through the same lookups. The registry outlives a single test, so
 * the fixture for own courses empties it again.
 */
#include "catalog/catalog.hpp"

#include <gmock/gmock.h>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "support/desk.hpp"
#include "support/sandbox.hpp"

namespace reva::catalog {
namespace {

using testing::ElementsAre;

TEST(Catalog, TheDeskListsNineCoursesWithoutTheirPrompts) {
  const Json listed = test::Desk{}.call("get_catalog");
  EXPECT_EQ(text::join(lists::map(listed, [](auto& c) { return *json::text_at(c, "/id"); }), " "),
            "system-design javascript typescript frontend-architecture developer-tooling "
            "linux-bash bash-scripting german italian");
  const Json& german = listed.at(7);
  EXPECT_EQ(german.size(), 18u);
  EXPECT_EQ(german.at("kind"), "language");
  EXPECT_EQ(json::text_at(german, "/entry_points/3/label"), "B2 · Detailed expression");
  EXPECT_FALSE(german.contains("prompt"));
}

TEST(Catalog, EveryReferenceLessonHasItsDocument) {
  std::size_t lessons = 0;
  for (const auto& one : built_in()) {
    // Compares slugs in order, so a document that is absent, surplus or out of place fails here,
    // not just a wrong total.
    EXPECT_EQ(lists::map(one.reference_lesson_documents,
                         [](auto text) { return *json::text_at(json::parse(text), "/slug"); }),
              one.reference_lessons);
    lessons += one.reference_lessons.size();
  }
  EXPECT_EQ(lessons, 36u);
}

TEST(Catalog, ADocumentEntryNamesThePromptsPathInPlaceOfItsProfile) {
  const Json entry = document_entry(*course("linux-bash"));
  EXPECT_EQ(entry.size(), 18u);
  EXPECT_EQ(entry.at("prompt_path"), "prompts/classroom/linux-bash.txt");
  EXPECT_FALSE(entry.contains("prompt_profile"));
}

TEST(Catalog, ValidationNamesTheFirstInconsistency) {
  using Change = void (*)(CourseDefinition & bash, CourseDefinition & scripting);
  // Each change breaks one rule in a fresh pair of courses, and the text shows which course is
  // blamed. In the second case the ids still differ and the shared course_id alone makes a
  // duplicate. The cycle needs one new link, because bash-scripting already requires linux-bash.
  const std::pair<Change, std::string_view> cases[] = {
      {[](auto& a, auto&) { a.id = "Bash"; }, "invalid or duplicate catalog identity: Bash"},
      {[](auto& a, auto& b) { b.course_id = a.course_id; },
       "invalid or duplicate catalog identity: bash-scripting"},
      {[](auto& a, auto&) { a.source_hosts.clear(); }, "incomplete catalog definition: linux-bash"},
      {[](auto& a, auto&) { a.entry_points[1].id = "foundations"; },
       "invalid entry points: linux-bash"},
      {[](auto& a, auto&) { a.version = "v2"; }, "prompt version mismatch: linux-bash"},
      {[](auto& a, auto&) { a.prerequisite_courses = {"latin"}; },
       "unknown prerequisite course: latin"},
      {[](auto& a, auto& b) { a.prerequisite_courses = {b.id}; },
       "course prerequisite cycle: linux-bash"},
      {[](auto& a, auto& b) {
         // Naming the same prerequisite twice is allowed and must not be taken for a cycle.
         b.prerequisite_courses = {a.id, a.id};
       },
       "(nothing thrown)"},
  };
  for (const auto& [change, text] : cases) {
    // Copies, so a change to one case reaches neither the catalogue nor the next case.
    std::vector courses{*course("linux-bash"), *course("bash-scripting")};
    change(courses[0], courses[1]);
    EXPECT_EQ(test::error_of([&] { validate(courses); }), text);
  }
}

class OwnCourses : public testing::Test {
 protected:
  ~OwnCourses() override {
    // The ids are gathered into a list of their own first, so removing courses does not disturb
    // the loop.
    for (const auto& id : registered_ids()) unregister_custom(id);
  }

  static std::vector<std::string> registered_ids() {
    const auto courses = all();
    // all() puts the built-in courses first, so what follows them was registered.
    return lists::map(std::span{courses}.subspan(built_in().size()), &CourseDefinition::id);
  }
};

TEST_F(OwnCourses, RegisteringAgainReplacesACourseButNotWhatReadersHold) {
  const auto& first = register_custom({.id = "custom-go", .version = "v1"}, 1);
  register_custom({.id = "custom-zig", .capabilities = {"dialogue"}}, 2);
  register_custom_bank("custom-go", Json(3));
  // Registering again moves custom-go behind custom-zig and replaces its curriculum, 1 by 4, but
  // keeps the bank set in between.
  register_custom({.id = "custom-go", .version = "v2"}, 4);

  EXPECT_THAT(registered_ids(), ElementsAre("custom-zig", "custom-go"));
  EXPECT_EQ(course("custom-go")->version, "v2");
  EXPECT_EQ(custom_curriculum("custom-go").value(), 4);
  EXPECT_EQ(custom_bank("custom-go").value(), 3);
  EXPECT_THAT(course("custom-zig")->capabilities, ElementsAre("dialogue"));

  unregister_custom("custom-go");
  EXPECT_FALSE(course("custom-go") || custom_curriculum("custom-go") || custom_bank("custom-go"));
  // The reference from the first registration still reads v1 after a replacement and a removal, so
  // old definitions must stay alive. It also shows the defaults: course_id repeats the id, and the
  // profile is the id after "custom.".
  EXPECT_EQ(std::tie(first.course_id, first.version, first.prompt_profile),
            std::tuple("custom-go", "v1", "custom.custom-go"));
  // Capabilities left empty are filled with the same set as typescript has, whereas custom-zig
  // keeps the one it gave.
  EXPECT_EQ(first.capabilities, course("typescript")->capabilities);
}

TEST_F(OwnCourses, NeverShadowABuiltInCourse) {
  // The call is accepted without an error, but a lookup still finds the built-in course.
  register_custom({.id = "german"}, {});
  EXPECT_EQ(course("german")->kind, SubjectKind::Language);
  EXPECT_EQ(course("German"), nullptr);
  EXPECT_NO_THROW(validate());
}

TEST_F(OwnCourses, TheStoredFormMayLackCapabilitiesAndAPrompt) {
  Json stored = json::to_value(OwnedCourse{.id = "custom-go"});
  EXPECT_FALSE(stored.contains("prompt"));
  // A stored course without capabilities still reads, while one without entry points is refused.
  stored.erase("capabilities");
  EXPECT_TRUE(json::try_from_value<OwnedCourse>(stored));
  stored.erase("entry_points");
  EXPECT_FALSE(json::try_from_value<OwnedCourse>(stored));
}

}  // namespace
}  // namespace reva::catalog
