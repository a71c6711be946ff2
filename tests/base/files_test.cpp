#include "base/files.hpp"

#include <gmock/gmock.h>

#include "support/sandbox.hpp"

namespace reva {
namespace {

TEST(Files, AWholeWriteReplacesOrLeavesNoTrace) {
  const files::Scratch folder{test::sandbox(), "work"};
  const auto file = folder.path() / "keys";
  files::write_whole(file, "old");
  files::write_whole(file, "new", files::owner_only);
  EXPECT_EQ(files::read(file), "new");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms{files::owner_only});

  files::make_folders(folder.path() / "taken");
  EXPECT_EQ(test::error_of([&] { files::write_whole(folder.path() / "taken", "x"); }),
            "Is a directory (os error 21)");
  EXPECT_EQ(std::ranges::distance(fs::directory_iterator{folder.path()}), 2);
}

TEST(Files, ANewWriteNeverReplacesAndNumbersTheNameBeforeItsExtension) {
  const files::Scratch folder{test::sandbox(), "work"};
  const auto wanted = folder.path() / "notes.csv";
  EXPECT_EQ(files::write_new(wanted, "first"), wanted);
  EXPECT_EQ(files::write_new(wanted, "second"), folder.path() / "notes-2.csv");
  EXPECT_EQ(files::write_new(wanted, "third"), folder.path() / "notes-3.csv");
  EXPECT_EQ(files::read(wanted), "first");
  EXPECT_EQ(files::read(folder.path() / "notes-3.csv"), "third");
  EXPECT_EQ(files::write_new(folder.path() / "plain", "x"), folder.path() / "plain");
  EXPECT_EQ(files::write_new(folder.path() / "plain", "y"), folder.path() / "plain-2");
  // A folder of that name is taken as well.
  files::make_folders(folder.path() / "kept.pdf");
  EXPECT_EQ(files::write_new(folder.path() / "kept.pdf", "z"), folder.path() / "kept-2.pdf");
  EXPECT_EQ(files::names_in(folder.path()),
            (std::vector<std::string>{"kept-2.pdf", "kept.pdf", "notes-2.csv", "notes-3.csv",
                                      "notes.csv", "plain", "plain-2"}));

  const auto long_suffix = folder.path() / "Rust.class.json";
  EXPECT_EQ(files::write_new(long_suffix, "a", ".class.json"), long_suffix);
  EXPECT_EQ(files::write_new(long_suffix, "b", ".class.json"), folder.path() / "Rust-2.class.json");

  EXPECT_EQ(test::error_of([&] { files::write_new(folder.path() / "absent" / "a.csv", "x"); }),
            "No such file or directory (os error 2)");
}

TEST(Files, AScratchFolderIsNewAndGoesWithItsOwner) {
  {
    const files::Scratch folder{test::sandbox(), "work"};
    files::write_whole(folder.path() / "file", "");
    EXPECT_ANY_THROW(files::Scratch(test::sandbox(), "work"));
  }
  EXPECT_FALSE(files::exists(test::sandbox() / "work"));
}

}  // namespace
}  // namespace reva
