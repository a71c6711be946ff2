/*
 * Makes, prunes and sweeps copies of the database in the "backups" folder beside it. A backup
 * starts as an empty file whose name ends in ".partial", is filled and checked, and only then gets
 * the same stem with ".db". The ending decides which clean-up applies: prune_backups takes the
 * ".db" names of one label, sweep_partial_backups the ".partial" names of every label.
 */
#include "storage/backup.hpp"

#include <cerrno>

#include <fcntl.h>

#include "base/crypto.hpp"
#include "base/descriptor.hpp"
#include "base/lists.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "storage/copy.hpp"
#include "storage/migrations.hpp"
#include "storage/sqlite_files.hpp"

namespace reva::storage::migrations {
namespace {

constexpr std::string_view unfinished = ".partial";

fs::path backups_of(const fs::path& database) { return database.parent_path() / "backups"; }

/// "20260301T093000.250000000Z"
std::string stamp(Instant now) {
  const auto second = std::chrono::floor<std::chrono::seconds>(now);
  const LocalTime in_utc{second.time_since_epoch()};
  // The fraction is padded to nine digits, so that names sort as text in order of time: 1500
  // nanoseconds give 000001500.
  return fmt::format("{}.{:09}Z", time::format(in_utc, "%Y%m%dT%H%M%S"), (now - second).count());
}

void create_private_file(const fs::path& file) {
  // O_EXCL makes an existing file an error instead of opening it. The descriptor closes at once,
  // since only the empty file is wanted here.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  if (!Descriptor{::open(file.c_str(), flags, files::owner_only)}) throw OsError(errno);
}

void verify(const fs::path& file) {
  Connection copy{file, Connection::Mode::ReadWrite};
  integrity_check(copy, ForeignKeys::Unchecked);
}

/// "study.db.before-import.20260301T093000.250000000Z-0123456789abcdef"
std::string unique_stem(const fs::path& database, std::string_view label) {
  return fmt::format("{}.{}.{}-{}", unicode::lossy(database.filename().string()), label,
                     stamp(time::now()), crypto::hex(crypto::random_bytes(8)));
}

fs::path create_unfinished(const fs::path& database, std::string_view stem) {
  const auto partial = backups_of(database) / (std::string{stem} + std::string{unfinished});
  db::on_disk([&] {
    files::make_folders(partial.parent_path());
    create_private_file(partial);
  });
  return partial;
}

}  // namespace

fs::path scratch_file(const fs::path& database, std::string_view label) {
  return create_unfinished(database, unique_stem(database, label));
}

fs::path publish_backup(const fs::path& database, std::string_view label) {
  const auto stem = unique_stem(database, label);
  // This stands outside the try block, so a failure to create the file keeps its own error instead
  // of becoming the Refusal below.
  const auto partial = create_unfinished(database, stem);
  const auto backup = backups_of(database) / (stem + ".db");

  try {
    PartialCopy copy{partial};
    copy.fill_from(database);
    verify(partial);
    copy.publish_as(backup);
  } catch (const std::exception& failure) {
    throw Refusal("pre-migration backup failed: {}", failure.what());
  }
  return backup;
}

std::size_t prune_backups(const fs::path& database, std::string_view label, std::size_t kept) {
  const auto folder = backups_of(database);
  // The dot after the label keeps "import" from matching "import-old".
  const auto prefix = fmt::format("{}.{}.", unicode::lossy(database.filename().string()), label);
  // The stamp that follows the label puts them in the order they were made.
  std::vector<std::string> made;
  for (auto& name : files::names_in(folder)) {
    if (name.starts_with(prefix) && name.ends_with(".db")) made.push_back(std::move(name));
  }
  // Returning here also keeps the unsigned subtraction from wrapping. With five backups and three
  // to keep, entries 0 and 1 go, which relies on names_in listing in ascending order.
  if (made.size() <= kept) return 0;
  const auto gone = made.size() - kept;
  for (std::size_t at = 0; at < gone; ++at) discard_database(folder / made[at]);
  return gone;
}

std::size_t sweep_partial_backups(const fs::path& database) {
  const auto folder = backups_of(database);
  std::size_t swept = 0;
  for (const auto& name : files::names_in(folder)) {
    const auto end = name.rfind(unfinished);
    if (end == std::string::npos) continue;
    // A copy goes with its journals, and a journal left without its copy goes as well.
    const auto copy = name.substr(0, end + unfinished.size());
    const auto suffix = std::string_view{name}.substr(copy.size());
    if (!suffix.empty() && !lists::contains(db::sqlite_files::journal_suffixes, suffix)) continue;
    discard_database(folder / copy);
    // For "a.partial" and its journal the same copy is discarded twice, but only the name without
    // a suffix counts, so the result is 1.
    if (copy.size() == name.size()) ++swept;
  }
  return swept;
}

}  // namespace reva::storage::migrations
