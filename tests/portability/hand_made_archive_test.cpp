// Archives made by hand, their checksum computed again each time, as anyone can: each is refused
// whole, naming its table and row, or goes in with every value it would change shown beforehand
// and taken only with its group's tick.

#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "base/json.hpp"
#include "domain/classes/paths.hpp"
#include "domain/classes/settings.hpp"
#include "domain/enrollment/drafts.hpp"
#include "domain/sessions/session.hpp"
#include "portability/preview.hpp"
#include "portability/profile.hpp"
#include "storage/config.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/hand_made.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::domain::portability {
namespace {

constexpr std::string_view payload = "/tmp/payload --now";

using test::edit_json;
using test::edit_text;

/// What a hand-made archive does: refused in a table, or the value it would change, in its group.
struct Case {
  std::string name;
  std::function<void(Archive&)> edit;
  /// Of a refused archive: what its refusal names.
  std::string refused_in;
  bool Taken::*group = nullptr;
  std::string what;
  std::string archived;
  std::optional<std::string> kept;
  /// The value in force once it went in, as the desk reads it.
  std::function<std::optional<std::string>(Connection&)> in_force;
};

class HandMadeArchive : public testing::Test {
 protected:
  HandMadeArchive() {
    test::enrol(other, "german");
    lesson = sessions::plan(other, test::lesson_request(other, "german", "de"), now).id;
    test::enrol(other, "javascript");
    test::checked_lesson(other, test::lesson_request(other, "javascript", "js"), now);
    base = export_archive(other, "0.3.0", now);
    test::enrol(db, "javascript");
    db::set_config(db, "agent_budget_monthly_usd", "20");
  }

  std::string tables_of(Connection& on) {
    return canonical_text(export_archive(on, "0.3.0", now).tables);
  }

  const Instant now = test::utc("2026-03-02T09:00");
  Connection other = test::seeded_database(test::sandbox() / "other.db");
  Connection db = test::study_database();
  Archive base;
  std::string lesson;
};

std::function<void(Archive&)> array_in(std::string table, std::string column) {
  return test::tutor_as_array(std::move(table), std::move(column), std::string{payload});
}

std::function<std::optional<std::string>(Connection&)> setting(std::string key) {
  return [=](Connection& on) { return db::get_config(on, key); };
}

std::function<void(Archive&)> setting_of(std::string key, std::string value) {
  return [=](Archive& archive) { test::set_setting(archive, key, value); };
}

TEST_F(HandMadeArchive, IsRefusedWholeOrShowsEveryChangeAndTakesItOnlyWhenTicked) {
  const std::string german = "the custom command of “German”";
  const auto class_tutor = [](Connection& on) {
    return classes::current_configuration(on, "german")->tutor.custom_agent_bin;
  };
  const auto draft_tutor = [](Connection& on) {
    const auto id =
        on.one<std::string>("SELECT id FROM enrollment_drafts WHERE course_id = 'german'");
    return enrollment::read_draft(on, id)->configuration.tutor.custom_agent_bin;
  };
  const auto path_tutor = [](Connection& on) {
    return classes::current_path(on, "german")->configuration.tutor.custom_agent_bin;
  };
  const auto lesson_tutor = [this](Connection& on) {
    return sessions::get(on, lesson).context.tutor.custom_agent_bin;
  };
  const auto deep = [](Json& context) {
    Json nested = Json::array();
    for (int level = 0; level < 200; ++level) nested = Json::array({nested});
    context["selection"]["deep"] = nested;
  };
  const auto repeated = [](std::string& text) {
    text.replace(text.find(R"("focus_policy":)"), 0, R"("focus_policy":"strict",)");
  };
  const Case cases[] = {
      {"tutor array, class", array_in("classes", "configuration_json"), "", &Taken::programs,
       german, std::string{payload}, "", class_tutor},
      {"tutor array, enrolment", array_in("enrollment_drafts", "configuration_json"), "",
       &Taken::programs, german, std::string{payload}, "", draft_tutor},
      {"tutor array, path", array_in("path_revisions", "entry_profile_json"), "", &Taken::programs,
       german, std::string{payload}, "", path_tutor},
      {"tutor array, lesson", array_in("study_sessions", "context_json"), "", &Taken::programs,
       german, std::string{payload}, "", lesson_tutor},
      {"unknown field", test::add_unknown_class_field, " in classes ("},
      {"wrong enum value",
       [](Archive& archive) {
         edit_json(archive, "classes", "configuration_json",
                   [](Json& settings) { settings["focus_policy"] = "bogus"; });
       },
       " in classes ("},
      {"key holding a NUL", test::nul_keyed_command(std::string{payload}),
       " in enrollment_drafts ("},
      {"repeated key",
       [&](Archive& archive) {
         edit_text(archive, "path_revisions", "entry_profile_json", repeated);
       },
       " in path_revisions ("},
      {"nested 200 deep",
       [&](Archive& archive) { edit_json(archive, "study_sessions", "context_json", deep); },
       " in study_sessions ("},
      // What no tutor cell holds, but the desk reads once the archive is in.
      {"unreadable path",
       [](Archive& archive) {
         edit_json(archive, "path_revisions", "plan_json", [](Json& plan) { plan["route"] = 5; });
       },
       " in path_revisions ("},
      // What was studied and answered, each as the desk reads it when the lesson is opened.
      {"unknown field in a lesson's work",
       [](Archive& archive) {
         edit_json(archive, "study_checkpoints", "body_json",
                   [](Json& body) { body["note"] = "x"; });
       },
       " in study_checkpoints ("},
      {"lesson of the wrong shape",
       [](Archive& archive) {
         edit_json(archive, "lesson_versions", "content_json",
                   [](Json& content) { content["body"]["questions"] = "none"; });
       },
       " in lesson_versions ("},
      {"question of the wrong shape",
       [](Archive& archive) {
         edit_json(archive, "assessment_rounds", "items_json",
                   [](Json& items) { items[0]["body"]["choices"] = 5; });
       },
       " in assessment_rounds ("},
      {"answer of an unknown status",
       [](Archive& archive) {
         edit_text(archive, "assessment_work", "responses_json", [](std::string& text) {
           text = R"({"1":{"answer":"Its scope","status":"bogus"}})";
         });
       },
       " in assessment_work ("},
      {"unreadable runner setup",
       setting_of("runner_setup_custom-cli",
                  R"({"runner":"custom-cli","models":[],"custom_command":5})"),
       "unable to read the runner settings (custom-cli)"},
      {"tutor budget", setting_of("agent_budget_monthly_usd", "1000000"), "", &Taken::spending,
       "the monthly tutor budget", "1000000", "20", setting("agent_budget_monthly_usd")},
      {"fallback", setting_of("agent_fallback", "openai-api"), "", &Taken::programs,
       "the fallback tutor", "openai-api", std::nullopt, setting("agent_fallback")},
      {"fallback model", setting_of("agent_fallback_model", "gpt-5"), "", &Taken::programs,
       "the fallback tutor's model", "gpt-5", std::nullopt, setting("agent_fallback_model")},
      // A desk on a custom command keeps this desk's tutor with this desk's command.
      {"custom tutor",
       [](Archive& archive) {
         test::set_setting(archive, "agent", "custom");
         test::set_setting(archive, "custom_agent_bin", payload);
       },
       "", &Taken::programs, "the tutor", "custom", std::nullopt, setting("agent")},
      {"model", setting_of("model", "gpt-5"), "", &Taken::programs, "the tutor's model", "gpt-5",
       std::nullopt, setting("model")},
      {"paid OpenRouter models", setting_of("openrouter_free_only", "false"), "", &Taken::spending,
       "free OpenRouter models only", "false", std::nullopt, setting("openrouter_free_only")},
      {"unknown costs accepted",
       setting_of("agent_budget_acknowledged_unknown", R"(["openai-api"])"), "", &Taken::spending,
       "the tutors accepted without a known cost", R"(["openai-api"])", std::nullopt,
       setting("agent_budget_acknowledged_unknown")},
      {"video runner", setting_of("video_runner", "openai-api"), "", &Taken::programs,
       "the video runner", "openai-api", std::nullopt, setting("video_runner")},
      {"video model", setting_of("video_model", "gpt-5"), "", &Taken::programs,
       "the video runner's model", "gpt-5", std::nullopt, setting("video_model")},
  };

  const auto untouched = tables_of(db);
  // This desk as it was, which each archive that went in gives way to again.
  const auto own = export_text(db, "0.3.0", now).text;
  const Taken everything{.programs = true, .search = true, .spending = true};
  for (const auto& hand_made : cases) {
    SCOPED_TRACE(hand_made.name);
    auto archive = base;
    hand_made.edit(archive);
    const auto text = test::resealed(archive);
    int copies = 0;
    const auto copy = [&] { ++copies; };
    if (!hand_made.refused_in.empty()) {
      const auto refusal = test::error_of([&] { restore(db, text, now, copy); });
      EXPECT_THAT(refusal, testing::HasSubstr(hand_made.refused_in));
      EXPECT_EQ(trial(db, text, now), refusal);
      EXPECT_EQ(copies, 0);
      EXPECT_EQ(tables_of(db), untouched);
      continue;
    }
    EXPECT_EQ(trial(db, text, now), std::nullopt);
    const auto shown = preview(db, read(text));
    const auto& group = hand_made.group == &Taken::programs ? shown.programs
                        : hand_made.group == &Taken::search ? shown.search
                                                            : shown.spending;
    EXPECT_THAT(json::write(group), testing::HasSubstr(json::write(SteeringValue{
                                        hand_made.what, hand_made.archived, hand_made.kept})));

    // Unticked, this desk's value stays, and the archive's is named as left out.
    const auto kept = restore(db, text, now, copy);
    EXPECT_THAT(kept.left_out, testing::Contains(hand_made.what));
    EXPECT_NE(hand_made.in_force(db), hand_made.archived);
    // Ticked, the group is the archive's.
    Taken ticked;
    ticked.*hand_made.group = true;
    const auto taken = restore(db, text, now, copy, ticked);
    EXPECT_THAT(taken.left_out, testing::Not(testing::Contains(hand_made.what)));
    EXPECT_EQ(hand_made.in_force(db), hand_made.archived);
    EXPECT_EQ(copies, 2);
    restore(db, own, now, copy, everything);
    ASSERT_EQ(tables_of(db), untouched);
  }

  // An archive without this desk's budget would take it away when ticked, which is shown too.
  const auto text = test::resealed(base);
  EXPECT_THAT(json::write(preview(db, read(text)).spending),
              testing::HasSubstr(
                  json::write(SteeringValue{"the monthly tutor budget", "", std::string{"20"}})));
  restore(db, text, now, [] {});
  EXPECT_EQ(db::get_config(db, "agent_budget_monthly_usd"), "20");
  restore(db, text, now, [] {}, {.spending = true});
  EXPECT_EQ(db::get_config(db, "agent_budget_monthly_usd"), std::nullopt);
}

}  // namespace
}  // namespace reva::domain::portability
