/*
 * Tests how a plan is written as JSON and read back, and the schema that describes its shape.
 * Round trips compare the written text, so a field that was lost or written differently would
 * show. Other tests feed small hand-written records to the reader to see which gaps it fills and
 * which it refuses, with part of each error message checked.
 */
#include <gmock/gmock.h>

#include "fixture.hpp"
#include "support/sandbox.hpp"
#include "video/script/schema.hpp"

namespace reva::video::script {
namespace {

using namespace testing;

TEST(PlanRecords, WriteEveryFieldAndReadBackByteForByte) {
  const auto plan = test::plan();
  const auto pretty = json::pretty(plan);
  EXPECT_EQ(json::pretty(json::read<Plan>(pretty)), pretty);
  EXPECT_EQ(json::write(json::read<Plan>(json::write(plan))), json::write(plan));
  EXPECT_FALSE(pretty.ends_with('\n'));
}

TEST(PlanRecords, TakeDefaultsSkipUnknownKeysAndRefuseWhatIsWrong) {
  // The unknown key "speaker" is skipped and so isn't written back. The absent url is written as
  // null, and the whole number 5 comes out as 5.0.
  const auto line = json::read<Line>(
      R"({"id":"l1","chapter":"c1","spoken":"Say \"it\"\nnow","on_screen":"","speaker":"x",)"
      R"("source":{"kind":"lesson","section":""},"visual":{"kind":"card","ref":null},"est_seconds":5})");
  EXPECT_EQ(line.est_seconds, 5.0);
  EXPECT_EQ(line.source.section, "");
  EXPECT_EQ(
      json::write(line),
      R"({"id":"l1","chapter":"c1","spoken":"Say \"it\"\nnow","on_screen":"",)"
      R"("source":{"kind":"lesson","section":"","url":null},"visual":{"kind":"card","ref":null},)"
      R"("est_seconds":5.0})");
  EXPECT_THAT(reva::test::error_of([] { json::read<Plan>(R"({"script":{}})"); }),
              HasSubstr("missing field `title`"));
  // Variant names are matched by case, so Card is not card.
  EXPECT_THAT(reva::test::error_of(
                  [] { json::read<Frame>(R"({"id":"f","line_ids":[],"template":"Card"})"); }),
              HasSubstr("unknown variant `Card`, expected one of `title`, `chapter`, `card`, "
                        "`quote`, `list`, `diagram`, `code`"));
  // A null is not taken as an empty list.
  EXPECT_THAT(reva::test::error_of([] {
                json::read<VideoScript>(
                    R"({"title":"t","hook_line_id":"l","chapters":[],"lines":[],"cuts":null})");
              }),
              HasSubstr("invalid type"));
  EXPECT_THAT(
      reva::test::error_of([] { json::read<Chapter>(R"({"id":"a","id":"b","title":"t"})"); }),
      HasSubstr("duplicate field `id`"));
}

TEST(PlanRecords, LinesAreEqualOnlyInEveryField) {
  auto a = test::plan().script.lines[0];
  auto b = a;
  EXPECT_EQ(a, b);
  b.est_seconds = a.est_seconds + 0.1;
  EXPECT_NE(a, b);
  b = a;
  // An absent section and an empty one are different values, so neither may be turned into the
  // other when lines are compared.
  b.source.section.reset();
  a.source.section = "";
  EXPECT_NE(a, b);
}

TEST(Schema, IsStrictSortedAndStable) {
  const auto schema = plan_schema();
  EXPECT_EQ(json::pretty(schema), json::pretty(plan_schema()));
  const auto& line = schema["properties"]["script"]["properties"]["lines"]["items"];
  // The required names are sorted, while the enum of kinds below keeps an order of its own.
  EXPECT_EQ(json::write(line["required"]),
            R"(["chapter","est_seconds","id","on_screen","source","spoken","visual"])");
  EXPECT_EQ(json::write(line["additionalProperties"]), "false");
  EXPECT_EQ(json::write(line["properties"]["est_seconds"]), R"({"minimum":0,"type":"number"})");
  EXPECT_EQ(json::write(line["properties"]["visual"]["properties"]["kind"]["enum"]),
            R"(["title","card","diagram","code","quote","list"])");
  EXPECT_EQ(json::write(schema["properties"]["storyboard"]["properties"]["frames"]["minItems"]),
            "1");
  EXPECT_EQ(json::write(schema["required"]), R"(["script","storyboard"])");
}

}  // namespace
}  // namespace reva::video::script
