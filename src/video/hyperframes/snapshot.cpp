/*
 * Captures stills of a composition by running the HyperFrames "snapshot" command and picking the
 * image paths out of what it prints. The arguments are checked and the output folder made before
 * the run starts, and the number of stills is compared with the moments afterwards.
 */
#include "video/hyperframes/snapshot.hpp"

#include <cmath>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "video/failed.hpp"

namespace reva::video::hyperframes {

Snapshots snapshot(const fs::path& project, const std::vector<double>& moments,
                   const fs::path& output, const agents::job::StopReceiver& stop,
                   const agents::job::Sink& sink, const tools::Toolchain& toolchain) {
  if (moments.empty()) throw Failed("A snapshot needs at least one time.");
  for (const double moment : moments) {
    // The finite test is needed as well, since NaN compares false with 0 and would pass the second
    // one.
    if (!std::isfinite(moment) || moment < 0)
      throw Failed("A snapshot's times are seconds from the start.");
  }
  if (!output.is_absolute()) throw Failed("A snapshot's folder must be a full path.");
  std::error_code error;
  fs::create_directories(output, error);
  if (error)
    throw Failed(fmt::format("Could not create {}: {}", output.string(), OsError(error).what()));

  std::vector<std::string> written;
  for (const double moment : moments) written.push_back(fmt::format("{}", moment));
  // The overall limit grows with the work, the silence limit doesn't: three moments get 360
  // seconds in all, but still no more than 120 without output. Moments 0 and 2.5 are passed as
  // "0,2.5".
  auto made = spec(toolchain, "snapshot", project,
                   {".", "--at", text::join(written, ","), "--no-end", "--describe=false",
                    "--output", output.string()},
                   {run::Seconds{120.0 * static_cast<double>(moments.size())}, run::Seconds{120}});
  made.keep_stdout = 262144;
  const auto ran = start(made, stop, sink);
  if (!ran.succeeded()) throw Failed(ran.failure("HyperFrames snapshot"), ran.stopped, ran.code);

  Snapshots shots{.elapsed_ms = elapsed_ms(ran)};
  for (auto line : text::split(ran.stdout_text, "\n")) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto cleaned = run::clean(line);
    const fs::path still = cleaned;
    std::error_code missing;
    // Other printed lines are skipped. A path counts only when it is absolute and its file exists,
    // so a still that was announced but not written shows up as a missing one in the count below.
    if (cleaned.ends_with(".png") && still.is_absolute() && fs::is_regular_file(still, missing)) {
      shots.stills.push_back(still);
    }
  }
  // None at all is an empty list, for the caller to word; some but not all is this run's fault.
  if (!shots.stills.empty() && shots.stills.size() != moments.size()) {
    throw Failed(fmt::format("HyperFrames captured {} of the {} frames asked for.\n{}",
                             shots.stills.size(), moments.size(), text::join(ran.lines, "\n")),
                 std::nullopt, ran.code);
  }
  if (std::error_code none; fs::exists(output / "contact-sheet.jpg", none))
    shots.contact_sheet = output / "contact-sheet.jpg";
  return shots;
}

}  // namespace reva::video::hyperframes
