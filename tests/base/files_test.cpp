#include "base/files.hpp"

#include <gmock/gmock.h>
#include <unistd.h>

#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "system/processes/handover.hpp"
#include "system/processes/process.hpp"

namespace reva {
namespace {

using namespace std::chrono_literals;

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

TEST(Files, TheSiblingsOfWritesCutOffByAKillAreSweptAndNothingElse) {
  const files::Scratch folder{test::sandbox(), "work"};
  const auto program = folder.path() / "desk";
  files::write_whole(program, "whole");
  files::write_whole(folder.path() / "desk.0a1b2c3d.part", "half");
  files::make_folders(folder.path() / "desk.ffffffff.part");
  const std::vector<std::string> kept = {
      "desk",      "desk.0A1B2C3D.part",  "desk.0a1b2c3.part",  "desk.0a1b2c3d.part.txt",
      "desk.part", "desk2.0a1b2c3d.part", "other.0a1b2c3d.part"};
  for (const auto& name : kept | std::views::drop(1)) files::write_whole(folder.path() / name, "");
  EXPECT_EQ(files::sweep_unfinished_writes(program), 2);
  EXPECT_EQ(files::names_in(folder.path()), kept);
  EXPECT_EQ(files::sweep_unfinished_writes(folder.path() / "missing" / "desk"), 0);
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

/// A memory stick's file system, which has no hard links: an image of one, mounted for the test.
/// It needs root, a loop device and FUSE, as the machines that run the whole suite have.
class OnAMemoryStick : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || !files::exists("/dev/fuse") || !run("command -v mount.exfat-fuse")) {
      GTEST_SKIP() << "needs root, FUSE and the exFAT tools";
    }
    files::make_folders(folder);
    ASSERT_TRUE(run("truncate -s 16M stick.img && mkfs.exfat stick.img"));
    loop = text::trimmed(run("losetup -f --show stick.img").value_or(""));
    if (loop.empty()) GTEST_SKIP() << "no loop device can be had here";
    // The file system's daemon is to outlive the command that mounts it, and a child's end ends
    // whatever it started, so the command is started apart.
    const auto mounter = process::handover::start(
        "sh",
        {"-ec", fmt::format("PATH=/usr/sbin:/usr/bin:/sbin:/bin:$PATH; mount.exfat-fuse {} '{}'",
                            loop, folder.string())});
    if (process::handover::wait_for(mounter, 10s, {}) != 0) GTEST_SKIP() << "FUSE cannot mount";
  }
  void TearDown() override {
    if (loop.empty()) return;
    run("umount stick");
    run(fmt::format("losetup -d {}", loop));
  }

  static std::optional<std::string> run(const std::string& script) {
    // The tests' own environment has a path of its own, without the system's tools.
    const auto ran = process::run(
        {"sh", {"-ec", "PATH=/usr/sbin:/usr/bin:/sbin:/bin:$PATH; " + script}, test::sandbox()});
    return ran.ok() ? std::optional{ran.output} : std::nullopt;
  }

  const fs::path folder = test::sandbox() / "stick";
  std::string loop;
};

TEST_F(OnAMemoryStick, ANewWriteStillNeverReplacesAndLeavesNothingElse) {
  ASSERT_FALSE(run("touch stick/a && ln stick/a stick/b")) << "this file system has hard links";
  const auto wanted = folder / "profile.json";
  EXPECT_EQ(files::write_new(wanted, "first"), wanted);
  EXPECT_EQ(files::write_new(wanted, "second"), folder / "profile-2.json");
  EXPECT_EQ(files::read(wanted), "first");
  EXPECT_EQ(files::read(folder / "profile-2.json"), "second");
  EXPECT_EQ(files::names_in(folder),
            (std::vector<std::string>{"a", "profile-2.json", "profile.json"}));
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
