// The profile archive on the five-year profile, beside SQLite's own text form of the same file:
// its ".dump", and the reload of that dump into a new file.

#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/files.hpp"
#include "base/time.hpp"
#include "bench/processes.hpp"
#include "bench/profiles.hpp"
#include "bench/report.hpp"
#include "portability/profile.hpp"
#include "support/desk.hpp"
#include "support/sandbox.hpp"
#include "system/processes/process.hpp"

namespace reva::bench {
namespace {

using namespace domain::portability;

const int rounds = sized(3, 1);
/// For what was let go to be given back.
const std::chrono::seconds settling_time{sized(2, 1)};

/// Forgets this process's peak, so that the next reading is of what follows alone.
void forget_peak() { std::ofstream{"/proc/self/clear_refs"} << "5"; }
double peak() { return peak_megabytes(::getpid()); }

void sqlite(const std::string& script) {
  const auto finished = process::run({.program = "/bin/sh", .args = {"-c", script}},
                                     {.limit = std::chrono::minutes{10}});
  if (!finished.ok()) throw std::runtime_error("sqlite3 failed: " + finished.errors);
}

std::string ratio(double ours, double theirs) { return fmt::format("{:.2f} x", ours / theirs); }

TEST(Speed, ProfileArchive) {
  install(Profile::FiveYears);
  test::allow_program("sqlite3");
  const auto database = test::Desk::database_file();
  const auto work = test::sandbox() / "archive";
  files::make_folders(work);
  const auto archive_file = work / "profile.json";
  const auto dump = work / "dump.sql";

  Samples exporting, restoring, dumping, reloading;
  double export_peak = 0;
  double restore_peak = 0;
  for (int round = 0; round < rounds; ++round) {
    files::remove(archive_file);
    forget_peak();
    const double before = peak();
    exporting.add(milliseconds([&] {
      Connection db{database};
      files::write_new(archive_file, export_text(db, "0.3.0", time::now()).text);
    }));
    export_peak = std::max(export_peak, peak() - before);

    forget_peak();
    const double restore_before = peak();
    restoring.add(milliseconds([&] {
      Connection db{database};
      restore(db, files::read(archive_file), time::now(), [] {});
    }));
    restore_peak = std::max(restore_peak, peak() - restore_before);

    files::remove(dump);
    dumping.add(milliseconds([&] {
      sqlite(fmt::format("sqlite3 '{}' .dump > '{}'", database.string(), dump.string()));
    }));
    const auto reloaded = work / fmt::format("reloaded-{}.db", round);
    reloading.add(milliseconds(
        [&] { sqlite(fmt::format("sqlite3 '{}' < '{}'", reloaded.string(), dump.string())); }));
  }
  const double text_megabytes = fs::file_size(archive_file) / 1048576.0;
  fmt::print(
      "Archive {:.1f} MB, dump {:.1f} MB; export {:.0f} ms, .dump {:.0f} ms, restore {:.0f} "
      "ms, reload {:.0f} ms; peak above the start {:.0f} MB exporting, {:.0f} MB "
      "restoring\n",
      text_megabytes, fs::file_size(dump) / 1048576.0, exporting.median(), dumping.median(),
      restoring.median(), reloading.median(), export_peak, restore_peak);

  const double export_ratio = exporting.median() / dumping.median();
  const double restore_ratio = restoring.median() / reloading.median();
  report({"profile export, beside SQLite's `.dump`", "",
          ratio(exporting.median(), dumping.median()), "1.5 x", export_ratio <= 1.5});
  report({"profile restore, beside reloading that dump", "",
          ratio(restoring.median(), reloading.median()), "1.3 x", restore_ratio <= 1.3});
  // Each holds the archive's text; whatever it holds beside that should be less again.
  const double most = std::max(export_peak, restore_peak) / text_megabytes;
  report({"memory of an export and of a restore, beside the archive's text", "",
          fmt::format("{:.1f} x, {:.1f} x", export_peak / text_megabytes,
                      restore_peak / text_megabytes),
          "2 x", most <= 2});
}

/// What the headless desk holds of its own, the archive's text long gone, after the learner
/// previewed the five-year archive and restored it: all of it should come back once both end.
TEST(ProfileImport, BackEnd) {
  install(Profile::FiveYears);
  test::Desk desk;
  const Json document{
      {"document", files::read(json::at(desk.call("export_profile"), "/path").get<std::string>())}};
  const auto settled = [&] {
    std::this_thread::sleep_for(settling_time);
    return private_megabytes(desk.pid());
  };
  const double before = settled();
  const double preview_ms = milliseconds([&] { desk.call("inspect_archive", document); });
  const double previewed = settled();
  const double restore_ms = milliseconds([&] { desk.call("import_profile", document); });
  const double restored = settled();
  fmt::print(
      "The desk's private memory: {:.0f} MB before, {:.0f} MB after the preview ({:.0f} ms), "
      "{:.0f} MB after the restore ({:.0f} ms)\n",
      before, previewed, preview_ms, restored, restore_ms);
  report({"the desk's private memory after the archive's preview and restore", "",
          fmt::format("{:.0f} against {:.0f} MB", restored, before), "within 20 MB of before",
          restored - before <= 20});
}

}  // namespace
}  // namespace reva::bench
