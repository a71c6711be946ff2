#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "portability/archive.hpp"
#include "portability/programs.hpp"
#include "storage/sqlite.hpp"

/// Copying the study database into an archive and back. The caller holds the connection alone
/// throughout, and refreshes whatever it keeps in memory after a restore.
namespace reva::domain::portability {

/// Every table the learner's data lives in, by name in byte order.
std::vector<std::string> exportable_tables(Connection& db);
std::vector<std::string> columns_of(Connection& db, std::string_view table);
std::uint32_t user_version(Connection& db);

Archive export_archive(Connection& db, std::string_view app_version, Instant now);

/// The same export as the archive file's text, written straight from the rows, with the
/// archive's summary.
struct ExportedText {
  std::string text;
  ArchiveSummary summary;
};
ExportedText export_text(Connection& db, std::string_view app_version, Instant now);
struct Restored {
  std::uint64_t rows = 0;
  ArchiveSummary summary;
  /// What the archive named a value of that steers the desk, which the desk kept its own setting
  /// of, in plain words (see `DeskPrograms`).
  std::vector<std::string> left_out;
};
/// Replaces the exportable tables with the archive's rows in one transaction, or changes nothing,
/// save for the settings that steer the desk, which keep this desk's values unless `taken`. Each
/// cell that names a tutor is read as the record the desk reads it as, and stored as that record
/// written back; every other cell that the desk reads with its strict reader later is read as its
/// record too (see `DeskRecords`); before the commit, the desk reads what came in the way it will
/// later.
Restored restore(Connection& db, const Archive& archive, Instant now, const Taken& taken = {});

/// Reads the text of an archive file and restores it, with the refusals of `read` and `restore`,
/// in one reading of the text where it has the form the desk writes: each row goes in as it is
/// read, and the transaction is rolled back should the text fail any check. `before_commit` runs
/// once every check has passed, just before the commit: a refused archive never reaches it.
Restored restore(Connection& db, std::string_view text, Instant now,
                 const std::function<void()>& before_commit, const Taken& taken = {});

/// Runs every check of the restore on the text and rolls it all back: answers the refusal the
/// import would give, or nothing where it would go in.
std::optional<std::string> trial(Connection& db, std::string_view text, Instant now);

}  // namespace reva::domain::portability
