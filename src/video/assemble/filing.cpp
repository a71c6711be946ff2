/*
 * Files the video and its poster as a pair that shares one name. Each name is first reserved by
 * creating an empty file, and the copies go in only once both are held. Whatever fails on the way,
 * the files created so far are removed again.
 */
#include "video/assemble/filing.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <unistd.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"

namespace reva::video::assemble {

namespace {

/// Creates the file new; false when the name is taken.
bool claim(const fs::path& file) {
  // O_EXCL makes the test and the creation one step, so two exports running at once can't both get
  // the name.
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    if (errno == EEXIST) return false;
    throw Refusal(OsError(errno).what());
  }
  ::close(descriptor);
  return true;
}

/// Whole and on the disk once it has its name.
void copy_into(const fs::path& from, const fs::path& to) {
  try {
    files::copy(from, to, 0644);
  } catch (const OsError& failure) {
    throw Refusal(failure.what());
  }
}

}  // namespace

Exported export_video(const fs::path& take, const Shelf& shelf, const FreshPath& fresh) {
  std::error_code error;
  fs::create_directories(shelf.folder, error);
  if (error) throw Refusal(OsError(error).what());
  const auto base = fresh(shelf.folder, shelf.name, "mp4").stem().string();
  for (int n = 1; n <= 999; ++n) {
    const auto candidate = n == 1 ? base : fmt::format("{}-{}", base, n);
    const auto video = shelf.folder / (candidate + ".mp4");
    const auto poster = shelf.folder / (candidate + ".jpg");
    if (!claim(video)) continue;
    try {
      // `fresh` was asked about the .mp4 only, so the .jpg may be taken. With "Waves.jpg" there
      // already, "Waves.mp4" is given back and the pair becomes "Waves-2".
      if (!claim(poster)) {
        fs::remove(video, error);
        continue;
      }
    } catch (...) {
      fs::remove(video, error);
      throw;
    }
    try {
      copy_into(take / "out" / "final.mp4", video);
      copy_into(take / "out" / "poster.jpg", poster);
    } catch (...) {
      fs::remove(video, error);
      fs::remove(poster, error);
      throw;
    }
    return {unicode::lossy(video.string()), unicode::lossy(poster.string())};
  }
  throw Refusal("every name for it in the folder is taken");
}

}  // namespace reva::video::assemble
