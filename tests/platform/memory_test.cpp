#include "platform/memory.hpp"

#include <gmock/gmock.h>

#include "base/embedded.hpp"
#include "base/files.hpp"
#include "base/text.hpp"

namespace reva::platform {
namespace {

/// The pages of this program in memory, as Linux counts them.
double resident_megabytes() {
  const auto rollup = files::read("/proc/self/smaps_rollup");
  const auto found = text::split_once(rollup, "\nRss:").value();
  return static_cast<double>(text::parse<std::int64_t>(text::words(found.second).at(0)).value()) /
         1024;
}

TEST(Memory, ReleasedProgramPagesAreReadAgainUnchanged) {
  const auto built_in = embedded::extent(embedded::content_files());
  const std::string before{built_in};
  const bool counted = fs::exists("/proc/self/smaps_rollup");
  const double held = counted ? resident_megabytes() : 0;

  release_program_pages(built_in);

  // The files take up almost 2 MB; the pages at either end may stay.
  if (counted) {
    EXPECT_LT(resident_megabytes(), held - 1);
  }
  EXPECT_EQ(built_in, before);
}

}  // namespace
}  // namespace reva::platform
