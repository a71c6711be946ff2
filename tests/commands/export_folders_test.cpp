/*
 * Checks where exports are written and how their folders and files are named. export_directory
 * chooses the folder, class_folder turns a class title into a single path part, and fresh_path
 * picks a file name not yet taken. The first test adds one folder setting after another to the
 * same sandbox, so its steps depend on their order.
 */
#include "commands/export_folders.hpp"

#include <gmock/gmock.h>

#include "support/sandbox.hpp"

namespace reva::commands::portability {
namespace {

TEST(ExportFolders, ExportsGoToTheDocumentsFolderOrElseTheDataFolder) {
  const auto data = test::sandbox() / "data";
  // The sandbox names no documents folder, as many a desktop does not.
  EXPECT_EQ(export_directory(data), data / "exports");
  // Asking for the fallback only names it; the documents folder checked below is made by the call
  // itself.
  EXPECT_FALSE(files::exists(data / "exports"));

  // Without user folders, the desktop's own default, where it exists; for the learner alone.
  files::make_folders(test::home() / "Documents");
  EXPECT_EQ(export_directory(data), test::home() / "Documents/Vellacord Reva");
  EXPECT_EQ(fs::status(test::home() / "Documents/Vellacord Reva").permissions(),
            files::owner_only_folder);

  files::make_folders(test::home() / ".config");
  files::write_whole(test::home() / ".config/user-dirs.dirs",
                     "# written by the desktop\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  // Documents is still there, so this shows the desktop's file winning over the default, with
  // $HOME filled in.
  EXPECT_EQ(export_directory(data), test::home() / "Papers/Vellacord Reva");
  EXPECT_TRUE(fs::is_directory(test::home() / "Papers/Vellacord Reva"));

  test::set_env("XDG_DOCUMENTS_DIR", (test::sandbox() / "chosen").string());
  EXPECT_EQ(export_directory(data), test::sandbox() / "chosen/Vellacord Reva");

  // A documents folder that cannot be made falls back.
  files::write_whole(test::sandbox() / "file", "");
  // A plain file cannot hold a folder. The answer goes straight to the data folder, though Papers
  // is still there.
  test::set_env("XDG_DOCUMENTS_DIR", (test::sandbox() / "file").string());
  EXPECT_EQ(export_directory(data), data / "exports");
}

TEST(ExportFolders, AClassFolderIsOneSafeName) {
  // Dashes are dropped at the front but kept at the end, so ":/" has nothing left and becomes
  // "Other". The explicit length 5 keeps the NUL from ending the string early.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Systems & Design", "Systems & Design"},
      {" . .  ", "Other"},
      {"", "Other"},
      {":/", "Other"},
      {"v1.2 notes", "v1.2 notes"},
      {" .Name. ", "Name"},
      {". Name .", "Name"},
      {". . .", "Other"},
      {" .. . ..", "Other"},
      {"Straße \"Zwei\"?", "Straße -Zwei--"},
      {std::string{"a\0b\nc", 5}, "a-b-c"},
      {"\x7f\u2003Deutsch\u2003", "Deutsch"},
      {"-rf --help", "rf --help"},
  };
  for (const auto& [name, folder] : cases) EXPECT_EQ(class_folder(name), folder) << name;
}

// Stored text of any length still makes a folder and a file in it, each with its suffix.
TEST(ExportFolders, EveryPartOfALessonsPathIsCapped) {
  const auto folder = test::sandbox() / class_folder(std::string(300, 'L'));
  files::make_folders(folder);
  const auto stem =
      lesson_export::file_stem(std::string(300, 'k'), std::string(400, '2'), std::string(300, 't'));
  for (const auto* extension : {"pdf", "csv"}) {
    const auto written = files::write_new(fresh_path(folder, stem, extension), "", extension);
    EXPECT_EQ(written.extension(), fmt::format(".{}", extension));
  }
  EXPECT_EQ(class_folder(std::string(300, 'L')), std::string(120, 'L'));
  // The é takes two bytes, 121 in all, so it is dropped whole rather than cut in half at 120.
  EXPECT_EQ(class_folder(std::string(119, 'L') + "é"), std::string(119, 'L'));
}

TEST(ExportFolders, AFreshPathAvoidsAnExistingName) {
  const auto folder = test::sandbox();
  EXPECT_EQ(fresh_path(folder, "sd-2026-01-05-hashing", "csv"),
            folder / "sd-2026-01-05-hashing.csv");
  files::write_whole(folder / "sd-2026-01-05-hashing.csv", "");
  EXPECT_THAT(fresh_path(folder, "sd-2026-01-05-hashing", "csv").filename().string(),
              testing::MatchesRegex("sd-2026-01-05-hashing-[0-9]{6}\\.csv"));
  EXPECT_EQ(fresh_path(folder / "missing", "a", "pdf"), folder / "missing/a.pdf");
}

}  // namespace
}  // namespace reva::commands::portability
