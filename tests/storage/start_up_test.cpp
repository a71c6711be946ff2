/*
 * Starts the desk on a data folder prepared in some state, lets it quit, and looks at the database
 * and files it leaves. What is tested happens during the start: seeding, taking in an earlier
 * profile, tightening file rights and clearing leftovers, so the folder has to be ready before a
 * desk is made. Where the start itself must fail, the headless program is run directly, for its
 * exit status and output.
 */
#include <gmock/gmock.h>

#include "data.hpp"
#include "storage/backup.hpp"
#include "storage/concepts.hpp"
#include "storage/execution_log.hpp"
#include "support/database.hpp"
#include "system/processes/process.hpp"

namespace reva {
namespace {

using test::count;
using test::Desk;

TEST(StartUp, TheFirstStartSeedsTheDatabaseAndTheSecondChangesNothing) {
  Desk desk;
  ASSERT_EQ(desk.quit(), 0);
  Connection db{Desk::database_file()};
  EXPECT_EQ(count(db, "concepts"), 300);

  // Each row becomes one JSON string, so the two tables can be compared as one list. The time of
  // each migration is included, so one applied again would show even under the same version.
  const auto contents = [&] {
    return db.all<std::string>(
        "SELECT json_array(version, applied_at) FROM schema_migrations UNION ALL "
        "SELECT json_array(id, slug, title, times_picked, brief_json) FROM concepts");
  };
  const auto before = contents();
  desk.restart();
  ASSERT_EQ(desk.quit(), 0);
  EXPECT_EQ(contents(), before);
  EXPECT_FALSE(files::exists(Desk::data_folder() / "backups"));
}

TEST(StartUp, TheStudyDataIsForItsLearnerAlone) {
  const auto rights = [](const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
  };
  const auto expect_private = [&] {
    EXPECT_EQ(rights(Desk::data_folder()), fs::perms::owner_all);
    // SQLite normally removes the last two files when the last connection closes, so this check
    // has to run while a desk is up.
    for (const auto* suffix : {"", "-wal", "-shm"}) {
      EXPECT_EQ(rights(Desk::database_file().string() + suffix),
                fs::perms::owner_read | fs::perms::owner_write)
          << suffix;
    }
  };
  {
    Desk desk;
    desk.call("get_app_state");
    expect_private();
  }

  // As an earlier build left them, open to every user of the machine.
  constexpr auto open_to_all = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
  fs::permissions(Desk::data_folder(), open_to_all);
  // The folder gets 0755; without the owner's execute bit the database gets 0655. Both exist
  // already, so the start must change their rights and not just create new files with the right
  // ones.
  fs::permissions(Desk::database_file(), open_to_all & ~fs::perms::owner_exec);
  files::write_whole(Desk::database_file().string() + "-wal", "");
  fs::permissions(Desk::database_file().string() + "-wal", fs::perms::all);
  Desk desk;
  desk.call("get_app_state");
  expect_private();
}

TEST(StartUp, AnEarlierProfileIsAdoptedUpgradedAndSeeded) {
  files::make_folders(Desk::data_folder());
  {
    Connection earlier{Desk::data_folder() / "tambrel.db"};
    test::load(earlier, "before_the_ledger.sql");
  }
  // The temporary desk is gone at the end of this statement, before the test opens the database
  // itself.
  ASSERT_EQ(Desk{}.quit(), 0);

  Connection db{Desk::database_file()};
  const auto sharding = db::get_concept(db, 7).value();
  EXPECT_EQ(sharding.times_picked, 3);
  EXPECT_EQ(sharding.brief->validate(), std::nullopt);
  EXPECT_EQ(count(db, "concepts"), 300);
  EXPECT_THAT(test::files_in(Desk::data_folder() / "backups"), testing::SizeIs(1));
}

TEST(StartUp, OnAFullDiskSaysSoAndAdoptsTheEarlierProfileTheNextTime) {
  files::make_folders(Desk::data_folder());
  {
    Connection earlier{Desk::data_folder() / "tambrel.db"};
    test::load(earlier, "before_the_ledger.sql");
  }
  // A file size limit of zero makes writes to regular files fail, as on a full disk. Such a write
  // also raises XFSZ, which would kill the program; ignoring it, which lasts through exec, turns
  // it into an error the program can report. Output through a pipe is not limited.
  const auto cramped = test::install_script("cramped", R"(trap '' XFSZ; ulimit -f 0; exec "$1")");
  const auto failed = process::run({cramped, {test::build_folder() / "vellacord-headless"}},
                                   {.limit = std::chrono::minutes{5}});
  EXPECT_EQ(failed.status, 1);
  EXPECT_THAT(failed.output, testing::HasSubstr("Vellacord Reva could not start"));

  // This start has no limit. The failed one must not have left a database that would be taken for
  // the learner's own and keep the earlier profile from being adopted.
  ASSERT_EQ(Desk{}.quit(), 0);
  Connection db{Desk::database_file()};
  EXPECT_EQ(db::get_concept(db, 7).value().times_picked, 3);
}

// Neither the desk's own database nor the earlier product's that the first start takes in is
// opened past a pipe beside it: the start ends at once, in words that name it, and makes nothing.
TEST(StartUp, APipeInThePlaceOfAJournalEndsTheStartInWordsThatNameIt) {
  for (const auto* beside : {"vellacord.db-wal", "tambrel.db-journal"}) {
    SCOPED_TRACE(beside);
    const auto folder = Desk::data_folder();
    files::remove(folder);
    files::make_folders(folder);
    if (std::string_view{beside}.starts_with("tambrel")) {
      Connection earlier{folder / "tambrel.db"};
      // Loaded before the pipe is made, because SQLite may need the journal's name for itself
      // while it writes this database.
      test::load(earlier, "before_the_ledger.sql");
    }
    const test::PipeLetGo pipe{folder / beside};
    const auto started = std::chrono::steady_clock::now();
    const auto failed = process::run({test::build_folder() / "vellacord-headless", {}},
                                     {.limit = std::chrono::minutes{1}});
    // Opening a pipe with nobody at its other end can block, so a start that tried would run on
    // towards the one-minute limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{4});
    EXPECT_EQ(failed.status, 1);
    EXPECT_THAT(failed.output, testing::HasSubstr(fmt::format("{} is a named pipe, not a file",
                                                              (folder / beside).string())));
    EXPECT_FALSE(files::exists(Desk::database_file()));
  }
}

// A kill while the database was being copied, before an import or an upgrade, leaves the copy
// under its unfinished name, which no backup is ever known by.
TEST(StartUp, ABackupCopyCutOffByAKillIsRemovedAndTheBackupsStay) {
  const auto folder = Desk::data_folder() / "backups";
  {
    Connection db = test::seeded_database();
    storage::migrations::publish_backup(Desk::database_file(), "before-import");
  }
  const auto kept = test::files_in(folder);
  // Only the ending marks this copy as unfinished. The journal beside it must go too, while the
  // finished backup and the learner's notes stay.
  const auto cut = folder / "vellacord.db.before-import.20260301T093000.250000000Z-00ff.partial";
  files::write_whole(cut, std::string(4096, 'x'));
  files::write_whole(cut.string() + "-journal", "");
  files::write_whole(folder / "notes.txt", "the learner's own");
  ASSERT_EQ(Desk{}.quit(), 0);
  auto expected = kept;
  expected.push_back(folder / "notes.txt");
  EXPECT_THAT(test::files_in(folder), testing::UnorderedElementsAreArray(expected));
}

// A kill while a voice was previewed, or an engine or the video tools were installed, leaves their
// work under names that only the desk gives.
TEST(StartUp, WorkThatAKillCutOffIsRemovedAndAllElseStays) {
  const auto data = Desk::data_folder();
  const auto leave = [](const fs::path& file, std::string_view content) {
    files::make_folders(file.parent_path());
    files::write_whole(file, content);
  };
  // The leftovers carry a tag of 32 characters. The kept names below share their beginnings but
  // end in "notes" or "mine", so a matching beginning alone must not get a folder removed.
  const std::string tag(32, 'e');
  const std::vector<fs::path> cut_off_folders = {
      data / "audio/preview/piper" / (".rendering-" + tag), data / (".vibevoice-source-" + tag),
      data / "video-tools/downloads"};
  for (const auto& folder : cut_off_folders) leave(folder / "part", "x");
  const auto unfinished_marker = data / "video-tools/state/chrome.json.partial";
  leave(unfinished_marker, "{}");
  const std::vector<fs::path> kept = {data / "audio/preview/piper/en_GB-alan-medium/0000.wav",
                                      data / "audio/preview/piper/.rendering-notes/0000.wav",
                                      data / ".vibevoice-source-mine/notes.txt",
                                      data / "video-tools/state/chrome.json",
                                      data / "notes.partial"};
  for (const auto& file : kept) leave(file, "kept");

  ASSERT_EQ(Desk{}.quit(), 0);
  for (const auto& folder : cut_off_folders) EXPECT_FALSE(fs::exists(folder)) << folder;
  EXPECT_FALSE(fs::exists(unfinished_marker));
  for (const auto& file : kept) EXPECT_EQ(files::try_read(file), "kept") << file;
}

TEST(StartUp, OldLogLinesAreCleared) {
  Connection db = test::seeded_database();
  // The two lines lie a day either side of 30 days: the one 31 days old goes and the one 29 days
  // old stays.
  execution_log::append(db, std::nullopt, "old", time::now() - std::chrono::days{31});
  execution_log::append(db, std::nullopt, "recent", time::now() - std::chrono::days{29});
  ASSERT_EQ(Desk{}.quit(), 0);
  EXPECT_THAT(db.all<std::string>("SELECT line FROM execution_log_lines"),
              testing::ElementsAre("recent"));
}

}  // namespace
}  // namespace reva
