/*
 * Checks the local server that hands recordings and videos to the pages. Files are created below a
 * data folder that is itself a link, url_for turns their paths into addresses, and real HTTP
 * requests fetch them. One test maps out which paths are served, refused or missing, and the other
 * covers requests for parts of a file.
 */
#include "desktop/media_server.hpp"

#include <gmock/gmock.h>

#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "system/http.hpp"

namespace reva::desktop {
namespace {

using testing::HasSubstr;

class Media : public testing::Test {
 protected:
  Media() {
    // The members are initialised before this body runs, so the server receives the path before
    // the link or its target exists.
    files::make_folders(test::home() / "real");
    fs::create_symlink("real", data);
  }

  void create(std::string_view path) {
    files::make_folders((data / path).parent_path());
    // Each digit equals its own offset, so a partial answer shows directly which bytes were sent.
    files::write_whole(data / path, "0123456789");
  }

  http::Response get(std::string_view path, http::Headers headers = {}) {
    return http::send(
        {.url = server.url_for((data / path).native()), .headers = std::move(headers)});
  }

  /// Itself a link, as the temporary folder of macOS is.
  const fs::path data = test::home() / "data";
  // Declared after the path it is built from, since members are initialised in this order.
  const MediaServer server{data};
};

TEST_F(Media, ServesOnlyWhatLiesInTheScope) {
  // The first name is full of characters with a meaning in addresses and has to survive being
  // encoded and decoded. A refused path can be close to a permitted one: one folder too deep,
  // another file name in the same folder, or a folder whose name merely begins with audio.
  const std::pair<std::string_view, int> stored[] = {{"audio/a/b/50% + ü?.wav", 200},
                                                     {"video/s/t/voice/L1.wav", 200},
                                                     {"video/s/t/sketch/a.png", 200},
                                                     {"video/s/t/out/poster.jpg", 200},
                                                     {"video/s/t/out/other.jpg", 403},
                                                     {"video/s/t/L1.wav", 403},
                                                     {"video/s/t/u/out/final.mp4", 403},
                                                     {"audiobooks/a.wav", 403},
                                                     {"secrets.json", 403}};
  for (const auto& [path, status] : stored) {
    create(path);
    EXPECT_EQ(get(path).status, status) << path;
  }

  // The link lies inside the scope but leads to a file outside it, and the target decides. Joining
  // an absolute path replaces the data folder, so /etc/passwd is requested as it stands. A missing
  // file or a folder within the scope gives 404 instead of 403.
  fs::create_symlink("../secrets.json", data / "audio/link.wav");
  const std::pair<std::string_view, int> others[] = {
      {"audio/../secrets.json", 403},     {"audio/link.wav", 403},
      {"audio/missing/../link.wav", 403}, {"/etc/passwd", 403},
      {"audio/missing.wav", 404},         {"audio/a", 404}};
  for (const auto& [path, status] : others) EXPECT_EQ(get(path).status, status) << path;

  const auto url = server.url_for((data / "video/s/t/voice/L1.wav").native());
  // The file is served at its proper address; changing the part after "media-" is enough to be
  // refused.
  EXPECT_EQ(http::send({.url = text::replace_all(url, "/media-", "/media-0")}).status, 403);
}

TEST_F(Media, HonoursByteRanges) {
  create("audio/a.wav");
  const auto part = [&](std::string range) {
    return get("audio/a.wav", {{"Range", "bytes=" + range}});
  };
  // Both ends of a range are included, and "-2" asks for the last two bytes. An end beyond the
  // file is cut to its last byte, even when the number does not fit into 64 bits. A start at 10 is
  // already past the last offset, 9, and cannot be met.
  for (const auto& [range, body, stated] :
       {std::tuple{"2-4", "234", "bytes 2-4/10"},
        {"7-", "789", "bytes 7-9/10"},
        {"-2", "89", "bytes 8-9/10"},
        {"8-99", "89", "bytes 8-9/10"},
        {"0-99999999999999999999", "0123456789", "bytes 0-9/10"},
        {"3-18446744073709551616", "3456789", "bytes 3-9/10"},
        {"10-", "", "bytes */10"}}) {
    const auto answer = part(range);
    EXPECT_EQ(answer.status, *body ? 206 : 416) << range;
    EXPECT_EQ(answer.body, body);
    EXPECT_EQ(answer.header("content-range"), stated);
  }

  // Two ranges come back as one body of several parts, each with its own type and range.
  const auto several = part("0-1,8-9");
  EXPECT_THAT(several.header("content-type").value(), HasSubstr("multipart/byteranges"));
  EXPECT_THAT(several.body, HasSubstr("audio/wav\r\nContent-Range: bytes 0-1/10\r\n\r\n01\r\n--"));
  EXPECT_THAT(several.body, HasSubstr("bytes 8-9/10\r\n\r\n89\r\n--"));
}

}  // namespace
}  // namespace reva::desktop
