#include "storage/backup.hpp"

#include <cerrno>

#include <fcntl.h>

#include "base/crypto.hpp"
#include "base/descriptor.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "storage/copy.hpp"
#include "storage/migrations.hpp"

namespace reva::storage::migrations {
namespace {

/// "20260301T093000.250000000Z"
std::string stamp(Instant now) {
  const auto second = std::chrono::floor<std::chrono::seconds>(now);
  const LocalTime in_utc{second.time_since_epoch()};
  return fmt::format("{}.{:09}Z", time::format(in_utc, "%Y%m%dT%H%M%S"), (now - second).count());
}

void create_private_file(const fs::path& file) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  if (!Descriptor{::open(file.c_str(), flags, files::owner_only)}) throw OsError(errno);
}

void verify(const fs::path& file) {
  Connection copy{file, Connection::Mode::ReadWrite};
  integrity_check(copy, ForeignKeys::Unchecked);
}

}  // namespace

fs::path publish_backup(const fs::path& database, std::string_view label) {
  const auto folder = database.parent_path() / "backups";
  const auto stem = fmt::format("{}.{}.{}-{}", unicode::lossy(database.filename().string()), label,
                                stamp(time::now()), crypto::hex(crypto::random_bytes(8)));
  const auto partial = folder / (stem + ".partial");
  const auto backup = folder / (stem + ".db");
  db::on_disk([&] {
    files::make_folders(folder);
    create_private_file(partial);
  });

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

}  // namespace reva::storage::migrations
