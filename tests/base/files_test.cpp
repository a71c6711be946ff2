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
