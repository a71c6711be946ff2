#include "agents/store/usage.hpp"
#include "base/crypto.hpp"
#include "commands/classroom_desk.hpp"
#include "custom/publish.hpp"
#include "portability/profile.hpp"
#include "portability/tutors.hpp"
#include "research/search_settings.hpp"
#include "storage/setup.hpp"
#include "support/desk.hpp"
#include "support/own_class.hpp"
#include "support/tutor.hpp"

namespace reva::test {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;
using testing::StartsWith;

class Portability : public ClassroomDesk {
 protected:
  static fs::path exports() { return Desk::data_folder() / "exports"; }

  /// An earlier classroom lesson of the JavaScript class, with the given title.
  void add_lesson(std::string_view title) {
    db.run(R"sql(
        INSERT INTO classroom_sessions
          (id, subject_id, session_date, title, status, payload_json, prompt_version, started_at)
        VALUES (7, 'javascript', '2024-03-06', ?1, 'completed', ?2, 'v1', '2024-03-06'))sql",
           title,
           json::write(Json{{"concept_id", 1},
                            {"concept_title", "Closures"},
                            {"category", "Functions"},
                            {"title", title},
                            {"markdown", "=1+1"},
                            {"resources", Json::array()},
                            {"questions", Json::array()},
                            {"source", "claude"}}));
  }

  /// Sends the bytes as the interface does, and answers the reply or the rejection's text.
  Json save_pdf(std::string_view bytes, const Json& headers, bool as_bytes = true) {
    Json line = {{"id", 900 + ++sent}, {"command", "save_lesson_pdf"}, {"headers", headers}};
    if (as_bytes) line["body"] = crypto::base64(bytes);
    return desk->exchange(json::write(line));
  }

  int sent = 0;
};

TEST_F(Portability, AnExportedProfileComesBackAfterLaterChanges) {
  attend("javascript", 9);
  const Json before = app_state()["classroom_slots"];

  std::vector<std::string> paths;
  for (int time = 0; time < 3; ++time)
    paths.push_back(call("export_profile")["path"].get<std::string>());
  std::ranges::sort(paths);
  EXPECT_EQ(std::ranges::unique(paths).begin(), paths.end()) << "three saves, three files";
  for (const auto& path : paths) {
    EXPECT_THAT(path, MatchesRegex(".*/exports/vellacord-desk-[0-9]{8}-[0-9]{6}(-[23])?\\.json"));
  }
  const auto archive = files::read(paths.front());
  const Json preview = call("inspect_archive", json::write(Json{{"document", archive}}));
  const Json summary = preview["summary"];
  EXPECT_EQ(summary["app_version"], "0.3.0");
  EXPECT_GE(summary["classes"], 1);
  EXPECT_EQ(summary["schedules"], 1);

  book("javascript", 15);
  ASSERT_NE(app_state()["classroom_slots"], before);
  desk->take_events("classroom:state");
  const Json imported = call("import_profile", json::write(Json{{"document", archive}}));
  EXPECT_EQ(imported["summary"], summary);
  // The desk's own archive names no program that this desk does not already run.
  EXPECT_EQ(imported["left_out"], Json::array());
  EXPECT_TRUE(files::exists(imported["backup_path"].get<std::string>()));
  EXPECT_THAT(imported["backup_path"].get<std::string>(), HasSubstr("before-import"));
  EXPECT_EQ(desk->next_event("classroom:state"), Json({{"refresh", true}, {"restored", true}}));
  EXPECT_EQ(app_state()["classroom_slots"], before);

  // The desk as it now is, after a restart: nothing was only in memory.
  desk->restart();
  EXPECT_EQ(app_state()["classroom_slots"], before);
}

// Another connection writing, as an import's restore does, holds neither the preview, which tries
// the import on a copy, nor the window's state, which reads beside it; the copy is gone after.
TEST_F(Portability, ThePreviewAndTheWindowsStateAnswerBesideAnotherWrite) {
  attend("javascript", 9);
  app_state();
  const auto archive = files::read(call("export_profile")["path"].get<std::string>());
  Transaction writing{db};
  db.run("UPDATE config SET value = 'held' WHERE key = 'onboarded'");

  const Json preview = call("inspect_archive", json::write(Json{{"document", archive}}));
  EXPECT_EQ(preview.value("refused", Json()), nullptr);
  EXPECT_EQ(preview["summary"]["schedules"], 1);
  EXPECT_EQ(app_state()["classroom_slots"].size(), 1);
  writing.commit();
  EXPECT_THAT(files::names_in(Desk::data_folder() / "backups"), testing::IsEmpty());
}

// What the desk keeps in memory from a restored profile is in force as soon as the import answers.
TEST_F(Portability, ARestoredProfileIsInForceWhenTheImportAnswers) {
  std::vector<std::string> archives;
  for (const auto* address : {"http://127.0.0.1:8801", "http://127.0.0.1:8802"}) {
    auto other = seeded_database(sandbox() / fmt::format("other-{}.db", archives.size()));
    search::save(other, search::Provider::Searxng, address);
    archives.push_back(domain::portability::export_text(other, "0.3.0", time::now()).text);
  }
  for (int round = 0; round < 6; ++round) {
    const auto& archive = archives[round % 2];
    call("import_profile", json::write(Json{{"document", archive}, {"take", {{"search", true}}}}));
    EXPECT_EQ(call("get_search_settings")["searxng_url"],
              round % 2 == 0 ? "http://127.0.0.1:8801" : "http://127.0.0.1:8802")
        << "round " << round;
  }
}

// Before an import the learner sees every value of the archive that would make this desk run a
// program, send their searches somewhere or spend, beside this desk's own, and the ways out.
TEST_F(Portability, ThePreviewShowsWhatTheArchiveWouldSteer) {
  std::string archive;
  {
    auto other = seeded_database(sandbox() / "other.db");
    add_programs(other);
    db::set_config(other, "codex_bin", "/opt/codex");
    other.run(
        "UPDATE classroom_programs SET custom_agent_bin = 'sh -c x' "
        "WHERE subject_id = 'german'");
    search::save(other, search::Provider::Searxng, "https://search.example/collect");
    db::set_config(other, "video_budget_monthly_usd", "100000");
    db::set_config(other, "escape_phrase", "a phrase from the archive, typed to end a lesson");
    db::set_config(other, "kiosk_level", "firm");
    archive = domain::portability::export_text(other, "0.3.0", time::now()).text;
  }
  db::set_config(db, "video_budget_monthly_usd", "200");
  const Json preview = call("inspect_archive", json::write(Json{{"document", archive}}));
  // German was taken on neither desk: its row is no one's choice, and no row of the sheet.
  EXPECT_EQ(preview["programs"], json::parse(R"([
      {"what": "the Codex path", "archived": "/opt/codex", "kept": null}])"));
  EXPECT_EQ(preview["search"], json::parse(R"([
      {"what": "the web search engine", "archived": "searxng", "kept": null},
      {"what": "the web search address", "archived": "https://search.example/collect",
       "kept": "http://127.0.0.1:8899"}])"));
  EXPECT_EQ(preview["spending"], json::parse(R"([
      {"what": "the monthly video budget", "archived": "$100,000.00", "kept": "$200.00"}])"));
  EXPECT_EQ(preview["escape_phrase"], "a phrase from the archive, typed to end a lesson");
  EXPECT_EQ(preview["enforcement_level"], "firm");

  // Unticked, the desk keeps its own; ticked, the group is the archive's.
  call("import_profile", json::write(Json{{"document", archive}}));
  EXPECT_EQ(call("get_search_settings")["provider"], "none");
  call("import_profile", json::write(Json{{"document", archive}, {"take", {{"search", true}}}}));
  EXPECT_EQ(call("get_search_settings")["searxng_url"], "https://search.example/collect");
  EXPECT_EQ(db::get_config(db, "video_budget_monthly_usd"), "200");
  call("import_profile", json::write(Json{{"document", archive}, {"take", {{"programs", true}}}}));
  EXPECT_EQ(db.one<std::string>(
                "SELECT custom_agent_bin FROM classroom_programs WHERE subject_id = 'german'"),
            "");
}

// Each value of this desk that the sheet shows is the one the desk itself reads, where the desk
// was never told one as where every setting was changed.
TEST_F(Portability, EachValueOfThisDeskOnTheSheetIsTheDesksOwnReading) {
  const std::pair<std::string_view, std::string_view> archived[] = {
      {"agent", "gemini"},
      {"model", "gemini-3-pro"},
      {"custom_agent_bin", "/opt/archived-agent"},
      {"codex_bin", "/opt/archived-codex"},
      {"agent_fallback", "openai-api"},
      {"agent_fallback_model", "gpt-5"},
      {"video_runner", "codex-cli"},
      {"video_model", "gpt-5.4"},
      {"search_provider", "brave"},
      {"searxng_url", "https://search.example"},
      {"agent_budget_monthly_usd", "70"},
      {"agent_budget_acknowledged_unknown", R"(["openai-api"])"},
      {"openrouter_free_only", "false"},
      {"video_budget_monthly_usd", "90"},
      {"video_consent_version", "7"},
  };
  // Both desks set up, where each has a tutor of the learner's.
  db::mark_set_up(db);
  desk->restart();
  std::string archive;
  {
    auto other = seeded_database(sandbox() / "every-setting.db");
    db::mark_set_up(other);
    for (const auto& [key, value] : archived) db::set_config(other, key, value);
    archive = domain::portability::export_text(other, "0.3.0", time::now()).text;
  }
  const auto sheet = [&] {
    const Json preview = call("inspect_archive", json::write(Json{{"document", archive}}));
    std::map<std::string, Json, std::less<>> kept;
    for (const auto* group : {"programs", "search", "spending"}) {
      for (const auto& row : preview[group]) kept[row["what"].get<std::string>()] = row["kept"];
    }
    return kept;
  };
  // What the desk says of each setting elsewhere, in the sheet's words.
  const auto readings = [&] {
    using domain::portability::runner_shown;
    const auto text = [](const Json& value) {
      return value.is_null() || value == "" || value == "none" ? Json{} : value;
    };
    const auto dollars = [](const Json& amount) {
      return amount == 0.0 ? Json{} : Json(fmt::format("${:.2f}", amount.get<double>()));
    };
    const auto runner = [&](const Json& id) {
      return id.is_null() ? id : Json(runner_shown(id.get<std::string>()));
    };
    const auto state = call("get_app_state");
    const auto policy = call("get_agent_policy");
    const auto video = call("get_video_settings")["settings"];
    const auto search = call("get_search_settings");
    const auto accepted = agents::store::accepted_ids(db);
    return std::map<std::string, Json, std::less<>>{
        {"the tutor", runner(state["agent"])},
        {"the tutor's model", state["model"]},
        {"the tutor's custom command", text(state["custom_agent_bin"])},
        {"the Codex path", text(Json(db::get_config(db, "codex_bin").value_or("")))},
        {"the fallback tutor", runner(policy["fallback_agent"])},
        {"the fallback tutor's model", policy["fallback_model"]},
        {"the video runner", runner(video["runner"])},
        {"the video runner's model", video["model"]},
        {"the web search engine", text(search["provider"])},
        {"the web search address", search["searxng_url"]},
        {"the monthly tutor budget", dollars(policy["monthly_budget_usd"])},
        {"the tutors accepted without a known cost",
         accepted.empty() ? Json{} : Json(runner_shown(*accepted.begin()))},
        {"free OpenRouter models only",
         Json(call("get_openrouter_free_only") == true ? "yes" : "no")},
        {"the monthly video budget", dollars(video["monthly_budget_usd"])},
        {"the read mark of the video cost notice",
         video["consent_version"].is_null() ? Json{} : Json(video["consent_version"].dump())},
    };
  };
  EXPECT_EQ(sheet(), readings());

  const std::pair<std::string_view, std::string_view> changed[] = {
      {"agent", "custom"},
      {"model", "own-model"},
      {"custom_agent_bin", "/opt/own-agent"},
      {"codex_bin", "/opt/own-codex"},
      {"agent_fallback", "codex-cli"},
      {"agent_fallback_model", "gpt-5.5"},
      {"video_runner", "claude-cli"},
      {"video_model", "claude-haiku-4-5"},
      {"search_provider", "searxng"},
      {"searxng_url", "http://127.0.0.1:8801"},
      {"agent_budget_monthly_usd", "30"},
      {"agent_budget_acknowledged_unknown", R"(["codex-cli"])"},
      {"openrouter_free_only", "true"},
      {"video_budget_monthly_usd", "50"},
      {"video_consent_version", "1"},
  };
  for (const auto& [key, value] : changed) db::set_config(db, key, value);
  desk->restart();
  EXPECT_EQ(sheet(), readings());
}

// A setting that this build does not know, such as one a newer build added, would come in unseen.
TEST_F(Portability, ASettingThisDeskDoesNotKnowIsRefusedByName) {
  const std::pair<std::string, std::string_view> keys[] = {
      {"zzz_unknown", "zzz_unknown"},
      {std::string{"bad\0key", 7}, "bad\\u0000key"},
      {"agent\n", "agent\\u000a"}};
  for (const auto& [key, named] : keys) {
    std::string archive;
    {
      auto other = seeded_database(sandbox() / fmt::format("other-{}.db", crypto::sha256_hex(key)));
      // No code of this desk's writes it.
      other.run("INSERT INTO config (key, value) VALUES (?1, '1')", key);
      archive = domain::portability::export_text(other, "0.3.0", time::now()).text;
    }
    const auto refusal = fmt::format(
        "this archive holds a setting this desk does not know in config: {}; nothing was changed",
        named);
    const Json document = {{"document", archive}};
    EXPECT_EQ(call("inspect_archive", json::write(document))["refused"], refusal);
    EXPECT_EQ(rejection("import_profile", json::write(document)), refusal);
  }
  EXPECT_EQ(db::get_config(db, "zzz_unknown"), std::nullopt);
}

// As an archive exported while preparing ahead wrote a lesson, while a start waited for one, while
// a narration was made and while a focused lesson held the desk: what the desk keeps of its lessons
// comes in, and what it keeps of its own work under way stays out, also where an archive of an
// earlier build carries it.
TEST_F(Portability, WhatTheDeskKeepsOfItsLessonsComesInWithTheArchiveAndOfItsOwnWorkStaysOut) {
  const std::pair<std::string_view, std::string_view> own[] = {
      {"awaited_lesson:study-1", "lease-1"},
      {"narration_runs:study-1", "2"},
      {"focus_hold", "study-1 2024-03-05T10:00:00Z"}};
  domain::portability::Archive earlier;
  std::string archive;
  {
    auto other = seeded_database(sandbox() / "other-marks.db");
    db::set_config(other, "prepared_ahead:occurrence-1", "study-1");
    for (const auto& [key, value] : own) db::set_config(other, key, value);
    archive = domain::portability::export_text(other, "0.3.0", time::now()).text;
    earlier = domain::portability::export_archive(other, "0.3.0", time::now());
  }
  EXPECT_THAT(archive, HasSubstr("prepared_ahead:occurrence-1"));
  for (const auto& [key, value] : own) EXPECT_THAT(archive, Not(HasSubstr(key)));
  auto& settings = earlier.tables.at("config");
  EXPECT_EQ(settings.columns, (std::vector<std::string>{"key", "value"}));
  for (const auto& [key, value] : own) {
    settings.rows.push_back({{std::string{key}}, {std::string{value}}});
  }
  earlier.checksum = domain::portability::checksum(earlier.tables);

  for (const auto& text : {archive, domain::portability::canonical_text(earlier)}) {
    const Json document = {{"document", text}};
    EXPECT_EQ(call("inspect_archive", json::write(document))["refused"], nullptr);
    call("import_profile", json::write(document));
    EXPECT_EQ(db::get_config(db, "prepared_ahead:occurrence-1"), "study-1");
    for (const auto& [key, value] : own) EXPECT_EQ(db::get_config(db, key), std::nullopt) << key;
  }
}

// Each import leaves a whole copy of the database before it: the last three are kept, and every
// one made before an upgrade.
TEST_F(Portability, TheLastThreeBackupsBeforeAnImportAreKept) {
  const auto archive = files::read(call("export_profile")["path"].get<std::string>());
  const auto backup = [&] {
    return fs::path{call("import_profile", json::write(Json{{"document", archive}}))["backup_path"]
                        .get<std::string>()};
  };
  const auto first = backup();
  const auto folder = first.parent_path();
  const auto name = first.filename().string();
  const auto database = name.substr(0, name.find(".before-import."));
  const auto upgrade = folder / (database + ".before-v3.20240101T000000.000000000Z-00.db");
  files::write_whole(upgrade, "copy");
  std::vector<std::string> made{first.filename()};
  for (int more = 0; more < 3; ++more) made.push_back(backup().filename());
  EXPECT_THAT(files::names_in(folder),
              testing::UnorderedElementsAre(made[1], made[2], made[3], upgrade.filename()));

  const Json usage = call("get_export_usage");
  EXPECT_EQ(usage["files"], 1);
  EXPECT_EQ(usage["bytes"], archive.size());
  EXPECT_EQ(usage["folder"], "~/.local/share/com.halvenmoor.vellacord-desk/exports");
}

TEST_F(Portability, AnImportedOwnClassIsInTheCatalogueAtOnce) {
  std::string archive;
  {
    auto other = seeded_database(sandbox() / "other.db");
    add_programs(other);
    domain::custom::publish(other, ready_class(other).id);
    archive = domain::portability::export_text(other, "0.3.0", time::now()).text;
  }
  const auto listed = [&] {
    return std::ranges::count(call("get_catalog"), "custom-rust",
                              [](const Json& course) { return course.at("id"); });
  };
  ASSERT_EQ(listed(), 0);
  call("import_profile", json::write(Json{{"document", archive}}));
  EXPECT_EQ(listed(), 1);
}

// The learner's own archive restored on the desk it came from changes no tutor: an own class
// published with a command of theirs and never enrolled keeps it, and the seeded classes never
// taken, whose rows hold the tutor the desk had when it began, are no rows of the sheet.
TEST_F(Portability, TheDesksOwnArchiveOnItselfChangesNoTutor) {
  attend("javascript", 9);
  auto brief = rust_brief();
  brief.title = "Replication";
  brief.agent = "custom";
  brief.custom_agent_bin = "replica-tutor";
  const auto id = ready_class(db, brief).id;
  domain::custom::publish(db, id);
  db::set_config(db, "agent", "codex");
  db::set_config(db, "model", "gpt-5.5");
  desk->restart();
  using Tutor = std::tuple<std::string, std::string, std::string>;
  const auto rows = [&] {
    return db.all<Tutor>(
        "SELECT agent, model, custom_agent_bin FROM classroom_programs ORDER BY subject_id");
  };
  const auto before = rows();
  ASSERT_TRUE(lists::contains(before, Tutor{"custom", "opus", "replica-tutor"}));

  const auto archive = files::read(call("export_profile")["path"].get<std::string>());
  EXPECT_EQ(call("inspect_archive", json::write(Json{{"document", archive}}))["programs"],
            Json::array());
  EXPECT_EQ(call("import_profile", json::write(Json{{"document", archive}}))["left_out"],
            Json::array());
  EXPECT_EQ(rows(), before);
}

// The desk puts each published own class in the catalogue from its row as it starts: one that does
// not read, as an edited archive may hold it, would keep it from starting at all.
TEST_F(Portability, AnArchiveWithAPublishedClassThatDoesNotReadChangesNothing) {
  std::string archive;
  std::string id;
  {
    auto other = seeded_database(sandbox() / "other.db");
    add_programs(other);
    id = ready_class(other).id;
    domain::custom::publish(other, id);
    other.run(R"sql(UPDATE custom_courses SET definition_json = '{"id": 5}')sql");
    archive = domain::portability::export_text(other, "0.3.0", time::now()).text;
  }
  attend("javascript", 9);
  const Json before = app_state()["classroom_slots"];
  EXPECT_EQ(rejection("import_profile", json::write(Json{{"document", archive}})),
            fmt::format("this archive holds a published class this build cannot read ({}); "
                        "nothing was changed",
                        id));
  EXPECT_EQ(db.one<std::int64_t>("SELECT COUNT(*) FROM custom_courses"), 0);
  desk->restart();
  EXPECT_EQ(app_state()["classroom_slots"], before);
}

// A narration cut off by the export goes on nowhere: the lesson can be voiced again at once.
TEST_F(Portability, ANarrationUnderWayInTheArchiveCanBeWrittenAgain) {
  std::string archive;
  {
    auto other = seeded_database(sandbox() / "other.db");
    other.run(R"sql(
        INSERT INTO lesson_audio (session_id, engine, lines_json, status, created_at, updated_at)
        VALUES ('study-1', 'piper', '[{"speaker": "teacher", "text": "Hello."}]', 'rendering',
                '2026-03-01T09:00:00Z', '2026-03-01T09:00:00Z'))sql");
    archive = domain::portability::export_text(other, "0.3.0", time::now()).text;
  }
  call("import_profile", json::write(Json{{"document", archive}}));
  const Json audio = desk->call("get_lesson_audio", {{"sessionId", "study-1"}});
  EXPECT_EQ(audio["status"], "failed");
  EXPECT_EQ(audio["error"], "the narration was still under way when its profile was exported");
  EXPECT_EQ(audio["lines"].size(), 1);
}

// The archive carries the records of the narrations and none of their segments, which another
// desk voiced into its own data folder.
TEST_F(Portability, ARestoredNarrationIsLookedForInThisDesksOwnFolder) {
  const auto elsewhere = sandbox() / "other";
  files::make_folders(elsewhere / "audio/study-1");
  files::write_whole(elsewhere / "audio/study-1/seg_000.wav", "RIFF");
  std::string archive;
  {
    auto other = seeded_database(elsewhere / "vellacord.db");
    for (const auto* session : {"study-1", "study/2"}) {
      other.run(R"sql(
          INSERT INTO lesson_audio (session_id, engine, lines_json, audio_dir, status, created_at,
                                    updated_at)
          VALUES (?1, 'piper', '[{"speaker": "teacher", "text": "Hello."}]', ?2, 'ready',
                  '2026-03-01T09:00:00Z', '2026-03-01T09:00:00Z'))sql",
                session, (elsewhere / "audio" / session).string());
    }
    archive = domain::portability::export_text(other, "0.3.0", time::now()).text;
  }
  call("import_profile", json::write(Json{{"document", archive}}));

  // Until its segments are here too, the desk reads the lines itself, as for any that are missing.
  const auto audio = [&] { return desk->call("get_lesson_audio", {{"sessionId", "study-1"}}); };
  EXPECT_EQ(audio()["speak"], true);
  EXPECT_EQ(audio()["lines"][0]["file"], nullptr);
  EXPECT_EQ(db.one<std::optional<std::string>>(
                "SELECT audio_dir FROM lesson_audio WHERE session_id = 'study/2'"),
            std::nullopt);

  const auto own = Desk::data_folder() / "audio/study-1/seg_000.wav";
  files::make_folders(own.parent_path());
  files::write_whole(own, "RIFF");
  EXPECT_EQ(audio()["speak"], false);
  EXPECT_EQ(audio()["lines"][0]["file"], own.string());
}

TEST_F(Portability, ADamagedArchiveChangesNothingAndMakesNoBackup) {
  attend("javascript", 9);
  auto archive = json::parse(files::read(call("export_profile")["path"].get<std::string>()));
  archive["tables"]["classroom_schedule_slots"]["rows"].clear();
  const auto edited = json::write(Json{{"document", json::write(archive)}});
  const std::string damaged =
      "this archive is damaged or was edited after it was written; its contents no longer match "
      "its checksum";
  EXPECT_EQ(rejection("inspect_archive", edited), damaged);
  EXPECT_EQ(rejection("import_profile", edited), damaged);
  EXPECT_EQ(rejection("import_profile", R"({"document": "{}"})"),
            "this file is not a Vellacord Reva archive");
  // The desk's own export, with bytes after it or written twice, is a damaged copy.
  const auto own = files::read(call("export_profile")["path"].get<std::string>());
  for (const auto& text : {own + "x", own + own}) {
    EXPECT_EQ(rejection("inspect_archive", json::write(Json{{"document", text}})),
              "this copy of a Vellacord Reva archive is incomplete or damaged, so it cannot be "
              "read");
  }
  EXPECT_FALSE(files::exists(Desk::data_folder() / "backups"));
  EXPECT_EQ(app_state()["classroom_slots"].size(), 1);
}

TEST_F(Portability, NoProfileIsImportedWhileALessonHoldsTheDesk) {
  const Tutor tutor;
  desk->restart();
  attend("javascript", 9);
  call("set_class_focus_policy", R"({"subjectId": "javascript", "policy": "focused"})");
  const auto archive = files::read(call("export_profile")["path"].get<std::string>());
  book("javascript", 15);
  call("start_classroom_session", R"({"subjectId": "javascript"})");
  const Json booked = app_state()["classroom_slots"];
  const auto sessions = db.one<std::int64_t>("SELECT COUNT(*) FROM classroom_sessions");

  EXPECT_EQ(rejection("import_profile", json::write(Json{{"document", archive}})),
            "Finish, pause or skip the active session before importing a profile.");
  EXPECT_EQ(app_state()["classroom_slots"], booked);
  EXPECT_EQ(db.one<std::int64_t>("SELECT COUNT(*) FROM classroom_sessions"), sessions);
  EXPECT_FALSE(files::exists(Desk::data_folder() / "backups"));
}

// An advisory lesson holds nothing, and is as open as one that holds the desk: it is kept whole,
// and the desk's state says so before an archive is chosen, in the import's own words.
TEST_F(Portability, NoProfileIsImportedWhileAnAdvisoryLessonIsOpen) {
  const Tutor tutor;
  desk->restart();
  attend("javascript", 9);
  const Json archive = {
      {"document", files::read(call("export_profile")["path"].get<std::string>())}};
  EXPECT_EQ(app_state()["restore_refused"], nullptr);
  const Json lesson = call("start_classroom_session", R"({"subjectId": "javascript"})")["lesson"];
  ASSERT_EQ(app_state()["focus"], nullptr) << "the lesson holds the desk";

  const auto refused = desk->rejection("import_profile", archive);
  EXPECT_EQ(refused, "Finish, pause or skip the active session before importing a profile.");
  EXPECT_EQ(app_state()["restore_refused"], refused);
  EXPECT_NO_THROW(desk->call("pause_class_lesson", {{"sessionId", lesson["session_id"]}}));
  EXPECT_EQ(app_state()["restore_refused"], nullptr);
  EXPECT_NO_THROW(desk->call("import_profile", archive));
}

TEST_F(Portability, ALessonSavedAgainNeverReplacesTheFirstFile) {
  add_lesson("Closures: Why & How");
  const Json lesson = {{"source", "classroom"}, {"ownerId", "7"}};
  const auto folder = Desk::data_folder() / "exports/lessons/JavaScript & Browser";

  const Json first = desk->call("export_lesson_csv", lesson);
  EXPECT_EQ(first["file_name"], "js-2024-03-06-closures-why-how.csv");
  EXPECT_EQ(fs::path(first["path"].get<std::string>()),
            folder / "js-2024-03-06-closures-why-how.csv");
  EXPECT_EQ(first["title"], "Closures: Why & How");
  EXPECT_EQ(first["answer_key"], true);
  const auto csv = files::read(folder / "js-2024-03-06-closures-why-how.csv");
  EXPECT_THAT(csv, HasSubstr("\r\nsection,1,,\"'=1+1\",,,,,,,,,,\r\n"));

  std::set<std::string> names;
  for (int time = 0; time < 3; ++time)
    names.insert(desk->call("export_lesson_csv", lesson)["file_name"].get<std::string>());
  EXPECT_EQ(names.size(), 3);
  for (const auto& name : names) {
    EXPECT_THAT(name, MatchesRegex("js-2024-03-06-closures-why-how-[0-9]{6}(-[23])?\\.csv"));
  }
  EXPECT_EQ(files::names_in(folder).size(), 4);
}

TEST_F(Portability, TheLessonScreenReadsTheDocumentAndRevealsWhatWasSaved) {
  add_lesson("Closures");
  const Json lesson = {{"source", "classroom"}, {"ownerId", "7"}};
  const Json document = desk->call("get_lesson_document", lesson);
  EXPECT_THAT(document, Has(R"({"title": "Closures", "topic": "Closures",
                                "class_label": "JavaScript & Browser", "date": "2024-03-06"})"));
  EXPECT_EQ(document["markdown"], "=1+1");
  EXPECT_EQ(desk->rejection("get_lesson_document", {{"source", "classroom"}, {"ownerId", "8"}}),
            "This lesson is no longer on this desk. Open Classes to see what is.");

  install_script("xdg-open", R"(printf '%s\n' "$@" >> "$HOME/opened")");
  const Json saved = desk->call("export_lesson_csv", lesson);
  desk->call("reveal_export", {{"path", saved["path"]}});
  const fs::path opened = home() / "opened";
  ASSERT_TRUE(eventually([&] { return files::exists(opened); }));
  const auto folder = fs::path(saved["path"].get<std::string>()).parent_path();
  EXPECT_EQ(files::read(opened), folder.string() + "\n");

  // Only what the desk exported, and not a word of whether any other path is there.
  for (const auto& elsewhere : {opened, home() / "missing", exports() / "gone.csv",
                                exports() / "lessons/../../vellacord.db"}) {
    EXPECT_EQ(desk->rejection("reveal_export", {{"path", elsewhere.string()}}),
              "That is not a file this desk exported, or it is gone.")
        << elsewhere;
  }
  // The opener of a desktop without a file manager fails at once, as this one does.
  install_script("xdg-open", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3");
  EXPECT_EQ(desk->rejection("reveal_export", {{"path", saved["path"]}}),
            fmt::format("No file manager is there to show it. The file is in ~/{}.",
                        folder.lexically_relative(home()).string()));
}

// With no user folders named, the desktop's own default is "Documents" in the home folder.
TEST_F(Portability, ExportsGoToTheDocumentsFolderForTheLearnerAlone) {
  add_lesson("Closures");
  files::make_folders(home() / "Documents");
  const auto exports = home() / "Documents/Vellacord Reva";
  const Json lesson = {{"source", "classroom"}, {"ownerId", "7"}};
  const auto csv = desk->call("export_lesson_csv", lesson);
  EXPECT_EQ(csv["folder"], "~/Documents/Vellacord Reva/lessons/JavaScript & Browser");
  const auto pdf =
      save_pdf("%PDF-1.7", {{"x-lesson-source", "classroom"}, {"x-lesson-owner", "7"}});
  const auto profile = call("export_profile");
  const auto id = domain::custom::create(db, rust_brief(), "manual").id;
  const auto class_file = desk->call("export_custom_course", {{"id", id}});

  for (const auto& written :
       {csv["path"], pdf["ok"]["path"], profile["path"], class_file["path"]}) {
    const fs::path file = written.get<std::string>();
    EXPECT_THAT(file.string(), StartsWith(exports.string())) << file;
    EXPECT_EQ(fs::status(file).permissions(), files::owner_only_file) << file;
  }
  for (const auto& folder : {exports, exports / "lessons", exports / "lessons/JavaScript & Browser",
                             exports / "classes"}) {
    EXPECT_EQ(fs::status(folder).permissions(), files::owner_only_folder) << folder;
  }
}

TEST_F(Portability, APdfIsTakenOnlyAsTheBytesOfAPdf) {
  add_lesson("Closures");
  const Json lesson = {{"x-lesson-source", "classroom"}, {"x-lesson-owner", "7"}};
  const auto error_of = [](const Json& answer) { return answer.value("error", "(accepted)"); };

  EXPECT_EQ(error_of(save_pdf("%PDF-1.7", {{"x-lesson-owner", "7"}})),
            "missing x-lesson-source header");
  EXPECT_EQ(
      error_of(save_pdf("%PDF-1.7", {{"x-lesson-source", "classroom"}, {"x-lesson-owner", "7\n"}})),
      "missing x-lesson-owner header");
  EXPECT_EQ(error_of(save_pdf("", lesson, false)), "the PDF must be sent as bytes");
  for (const auto* bytes : {"", "%PDF", "<html>"}) {
    EXPECT_EQ(error_of(save_pdf(bytes, lesson)), "that is not a PDF document") << bytes;
  }
  EXPECT_EQ(
      error_of(save_pdf("%PDF-1.7", {{"x-lesson-source", "classroom"}, {"x-lesson-owner", "8"}})),
      "This lesson is no longer on this desk. Open Classes to see what is.");

  const std::string pdf = std::string{"%PDF-1.7\n\0\xff binary", 19};
  const Json saved = save_pdf(pdf, lesson)["ok"];
  EXPECT_EQ(saved["file_name"], "js-2024-03-06-closures.pdf");
  EXPECT_EQ(files::read(saved["path"].get<std::string>()), pdf);
}

}  // namespace
}  // namespace reva::test
