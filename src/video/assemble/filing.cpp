#include "video/assemble/filing.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <unistd.h>

#include "base/error.hpp"
#include "base/unicode.hpp"

namespace reva::video::assemble {

namespace {

/// Creates the file new; false when the name is taken.
bool claim(const fs::path& file) {
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    if (errno == EEXIST) return false;
    throw Refusal(OsError(errno).what());
  }
  ::close(descriptor);
  return true;
}

void copy_into(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (error) throw Refusal(OsError(error).what());
  const int descriptor = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0 || ::fsync(descriptor) != 0) {
    const int number = errno;
    if (descriptor >= 0) ::close(descriptor);
    throw Refusal(OsError(number).what());
  }
  ::close(descriptor);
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
