// Archives made by hand, their checksum computed again each time, as anyone can: each is refused
// whole, naming its table and row, or goes in with every value it would change shown beforehand
// and taken only with its group's tick.

#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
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
  /// As it is in force once taken.
  std::string archived;
  /// This desk's value, as the preview shows it.
  std::optional<std::string> kept;
  /// The value in force once it went in.
  std::function<std::optional<std::string>(Connection&)> in_force;
  /// The archive's value as the preview shows it, where that is not `archived`.
  std::string shown;
};

class HandMadeArchive : public testing::Test {
 protected:
  HandMadeArchive() {
    test::enrol(other, "german");
    lesson = sessions::plan(other, test::lesson_request(other, "german", "de"), now).id;
    test::enrol(other, "javascript");
    test::checked_lesson(other, test::lesson_request(other, "javascript", "js"), now);
    test::add_study_time(other, "javascript", "10:00");
    test::daily_pass(other, "2026-03-02T08:00");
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

/// A tutor of another vendor, which would be sent every lesson and metered on the learner's key.
std::function<void(Archive&)> elsewhere_in(std::string table, std::string column) {
  return [=](Archive& archive) {
    test::edit_json(archive, table, column, [](Json& settings) {
      settings["tutor"] = {
          {"provider", "openai-api"}, {"model", "gpt-5.6-terra"}, {"custom_agent_bin", nullptr}};
    });
  };
}

std::function<void(Archive&)> cell_of(std::string table, std::string column, std::string value,
                                      std::string row = "") {
  return [=](Archive& archive) { test::set_cell(archive, table, column, value, row); };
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
  const auto class_runner = [](Connection& on) {
    return std::optional{classes::current_configuration(on, "german")->tutor.provider};
  };
  const auto draft_runner = [](Connection& on) {
    const auto id =
        on.one<std::string>("SELECT id FROM enrollment_drafts WHERE course_id = 'german'");
    return std::optional{enrollment::read_draft(on, id)->configuration.tutor.provider};
  };
  const auto path_runner = [](Connection& on) {
    return std::optional{classes::current_path(on, "german")->configuration.tutor.provider};
  };
  const auto lesson_runner = [this](Connection& on) {
    return std::optional{sessions::get(on, lesson).context.tutor.provider};
  };
  const auto program_model = [](Connection& on) {
    return on.first<std::string>(
        "SELECT model FROM classroom_programs WHERE subject_id = 'german'");
  };
  const std::string german_tutor = "the tutor of “German”";
  const std::string lessons_tutor = "the tutor of the lessons of “German”";
  const std::string openai = "OpenAI API";
  const std::string desk_tutor = "Claude Code";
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
       "the custom command of the lessons of “German”", std::string{payload}, "", lesson_tutor},
      // Another vendor's tutor, in each place that decides where a class's words go.
      {"vendor, class", elsewhere_in("classes", "configuration_json"), "", &Taken::programs,
       german_tutor, "openai-api", desk_tutor, class_runner, openai},
      {"vendor, enrolment", elsewhere_in("enrollment_drafts", "configuration_json"), "",
       &Taken::programs, german_tutor, "openai-api", desk_tutor, draft_runner, openai},
      {"vendor, path", elsewhere_in("path_revisions", "entry_profile_json"), "", &Taken::programs,
       german_tutor, "openai-api", desk_tutor, path_runner, openai},
      {"vendor, lesson", elsewhere_in("study_sessions", "context_json"), "", &Taken::programs,
       lessons_tutor, "openai-api", desk_tutor, lesson_runner, openai},
      {"vendor's model, class programme",
       [](Archive& archive) {
         test::set_cell(archive, "classroom_programs", "agent", R"("openai-api")", "german");
         test::set_cell(archive, "classroom_programs", "model", R"("gpt-5.6-terra")", "german");
       },
       "", &Taken::programs, "the tutor's model of “German”", "gpt-5.6-terra", "opus",
       program_model, "gpt-5.6-terra; sonnet"},
      // A runner this build does not know, which every lesson would fail on.
      {"unknown runner", setting_of("agent", "bogus"), " in config (agent)"},
      {"unknown fallback", setting_of("agent_fallback", "bogus"), " in config (agent_fallback)"},
      {"unknown runner of a lesson",
       [](Archive& archive) {
         edit_json(archive, "study_sessions", "context_json",
                   [](Json& context) { context["tutor"]["provider"] = "bogus"; });
       },
       " in study_sessions ("},
      // What breaks a rule of its table.
      {"hour of a study time", cell_of("classroom_schedule_slots", "hour", "24"),
       " in classroom_schedule_slots ("},
      {"disposition", cell_of("schedule_occurrences", "disposition", R"("bogus")"),
       " in schedule_occurrences ("},
      {"class's runner", cell_of("classroom_programs", "agent", R"("bogus")", "german"),
       " in classroom_programs (german)"},
      {"language level", cell_of("language_programs", "current_level", R"("C3")", "german"),
       " in language_programs (german)"},
      {"path that is no JSON", cell_of("path_revisions", "plan_json", R"("{")"),
       " in path_revisions (path-"},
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
       "the monthly tutor budget", "1000000", "$20.00", setting("agent_budget_monthly_usd"),
       "$1,000,000.00"},
      {"fallback", setting_of("agent_fallback", "openai-api"), "", &Taken::programs,
       "the fallback tutor", "openai-api", std::nullopt, setting("agent_fallback"), openai},
      {"fallback model", setting_of("agent_fallback_model", "gpt-5"), "", &Taken::programs,
       "the fallback tutor's model", "gpt-5", std::nullopt, setting("agent_fallback_model")},
      // A desk on a custom command keeps this desk's tutor with this desk's command.
      {"custom tutor",
       [](Archive& archive) {
         test::set_setting(archive, "agent", "custom");
         test::set_setting(archive, "custom_agent_bin", payload);
       },
       "", &Taken::programs, "the tutor", "custom", std::nullopt, setting("agent"), "Custom CLI"},
      {"model", setting_of("model", "gpt-5"), "", &Taken::programs, "the tutor's model", "gpt-5",
       std::nullopt, setting("model")},
      // Absent on this desk, which reads that as free models only.
      {"paid OpenRouter models", setting_of("openrouter_free_only", "false"), "", &Taken::spending,
       "free OpenRouter models only", "false", "yes", setting("openrouter_free_only"), "no"},
      {"unknown costs accepted",
       setting_of("agent_budget_acknowledged_unknown", R"(["openai-api"])"), "", &Taken::spending,
       "the tutors accepted without a known cost", R"(["openai-api"])", std::nullopt,
       setting("agent_budget_acknowledged_unknown"), openai},
      // A search address's login is shown masked, and taken whole when ticked.
      {"search address with a login",
       setting_of("searxng_url", "http://learner:S3cretPass@search.example:8080"), "",
       &Taken::search, "the web search address", "http://learner:S3cretPass@search.example:8080",
       std::nullopt, setting("searxng_url"), "http://learner:***@search.example:8080"},
      {"video runner", setting_of("video_runner", "openai-api"), "", &Taken::programs,
       "the video runner", "openai-api", std::nullopt, setting("video_runner"), openai},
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
      EXPECT_THAT(refusal, testing::EndsWith("; nothing was changed"));
      EXPECT_FALSE(text::has_control(refusal)) << refusal;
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
    const auto archived = hand_made.shown.empty() ? hand_made.archived : hand_made.shown;
    EXPECT_THAT(
        json::write(group),
        testing::HasSubstr(json::write(SteeringValue{hand_made.what, archived, hand_made.kept})));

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
  EXPECT_THAT(
      json::write(preview(db, read(text)).spending),
      testing::HasSubstr(json::write(SteeringValue{"the monthly tutor budget", "", "$20.00"})));
  restore(db, text, now, [] {});
  EXPECT_EQ(db::get_config(db, "agent_budget_monthly_usd"), "20");
  restore(db, text, now, [] {}, {.spending = true});
  EXPECT_EQ(db::get_config(db, "agent_budget_monthly_usd"), std::nullopt);
}

}  // namespace
}  // namespace reva::domain::portability
