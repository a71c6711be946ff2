#include "base/files.hpp"

#include <cctype>
#include <map>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "system/processes/handover.hpp"
#include "system/processes/process.hpp"

namespace reva {
namespace {

using namespace std::chrono_literals;
using namespace testing;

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

/// A socket file at `path`, or none where the path is too long for one.
Descriptor socket_at(const fs::path& path) {
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  if (path.native().size() >= sizeof address.sun_path) return {};
  path.native().copy(address.sun_path, sizeof address.sun_path - 1);
  Descriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return {};
  }
  return socket;
}

// Whatever the desk opens of its own, a pipe, a device or a socket in the place of the file is
// refused at once in words that name it, by each way of opening, and never waited on.
TEST(Files, WhatStandsInThePlaceOfAFileIsRefusedInWordsAndNeverWaitedOn) {
  const files::Scratch folder{test::sandbox(), "work"};
  const auto pipe = folder.path() / "frame.css";
  const test::PipeLetGo let_go{pipe};
  std::vector<std::pair<fs::path, std::string>> others{{pipe, "a named pipe"},
                                                       {"/dev/zero", "a device"}};
  const auto socket = socket_at(folder.path() / "s");
  if (socket) others.emplace_back(folder.path() / "s", "a socket");
  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> ways{
      {"read", [](const fs::path& file) { files::read(file); }},
      {"read, no link", [](const fs::path& file) { files::read(file, files::Links::Refused); }},
      {"copy from", [&](const fs::path& file) { files::copy(file, folder.path() / "copy"); }},
      {"append", [](const fs::path& file) { files::open_regular(file, O_WRONLY | O_APPEND); }},
      {"looked at", [](const fs::path& file) { files::refuse_other_than_file(file); }}};
  for (const auto& [other, kind] : others) {
    for (const auto& [way, open] : ways) {
      const auto began = std::chrono::steady_clock::now();
      EXPECT_EQ(test::error_of([&] { open(other); }),
                fmt::format("{} is {}, not a file", other.string(), kind))
          << way;
      EXPECT_LT(std::chrono::steady_clock::now() - began, 2s) << way << " " << other;
    }
    EXPECT_EQ(files::try_read(other), std::nullopt) << other;
  }
  EXPECT_FALSE(files::exists(folder.path() / "copy"));
}

// The neighbours pass as they did: a file, through a link where links are followed; a link is
// refused where they are not, a folder is one, and a missing file is the reader's to find.
TEST(Files, AFileALinkAndAFolderReadAsBeforeAndACopyReplacesAPipeInItsPlace) {
  const files::Scratch folder{test::sandbox(), "work"};
  const auto file = folder.path() / "notes.txt";
  files::write_whole(file, "words");
  fs::create_symlink(file, folder.path() / "link");
  EXPECT_EQ(files::read(folder.path() / "link"), "words");
  EXPECT_EQ(test::error_of([&] { files::read(folder.path() / "link", files::Links::Refused); }),
            "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(test::error_of([&] { files::read(folder.path()); }), "Is a directory (os error 21)");
  EXPECT_EQ(test::error_of([&] { files::refuse_other_than_file(folder.path() / "absent"); }),
            "(nothing thrown)");
  EXPECT_EQ(test::error_of([&] { files::refuse_other_than_file(folder.path()); }),
            "(nothing thrown)");

  const auto pipe = folder.path() / "copy.txt";
  const test::PipeLetGo let_go{pipe};
  files::copy(file, pipe);
  EXPECT_EQ(files::read(pipe), "words");
  const auto appended = files::open_regular(file, O_WRONLY | O_APPEND);
  ASSERT_EQ(::write(appended.get(), "!", 1), 1);
  EXPECT_EQ(files::read(file), "words!");
}

// A folder that the learner linked elsewhere on purpose is followed. A link that leads nowhere, as
// to a drive that is not attached, is refused in words that name both, and nothing is made where
// it leads.
TEST(Files, AFolderLinkedElsewhereIsFollowedAndOneThatLeadsNowhereIsRefused) {
  const files::Scratch folder{test::sandbox(), "work"};
  const auto elsewhere = folder.path() / "drive/backups";
  const auto link = folder.path() / "backups";
  fs::create_symlink(elsewhere, link);
  const auto refusal =
      fmt::format("{} is a link to {}, where there is nothing", link.string(), elsewhere.string());
  EXPECT_EQ(test::error_of([&] { files::make_folders(link / "before-import"); }), refusal);
  EXPECT_EQ(test::error_of([&] { files::make_private_folder(link); }), refusal);
  EXPECT_EQ(test::error_of([&] { files::make_private_folder(link / "lessons"); }), refusal);
  EXPECT_FALSE(files::exists(folder.path() / "drive"));

  files::make_folders(elsewhere);
  files::make_folders(link / "before-import");
  files::make_private_folder(link / "lessons");
  EXPECT_TRUE(fs::is_directory(elsewhere / "before-import"));
  EXPECT_TRUE(fs::is_directory(elsewhere / "lessons"));
}

/// The calls in the text that open a file, each with its arguments up to the end of its statement.
std::vector<std::string> opens_in(std::string_view text) {
  static const std::vector<std::string_view> calls{"::open(",      "::openat(",     "std::ifstream",
                                                   "std::fstream", "std::ofstream", "fopen(",
                                                   "copy_file(",   "sqlite3_open"};
  const auto is_word = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  std::vector<std::string> found;
  for (const auto call : calls) {
    for (auto at = text.find(call); at != std::string_view::npos; at = text.find(call, at + 1)) {
      // `::open` alone, not a member of that name such as `Writer::open`.
      if (call.starts_with("::") && at > 0 && is_word(text[at - 1])) continue;
      found.emplace_back(text.substr(at, text.find(';', at) - at));
    }
  }
  return found;
}

// Every file the desk opens is opened so that nothing in its place can block it, in the sources
// as they stand: through `files`, or by an open that cannot wait (a file made new, a folder, an
// open without waiting). Those left open what is no file of the desk's folders, or what a pipe
// cannot hold.
TEST(Files, EveryOpenInTheSourcesIsOneThatNothingInThePlaceOfTheFileCanBlock) {
  const std::map<std::string, std::string> allowed{
      {"src/base/files.cpp", "the one way itself"},
      {"src/storage/sqlite.cpp", "SQLite opens each file once its opener has looked at it"},
      {"src/system/processes/status.cpp", "the system's own account of a process"},
      {"src/system/processes/marked.cpp", "the system's own account of a process"},
      {"src/system/processes/new_process.cpp", "/dev/null, for a child about to start"},
      {"src/platform/single_instance.cpp",
       "the lock, opened to read and write, which a pipe does not hold"},
      {"src/storage/backup.cpp", "a backup made new, its flags named beside the open"}};
  const std::regex cannot_wait{R"(O_EXCL|O_DIRECTORY|O_NONBLOCK|O_PATH)"};
  const auto sources = test::source_folder();
  std::vector<std::string> unguarded;
  std::size_t seen = 0;
  for (const auto& file : test::files_under(sources / "src")) {
    if (!file.native().ends_with(".cpp") && !file.native().ends_with(".hpp") &&
        !file.native().ends_with(".mm")) {
      continue;
    }
    const auto name = file.lexically_relative(sources).string();
    for (const auto& open : opens_in(files::read(file))) {
      ++seen;
      if (allowed.contains(name) || std::regex_search(open, cannot_wait)) continue;
      unguarded.push_back(fmt::format("{}: {}", name, open.substr(0, open.find('\n'))));
    }
  }
  EXPECT_THAT(unguarded, IsEmpty());
  // The search finds what it looks for.
  EXPECT_GE(seen, allowed.size());
  EXPECT_THAT(opens_in("std::ifstream in(path, std::ios::binary);"), SizeIs(1));
  EXPECT_THAT(opens_in("fs::copy_file(a, b, error);"), SizeIs(1));
  EXPECT_THAT(opens_in("Descriptor{::open(path, O_RDONLY)}; Writer::open('[');"), SizeIs(1));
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
