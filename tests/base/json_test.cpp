#include "base/json.hpp"

#include <cmath>

#include <gmock/gmock.h>

#include "base/json/typescript.hpp"
#include "support/sandbox.hpp"

namespace reva {
namespace {

using test::error_of;
using testing::HasSubstr;
using testing::StartsWith;

enum class Look { Title, BulletList };
BOOST_DESCRIBE_ENUM(Look, Title, BulletList)

struct Frame {
  std::string id;
  Look template_ = Look::Title;
  std::uint32_t seconds = 5;
  std::optional<std::string> note;
  std::map<int, double> weights;

  static constexpr json::Rules json_rules{.defaulted = "seconds", .omitted_if_empty = "weights"};
};
BOOST_DESCRIBE_STRUCT(Frame, (), (id, template_, seconds, note, weights))

struct FromScratch {
  static constexpr json::Rules json_rules{.closed = true, .tag_key = "route", .tag = "scratch"};
};
BOOST_DESCRIBE_STRUCT(FromScratch, (), ())

struct FromStage {
  std::string stage;
  static constexpr json::Rules json_rules{.tag_key = "route", .tag = "stage"};
};
BOOST_DESCRIBE_STRUCT(FromStage, (), (stage))

using Route = std::variant<FromScratch, FromStage>;

TEST(Json, RecordsKeepDeclaredOrderAndFreeFormValuesByteOrder) {
  const Frame frame{.id = "f", .template_ = Look::BulletList, .weights = {{10, 1}, {9, 0.5}}};
  EXPECT_EQ(
      json::write(frame),
      R"({"id":"f","template":"bullet_list","seconds":5,"note":null,"weights":{"9":0.5,"10":1.0}})");
  EXPECT_EQ(
      json::write(json::Sorted<Frame>{frame}),
      R"({"id":"f","note":null,"seconds":5,"template":"bullet_list","weights":{"10":1.0,"9":0.5}})");
  EXPECT_TRUE(json::same(json::read<Frame>(json::write(frame)), frame));
  EXPECT_EQ(json::write(json::parse(R"({"é":1,"z":{"b":1,"a":2,"b":3},"Z":[]})")),
            R"({"Z":[],"z":{"a":2,"b":3},"é":1})");
  EXPECT_EQ(json::pretty(json::parse(R"({"a":[1,{}],"b":[]})")),
            "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": []\n}");
}

TEST(Json, NumbersAndTextsHaveOneForm) {
  const std::pair<double, std::string_view> reals[] = {{3, "3.0"},
                                                       {-0.0, "-0.0"},
                                                       {0.00001, "0.00001"},
                                                       {1e15, "1000000000000000.0"},
                                                       {1e16, "1e+16"},
                                                       {1.5e-7, "1.5e-7"},
                                                       {2.5e300, "2.5e+300"},
                                                       {0.1 + 0.2, "0.30000000000000004"},
                                                       {1e-10, "1e-10"},
                                                       {INFINITY, "null"}};
  for (const auto& [value, written] : reals) EXPECT_EQ(json::write(value), written);

  EXPECT_FALSE(json::same(json::parse("1"), json::parse("1.0")));
  EXPECT_EQ(json::write("\"\\/\b\f\n\r\t\x1f\x7fé\xff"),
            "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u001f\x7fé\uFFFD\"");
}

TEST(Json, TextIsEscapedWhereverItsByteFallsInALongRun) {
  // Long runs are passed over eight bytes at a time: a byte of note must be seen in any place.
  const std::pair<std::string_view, std::string_view> bytes[] = {
      {"\"", "\\\""}, {"\\", "\\\\"},   {"\n", "\\n"}, {"\x01", "\\u0001"}, {"\x1f", "\\u001f"},
      {" ", " "},     {"\x7f", "\x7f"}, {"é", "é"},    {"\xff", "\uFFFD"},  {"\xe2\x82", "\uFFFD"}};
  for (const auto& [byte, escaped] : bytes) {
    for (std::size_t at = 0; at <= 20; ++at) {
      const std::string before(at, 'a');
      const std::string after(20 - at, '~');
      EXPECT_EQ(json::write(before + std::string{byte} + after),
                fmt::format("\"{}{}{}\"", before, escaped, after))
          << "at " << at;
    }
  }
}

// A page's text can end in half an emoji; a browser reads the half as U+FFFD and keeps the rest.
TEST(Json, ALoneSurrogateIsReadAsTheReplacementCharacter) {
  const std::pair<std::string_view, std::string_view> texts[] = {
      {R"("my answer \ud83d")", "my answer \uFFFD"},
      {R"("\ud83d\ude00 \ude00 \uD83D\u0041")", "\U0001F600 \uFFFD \uFFFDA"},
      {R"("\\ud83d")", "\\ud83d"},
      {R"("\\\ud83d \\\\\ude00")", "\\\uFFFD \\\\\uFFFD"},
      {R"("\udbff\udbff\udfff")", "\uFFFD\U0010FFFF"}};
  for (const auto& [text, read] : texts) EXPECT_EQ(json::parse(text), std::string{read}) << text;
}

TEST(Json, ReadsDefaultsPositionsAndLoneKeys) {
  for (const auto* text :
       {R"({"template":"title","id":"f","other":1,"other":2})", R"(["f",{"title":null}])"}) {
    EXPECT_EQ(json::write(json::read<Frame>(text)),
              R"({"id":"f","template":"title","seconds":5,"note":null})");
  }
}

TEST(Json, RefusesWhatDoesNotFitTheRecord) {
  // Cut before its mask, the password's first digits would read as a port.
  const std::string login = "http://" + std::string(67, 'u');
  const std::string address = R"({"seconds":")" + login + R"(:47110Sec@host"})";
  const std::string masked = "invalid type: string \"" + login + ":***@h\"";
  const std::pair<std::string_view, std::string_view> cases[] = {
      {address, masked},
      {R"({"seconds":1})", "missing field `id`"},
      {R"({"id":"a","id":"a"})", "duplicate field `id`"},
      {R"({"template":"Title"})",
       "unknown variant `Title`, expected one of `title`, `bullet_list`"},
      {R"({"seconds":-1})", "invalid value: integer `-1`"},
      {R"({"seconds":4294967296})", "to 4294967295 in field `seconds`"},
      {R"({"seconds":3.0})", "invalid type: floating point `3.0`"},
      {R"({"seconds":null})", "invalid type: null"},
      {R"({"weights":{"x":1}})", "in field `weights`"},
      {R"({"id":"a","weights":{"1":1,"01":2}})", "duplicate key `01`"},
      {R"(["f","title",1,null,{},0])", "invalid length 6"},
      {"{\n \"id\": true}", "at line 2 column 11"},
      {"7", "expected struct Frame"},
      {"{} x", "at line 1 column 4"},
      {std::string_view{"{}\0", 3}, "at line 1 column 3"},
      {"\"\xff\"", "UTF-8"},
      {"1e999", "number out of range"}};
  for (const auto& [text, reason] : cases) {
    EXPECT_THAT(error_of([&] { json::read<Frame>(text); }), HasSubstr(std::string{reason})) << text;
  }
  EXPECT_THAT(error_of([] { json::parse(std::string(10'000, '[')); }),
              StartsWith("recursion limit exceeded"));
  EXPECT_EQ(error_of([] { json::from_value<Frame>(Json::object()); }), "missing field `id`");
}

TEST(Json, VariantsGoByTheirTag) {
  EXPECT_EQ(json::write(json::read<Route>(R"({"stage":"b","route":"stage"})")),
            R"({"route":"stage","stage":"b"})");
  EXPECT_EQ(json::read<Route>(R"({"route":"scratch"})").index(), 0);
  EXPECT_THAT(error_of([] { json::read<Route>(R"({"route":"scratch","stage":"b"})"); }),
              StartsWith("unknown field `stage`"));
  EXPECT_THAT(error_of([] { json::read<Route>("{}"); }), StartsWith("missing field `route`"));
}

TEST(Json, PathsGiveNothingForAnotherShape) {
  const auto value = json::parse(R"({"a":[{"n":-1,"big":18446744073709551615,"real":2.0}]})");
  EXPECT_EQ(json::int_at(value, "/a/0/n"), -1);
  EXPECT_EQ(json::uint_at(value, "/a/0/n"), std::nullopt);
  EXPECT_EQ(json::int_at(value, "/a/0/big"), std::nullopt);
  EXPECT_EQ(json::int_at(value, "/a/0/real"), std::nullopt);
  EXPECT_TRUE(json::at(value, "/a/1/n/deeper").is_null());
}

TEST(TypeScript, DeclaresWhatATypeMentions) {
  json::TypeScript types;
  const auto type =
      types.type_of<std::vector<std::optional<Frame>>>(json::TypeScript::Use::Written);
  EXPECT_EQ(types.render(type),
            "export interface Frame {\n  id: string;\n  template: Look;\n  seconds: number;\n"
            "  note: string | null;\n  weights?: Record<string, number>;\n}\n\n"
            "export type Look = 'title' | 'bullet_list';\n\n(Frame | null)[]");
}

}  // namespace
}  // namespace reva
