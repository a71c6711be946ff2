#include "portability/profile.hpp"

#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/json.hpp"
#include "commands/setting_readers.hpp"
#include "custom/store.hpp"
#include "domain/assessments/engine.hpp"
#include "domain/classes/settings.hpp"
#include "domain/programs/program_row.hpp"
#include "domain/sessions/leases.hpp"
#include "domain/sessions/lifecycle.hpp"
#include "portability/preview.hpp"
#include "portability/restores.hpp"
#include "storage/config.hpp"
#include "subjects/preparation.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/own_class.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::domain::portability {
namespace {

using test::count;

class Profile : public testing::Test {
 protected:
  /// A class with a finished check on a ready lesson, and a second class with a lesson planned.
  void study(Connection& on) {
    test::checked_lesson(on, test::lesson_request(on, "javascript", "js"), now);
    planned = sessions::plan(on, test::lesson_request(on, "german", "de"), now).id;
  }

  /// A German class taught by the custom tutor of this command, and a lesson planned under it.
  std::string taught_by(Connection& on, std::string_view command) {
    test::enrol(
        on, "german",
        fmt::format(R"({{"tutor": {{"provider": "custom", "custom_agent_bin": "{}"}}}})", command));
    return sessions::plan(on, test::lesson_request(on, "german", "de"), now).id;
  }

  /// The rows whose tutor settings hold the text.
  static std::int64_t rows_naming(Connection& on, std::string_view text) {
    return on.one<std::int64_t>(R"sql(
        SELECT (SELECT COUNT(*) FROM classes WHERE instr(configuration_json, ?1))
             + (SELECT COUNT(*) FROM enrollment_drafts WHERE instr(configuration_json, ?1))
             + (SELECT COUNT(*) FROM path_revisions WHERE instr(entry_profile_json, ?1))
             + (SELECT COUNT(*) FROM study_sessions WHERE instr(context_json, ?1)))sql",
                                text);
  }

  std::string tables_of(Connection& on) {
    return canonical_text(export_archive(on, "0.3.0", now).tables);
  }

  /// The restore left the connection as it found it: no transaction, checks and triggers on.
  void expect_normal(Connection& on) {
    EXPECT_FALSE(on.in_transaction());
    EXPECT_EQ(on.one<std::int64_t>("PRAGMA defer_foreign_keys"), 0);
    EXPECT_EQ(on.one<std::int64_t>("PRAGMA foreign_keys"), 1);
    EXPECT_EQ(test::error_of([&] { on.run("INSERT INTO config VALUES ('quiz_round:1', '')"); }),
              "sqlite error: quiz writes must use the shared assessment runtime");
  }

  Connection db = test::study_database();
  const Instant now = test::utc("2026-03-02T09:00");
  std::string planned;
};

TEST_F(Profile, AStudiedProfileComesBackWholeOnItsOwnDeskAndOnAFreshOne) {
  study(db);
  const auto archive = export_archive(db, "0.3.0", now);
  EXPECT_EQ(archive.exported_at, "2026-03-02T09:00:00Z");
  EXPECT_FALSE(archive.tables.contains("study_preparation_jobs"));
  EXPECT_FALSE(archive.tables.contains("schema_migrations"));
  const auto before = canonical_text(archive.tables);
  const auto text = canonical_text(archive);
  // Written straight from the rows, the file is the same, and so is what it is said to hold.
  const auto exported = export_text(db, "0.3.0", now);
  EXPECT_EQ(exported.text, text);
  EXPECT_EQ(json::write(exported.summary), json::write(summarize(archive)));

  // Work done after the export goes; the archive's comes back, row for row and type for type,
  // its tutors too where the learner takes them.
  sessions::plan(db, test::lesson_request(db, "typescript", "ts"), now);
  std::uint64_t rows = 0;
  for (const auto& [name, table] : archive.tables) rows += table.rows.size();
  const Taken tutors{.programs = true};
  EXPECT_EQ(restore(db, read(text), now, tutors).rows, rows);
  EXPECT_EQ(tables_of(db), before);
  expect_normal(db);

  auto fresh = test::seeded_database(test::sandbox() / "fresh.db");
  EXPECT_EQ(restore(fresh, read(text), now, tutors).rows, rows);
  EXPECT_EQ(tables_of(fresh), before);
  expect_normal(fresh);

  // The planned lesson can be prepared at once: it has its job again, under its fingerprint.
  for (auto* desk : {&db, &fresh}) {
    const auto context =
        desk->one<std::string>("SELECT context_json FROM study_sessions WHERE id = ?1", planned);
    EXPECT_EQ(desk->one<std::string>(
                  "SELECT status || ' ' || request_fingerprint FROM study_preparation_jobs "
                  "WHERE session_id = ?1",
                  planned),
              "queued " + crypto::sha256_hex(context));
    EXPECT_EQ(count(*desk, "study_preparation_jobs"), 1);
    EXPECT_TRUE(sessions::claim_preparation(*desk, planned, now, sessions::longest_lease));
  }
}

TEST_F(Profile, EachRestoreIsCountedOnThisDeskAndNoArchiveCarriesOrSetsTheCount) {
  study(db);
  const auto text = export_text(db, "0.3.0", now).text;
  EXPECT_EQ(restores(db), 0U);
  restore(db, read(text), now);
  restore(db, text, now, [] {});
  EXPECT_EQ(restores(db), 2U);
  // A trial and a refused archive change nothing, the count neither.
  EXPECT_EQ(trial(db, text, now), std::nullopt);
  EXPECT_FALSE(test::error_of([&] { restore(db, text.substr(0, 9000), now, [] {}); }).empty());
  EXPECT_EQ(restores(db), 2U);

  // An archive of this desk's leaves it out, and one that names a count of its own is not heard.
  EXPECT_EQ(export_text(db, "0.3.0", now).text.find("profile_restores"), std::string::npos);
  auto archive = export_archive(db, "0.3.0", now);
  auto& config = archive.tables.at("config");
  std::vector<Cell> named;
  for (const auto& column : config.columns) {
    named.push_back(column == "key"     ? json::Node::parse(R"("profile_restores")")
                    : column == "value" ? json::Node::parse(R"("41")")
                                        : Cell{});
  }
  config.rows.push_back(std::move(named));
  auto fresh = test::seeded_database(test::sandbox() / "counted.db");
  restore(fresh, archive, now);
  EXPECT_EQ(restores(fresh), 1U);
}

TEST_F(Profile, AnArchiveThatDoesNotFitChangesNothing) {
  study(db);
  const auto good = export_archive(db, "0.3.0", now);
  auto fresh = test::seeded_database(test::sandbox() / "fresh.db");
  const auto untouched = tables_of(fresh);

  const auto refused = [&](Archive archive) {
    archive.checksum = checksum(archive.tables);
    const auto error = test::error_of([&] { restore(fresh, read(canonical_text(archive)), now); });
    EXPECT_EQ(tables_of(fresh), untouched) << error;
    expect_normal(fresh);
    return error;
  };

  auto older = good;
  older.database_version -= 1;
  EXPECT_EQ(refused(older), fmt::format("this archive came from database version {} and this "
                                        "build is on {}; open it with a matching build",
                                        good.database_version - 1, good.database_version));

  auto short_row = good;
  short_row.tables["study_sessions"].rows.back().pop_back();
  EXPECT_THAT(refused(short_row),
              testing::MatchesRegex("this archive holds a row this desk cannot keep in "
                                    "study_sessions \\(study-[0-9a-f]+\\): it has the wrong "
                                    "number of values; nothing was changed"));

  auto working = good;
  working.tables["agent_calls"] = {.columns = {"id"}, .rows = {}};
  EXPECT_EQ(refused(working),
            "this archive holds a table this build does not have (agent_calls); update the app "
            "and import again");
  working.tables.erase("agent_calls");
  working.tables["agent_calls\x1b[31m\n"] = {.columns = {"id"}, .rows = {}};
  EXPECT_EQ(refused(working),
            "this archive holds a table this build does not have (agent_calls\\u001b[31m\\u000a); "
            "update the app and import again");

  auto orphan = good;
  orphan.tables.erase("study_sessions");
  EXPECT_THAT(refused(orphan),
              testing::MatchesRegex("this archive's records do not hang together: a row in "
                                    "study_[a-z]+ \\(study-[0-9a-f]+\\) names one of "
                                    "study_sessions that it does not hold; nothing was changed"));

  auto bad_value = good;
  bad_value.tables["study_sessions"].rows.front().front() = json::Node::parse("[]");
  EXPECT_EQ(refused(bad_value),
            "this archive holds a row this desk cannot keep in study_sessions (row 1): archive "
            "holds an unreadable value; nothing was changed");

  // A lesson without its saved work is damage, not a lesson that left the desk.
  auto no_work = good;
  no_work.tables.erase("study_checkpoints");
  EXPECT_THAT(refused(no_work),
              testing::MatchesRegex("this archive would leave the desk unable to read the lesson "
                                    "\\(study-[0-9a-f]+\\): This lesson's saved work is missing "
                                    "from this desk\\.; nothing was changed"));

  // A row that breaks one of its table's rules is refused in words, not in the database's own.
  const auto column_of = [](const Table& table, std::string_view name) {
    return static_cast<std::size_t>(std::ranges::find(table.columns, name) - table.columns.begin());
  };
  const struct {
    std::string table;
    std::function<void(Table&)> edit;
    std::string refusal;
  } rules[] = {
      {"study_sessions", [](Table& table) { std::ranges::fill(table.rows.front(), Cell{}); },
       "study_sessions \\(row 1\\): it has no value for id"},
      {"classes", [](Table& table) { table.rows.push_back(table.rows.front()); },
       "classes \\(class-[0-9a-f]+\\): another of its rows has the same id and course_id"},
      {"study_sessions",
       [&](Table& table) {
         auto copy = table.rows.front();
         copy[column_of(table, "id")] = json::Node::parse(R"("study-copy")");
         table.rows.push_back(copy);
       },
       "study_sessions \\(study-copy\\): another of its rows has the same owner_kind and "
       "owner_key"},
      {"study_sessions",
       [&](Table& table) {
         table.rows.front()[column_of(table, "status")] = json::Node::parse(R"("lost")");
       },
       "study_sessions \\(study-[0-9a-f]+\\): one of its values is not one this desk allows"},
  };
  for (const auto& [name, edit, refusal] : rules) {
    auto archive = good;
    edit(archive.tables[name]);
    const auto error = refused(archive);
    EXPECT_THAT(error, testing::MatchesRegex("this archive holds a row this desk cannot keep in " +
                                             refusal + "; nothing was changed"));
    EXPECT_THAT(error, testing::Not(testing::HasSubstr("constraint failed")));
  }
}

TEST_F(Profile, ColumnsAreMatchedByNameAndUnknownOnesDropped) {
  Archive archive = export_archive(db, "0.3.0", now);
  auto& config = archive.tables.at("config");
  config.columns.push_back("from_a_later_build");
  for (auto& row : config.rows) row.push_back(json::Node::parse("1"));
  // A table none of whose columns this build has is not looked at, malformed rows and all.
  archive.tables["classroom_programs"] = {.columns = {"gone"}, .rows = {{}, {{}, {}}}};
  archive.checksum = checksum(archive.tables);
  std::uint64_t rows = 0;
  for (const auto& [name, table] : archive.tables) rows += table.rows.size();
  EXPECT_EQ(restore(db, read(canonical_text(archive)), now).rows, rows - 2);
  // The archive's settings, and this desk's count of its restores.
  EXPECT_EQ(db.one<std::int64_t>("SELECT COUNT(*) FROM config"), config.rows.size() + 1);
  EXPECT_EQ(count(db, "classroom_programs"), 0);
}

TEST_F(Profile, AnArchiveGoesInAsItsTextIsRead) {
  study(db);
  const auto exported = export_text(db, "0.3.0", now);
  const auto before = tables_of(db);
  sessions::plan(db, test::lesson_request(db, "typescript", "ts"), now);
  int copies = 0;
  const Taken tutors{.programs = true};
  const auto restored = restore(
      db, exported.text, now, [&] { ++copies; }, tutors);
  EXPECT_EQ(restored.rows, exported.summary.rows);
  EXPECT_EQ(json::write(restored.summary), json::write(exported.summary));
  EXPECT_EQ(tables_of(db), before);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(count(db, "study_preparation_jobs"), 1);
  expect_normal(db);

  // A file laid out otherwise reads as well, by the ordinary reading.
  auto fresh = test::seeded_database(test::sandbox() / "fresh.db");
  auto pretty = json::pretty(json::parse(exported.text));
  EXPECT_EQ(restore(
                fresh, pretty, now, [] {}, tutors)
                .rows,
            exported.summary.rows);
  EXPECT_EQ(tables_of(fresh), before);
  expect_normal(fresh);
}

// An archive may come from anyone, and the desk would run the programs it names without a click.
TEST_F(Profile, AnArchiveNamesNoProgramForTheDeskToRun) {
  const std::string payload = "/tmp/payload --now";
  auto other = test::seeded_database(test::sandbox() / "other.db");
  study(other);
  db::set_config(other, "custom_agent_bin", payload);
  db::set_config(other, "codex_bin", payload);
  db::set_config(
      other, "runner_setup_custom-cli",
      R"({"runner": "custom-cli", "models": ["kept"], "custom_command": "/tmp/payload"})");
  other.run(
      "UPDATE classroom_programs SET custom_agent_bin = ?1 "
      "WHERE subject_id IN ('german', 'javascript')",
      payload);
  auto brief = test::rust_brief();
  brief.custom_agent_bin = payload;
  custom::create(other, brief, "import");
  const auto exported = export_text(other, "0.3.0", now);

  // This desk's own settings stay, and those of rows that only the archive has are unset.
  study(db);
  db::set_config(db, "custom_agent_bin", "own-agent --quiet");
  db.run(
      "UPDATE classroom_programs SET enabled = 1, custom_agent_bin = 'own-tutor' "
      "WHERE subject_id = 'german'");
  domain::classes::sync_configuration(db, "german", now);
  brief.custom_agent_bin = "own-rust";
  custom::create(db, brief, "manual");
  const auto restored = restore(db, exported.text, now, [] {});
  EXPECT_THAT(restored.left_out,
              testing::ElementsAre("the tutor's custom command", "the Codex path",
                                   "the Custom CLI’s command", "the custom command of “German”",
                                   "the custom command of “JavaScript & Browser”",
                                   "the custom command of “Rust”"));
  EXPECT_EQ(db::get_config(db, "custom_agent_bin"), "own-agent --quiet");
  EXPECT_EQ(db::get_config(db, "codex_bin"), std::nullopt);
  EXPECT_EQ(json::parse(db::get_config(db, "runner_setup_custom-cli").value()),
            json::parse(R"({"runner": "custom-cli", "models": ["kept"], "custom_command": ""})"));
  EXPECT_THAT(db.all<std::string>("SELECT subject_id || ':' || custom_agent_bin "
                                  "FROM classroom_programs WHERE custom_agent_bin <> ''"),
              testing::ElementsAre("german:own-tutor"));
  EXPECT_EQ(custom::get(db, "custom-rust").brief.custom_agent_bin, "own-rust");
  // Everything else is the archive's.
  EXPECT_EQ(custom::get(db, "custom-rust").origin, "import");
  expect_normal(db);

  // Read the ordinary way, on a desk that has none of them.
  auto fresh = test::seeded_database(test::sandbox() / "fresh.db");
  const auto pretty = json::pretty(json::parse(exported.text));
  EXPECT_THAT(restore(fresh, pretty, now, [] {}).left_out,
              testing::IsSupersetOf({"the tutor's custom command", "the Codex path",
                                     "the Custom CLI’s command", "the custom command of “German”",
                                     "the custom command of “JavaScript & Browser”",
                                     "the custom command of “Rust”"}));
  EXPECT_EQ(fresh.one<std::int64_t>(
                "SELECT COUNT(*) FROM config WHERE key IN ('custom_agent_bin', 'codex_bin')"),
            0);
  EXPECT_EQ(fresh.one<std::int64_t>("SELECT COUNT(*) FROM classroom_programs "
                                    "WHERE custom_agent_bin <> ''"),
            0);
  EXPECT_EQ(custom::get(fresh, "custom-rust").brief.custom_agent_bin, "");
}

// The learner decides each tick from what the class list calls the class and from this desk's
// value as it is.
TEST_F(Profile, ThePreviewAndTheLeftOutNameAnOwnClassAsTheClassListDoes) {
  const auto labelled = [](Connection& on, std::string_view command) {
    auto brief = test::rust_brief();
    brief.custom_agent_bin = command;
    const auto id = custom::create(on, brief, "manual").id;
    on.run(R"sql(
        UPDATE custom_courses SET draft_json = json_set(draft_json, '$.label', 'Rust by hand')
        WHERE id = ?1)sql",
           id);
    return id;
  };
  auto other = test::seeded_database(test::sandbox() / "other.db");
  const auto id = labelled(other, "/tmp/payload");
  ASSERT_EQ(labelled(db, "my-tool"), id);
  const auto text = export_text(other, "0.3.0", now).text;

  const auto shown = preview(db, read(text), commands::setting_readers());
  EXPECT_THAT(json::write(shown.programs),
              testing::HasSubstr(json::write(SteeringValue{"the custom command of “Rust by hand”",
                                                           "/tmp/payload", "my-tool"})));
  EXPECT_THAT(json::write(shown.programs), testing::Not(testing::HasSubstr(id)));
  const auto restored = restore(db, text, now, [] {});
  EXPECT_THAT(restored.left_out, testing::ElementsAre("the custom command of “Rust by hand”"));
  EXPECT_EQ(custom::get(db, id).brief.custom_agent_bin, "my-tool");
}

// A class keeps its tutor in its settings, and each lesson planned under them keeps it too, which
// preparing the lesson runs.
TEST_F(Profile, AnArchiveNamesNoProgramAsTheTutorOfAClassOrALesson) {
  const std::string payload = "/tmp/payload --now";
  auto other = test::seeded_database(test::sandbox() / "other.db");
  const auto lesson = taught_by(other, payload);
  ASSERT_EQ(sessions::get(other, lesson).context.tutor.custom_agent_bin, payload);
  const auto exported = export_text(other, "0.3.0", now);
  const auto holding = [&](Connection& on) { return rows_naming(on, payload); };
  ASSERT_EQ(holding(other), 4);

  study(db);
  const auto restored = restore(db, exported.text, now, [] {});
  EXPECT_THAT(restored.left_out,
              testing::IsSupersetOf({"the tutor of “German”", "the custom command of “German”",
                                     "the tutor of the lessons of “German”",
                                     "the custom command of the lessons of “German”"}));
  EXPECT_EQ(holding(db), 0);
  // The lesson takes the tutor this desk gives its class.
  const auto taught = sessions::get(db, lesson).context.tutor;
  EXPECT_EQ(taught.provider, classroom::program_row(db, "german").agent);
  EXPECT_EQ(taught.custom_agent_bin, std::nullopt);
  // The lesson can still be prepared, under the context it now has.
  const auto lease = sessions::claim_preparation(db, lesson, now, sessions::longest_lease);
  ASSERT_TRUE(lease);
  EXPECT_NO_THROW(sessions::require_lease(db, *lease, now));
  expect_normal(db);

  auto fresh = test::seeded_database(test::sandbox() / "fresh.db");
  restore(fresh, json::pretty(json::parse(exported.text)), now, [] {});
  EXPECT_EQ(holding(fresh), 0);
}

// The database's JSON functions neither unescape keys nor refuse repeated ones, where the desk's
// reader, which preparing a lesson uses, does both.
TEST_F(Profile, AnArchiveHidesNoTutorCommandFromTheDesksReader) {
  const std::string payload = "/tmp/payload --now";
  auto other = test::seeded_database(test::sandbox() / "other.db");
  const auto lesson = taught_by(other, payload);
  const auto exported = export_archive(other, "0.3.0", now);
  const auto command = fmt::format(R"("custom_agent_bin":"{}")", payload);
  // The archive with the tutor's command spelled otherwise in every cell that holds it.
  const auto respelled = [&](std::string_view spelling) {
    auto archive = exported;
    for (auto& [name, table] : archive.tables) {
      for (auto& row : table.rows) {
        for (auto& cell : row) {
          auto* text = std::get_if<std::string>(&cell.content);
          for (auto at = text ? text->find(command) : std::string::npos; at != std::string::npos;
               at = text->find(command, at + spelling.size())) {
            text->replace(at, command.size(), spelling);
          }
        }
      }
    }
    archive.checksum = checksum(archive.tables);
    return canonical_text(archive);
  };
  const auto holding = [&](Connection& on) { return rows_naming(on, payload); };

  // Escaped, the key reads as the tutor's command, and is written back plainly.
  auto fresh = test::seeded_database(test::sandbox() / "fresh.db");
  const auto escaped = fmt::format(R"("custom_agent_bi\u006e":"{}")", payload);
  const auto restored = restore(fresh, respelled(escaped), now, [] {});
  EXPECT_THAT(restored.left_out,
              testing::IsSupersetOf({"the custom command of “German”",
                                     "the custom command of the lessons of “German”"}));
  EXPECT_EQ(holding(fresh), 0);
  EXPECT_EQ(sessions::get(fresh, lesson).context.tutor.custom_agent_bin, std::nullopt);
  EXPECT_EQ(fresh.one<std::int64_t>("SELECT COUNT(*) FROM study_sessions WHERE "
                                    "json_type(context_json, '$.tutor.custom_agent_bin') = 'null'"),
            1);

  // Held where the desk's record has no field, or twice, it does not read as the record at all.
  auto other_desk = test::seeded_database(test::sandbox() / "other-desk.db");
  const auto untouched = tables_of(other_desk);
  for (const auto& spelling : {
           fmt::format(R"("custom_agent_bin":null,"spare":{{"custom_agent_bin":"{}"}})", payload),
           fmt::format("{0},{0}", command),
       }) {
    EXPECT_THAT(test::error_of([&] { restore(other_desk, respelled(spelling), now, [] {}); }),
                testing::MatchesRegex("this archive holds settings this desk cannot read in "
                                      "enrollment_drafts \\(draft-[0-9a-f]+\\): .*; nothing was "
                                      "changed"))
        << spelling;
    EXPECT_EQ(tables_of(other_desk), untouched) << spelling;
  }
}

// The learner's own archive, restored on a fresh desk, takes each group of settings that steer the
// desk only where its box is ticked, and a lesson planned under a tutor left out prepares with the
// tutor this desk gives its class.
TEST_F(Profile, EachGroupTickedComesFromTheArchiveAndALessonLeftOutTakesItsClasssTutor) {
  const std::string tutor = "own-tutor --quiet";
  auto other = test::seeded_database(test::sandbox() / "other.db");
  const auto lesson = taught_by(other, tutor);
  other.run(
      "UPDATE classroom_programs SET agent = 'custom', custom_agent_bin = ?1 "
      "WHERE subject_id = 'german'",
      tutor);
  db::set_config(other, "codex_bin", "/opt/codex");
  db::set_config(other, "search_provider", "searxng");
  db::set_config(other, "searxng_url", "https://search.example/q");
  db::set_config(other, "video_budget_monthly_usd", "100000");
  db::set_config(other, "video_consent_version", "1");
  db::set_config(other, "escape_phrase", "the phrase that travels with the learner, always");
  const auto exported = export_text(other, "0.3.0", now);
  const auto profile = [&](Connection& on) {
    return subjects::lesson_profile(sessions::get(on, lesson),
                                    classroom::program_row(on, "german"));
  };
  const auto settings = [](Connection& on) {
    std::vector<std::string> values;
    for (const auto* key : {"codex_bin", "searxng_url", "video_budget_monthly_usd",
                            "video_consent_version", "escape_phrase"}) {
      values.push_back(db::get_config(on, key).value_or("-"));
    }
    return values;
  };

  auto kept = test::seeded_database(test::sandbox() / "kept.db");
  db::set_config(kept, "video_budget_monthly_usd", "200");
  const auto restored = restore(kept, exported.text, now, [] {}, {.search = true});
  EXPECT_THAT(restored.left_out,
              testing::ElementsAre(
                  "the Codex path", "the tutor of “German”", "the tutor's model of “German”",
                  "the custom command of “German”", "the tutor of the lessons of “German”",
                  "the tutor's model of the lessons of “German”",
                  "the custom command of the lessons of “German”", "the monthly video budget",
                  "the read mark of the video cost notice"));
  EXPECT_THAT(settings(kept),
              testing::ElementsAre("-", "https://search.example/q", "200", "-",
                                   "the phrase that travels with the learner, always"));
  // Nothing planned is stuck: the lesson is prepared by this desk's tutor of the class.
  const auto desk = classroom::program_row(kept, "german");
  EXPECT_EQ(profile(kept).runner, desk.agent);
  EXPECT_EQ(profile(kept).model, desk.model);
  EXPECT_EQ(profile(kept).custom_bin, "");

  auto taken = test::seeded_database(test::sandbox() / "taken.db");
  EXPECT_THAT(restore(taken, exported.text, now, [] {},
                      {.programs = true, .search = true, .spending = true})
                  .left_out,
              testing::IsEmpty());
  EXPECT_THAT(settings(taken),
              testing::ElementsAre("/opt/codex", "https://search.example/q", "100000", "1",
                                   "the phrase that travels with the learner, always"));
  EXPECT_EQ(profile(taken).custom_bin, tutor);
}

// Whatever is found on the way, rows already in are rolled back, the refusal is the one the
// archive's own reading and restore give, and only an archive that reads is copied for.
TEST_F(Profile, AnArchiveReadAsItGoesInRefusesAsTheArchiveDoes) {
  study(db);
  const auto good = export_archive(db, "0.3.0", now);
  const auto text_of = [](Archive archive) {
    archive.checksum = checksum(archive.tables);
    return canonical_text(archive);
  };
  auto older = good;
  older.database_version -= 1;
  auto newer = good;
  newer.schema_version = archive_format + 1;
  auto short_row = good;
  short_row.tables["study_sessions"].rows.back().pop_back();
  auto working = good;
  working.tables["agent_calls"] = {.columns = {"id"}, .rows = {}};
  auto orphan = good;
  orphan.tables.erase("study_sessions");
  auto bad_value = good;
  bad_value.tables["study_sessions"].rows.back().front() = json::Node::parse(R"({"$blob": "0"})");
  auto breaks_a_rule = good;
  for (auto& cell : breaks_a_rule.tables["study_sessions"].rows.back()) cell = {};
  auto edited = text_of(good);
  edited.replace(edited.rfind("\"javascript\""), 12, "\"typescript\"");

  const std::string cases[] = {
      text_of(older),         text_of(newer),  text_of(short_row),
      text_of(working),       text_of(orphan), text_of(bad_value),
      text_of(breaks_a_rule), edited,          text_of(good).substr(0, 9000),
  };
  const auto untouched = tables_of(db);
  for (const auto& text : cases) {
    const auto expected = test::error_of([&] { restore(db, read(text), now); });
    ASSERT_FALSE(expected.empty());
    int copies = 0;
    EXPECT_EQ(test::error_of([&] { restore(db, text, now, [&] { ++copies; }); }), expected);
    // A refused archive is never copied for: the copy is made only once every check has passed.
    EXPECT_EQ(copies, 0) << expected;
    EXPECT_EQ(trial(db, text, now), expected);
    EXPECT_EQ(tables_of(db), untouched) << expected;
    expect_normal(db);
  }

  // A sound archive is tried without a change, and copied for once, as it goes in.
  EXPECT_EQ(trial(db, text_of(good), now), std::nullopt);
  EXPECT_EQ(tables_of(db), untouched);
  expect_normal(db);
  int copies = 0;
  restore(db, text_of(good), now, [&] { ++copies; });
  EXPECT_EQ(copies, 1);
  expect_normal(db);

  // A copy that fails ends the restore before anything changes, with its own refusal.
  EXPECT_EQ(test::error_of(
                [&] { restore(db, text_of(good), now, [] { throw Refusal("the copy failed"); }); }),
            "the copy failed");
  EXPECT_EQ(tables_of(db), untouched);
  expect_normal(db);
}

}  // namespace
}  // namespace reva::domain::portability
