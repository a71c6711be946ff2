#pragma once

#include "storage/sqlite.hpp"

namespace reva::storage {

/// A copy of a database that is not yet under its real name. Unless published, it is removed.
class PartialCopy {
 public:
  explicit PartialCopy(fs::path file) : file_(std::move(file)) {}
  PartialCopy(const PartialCopy&) = delete;
  PartialCopy& operator=(const PartialCopy&) = delete;
  ~PartialCopy();

  /// Copies the last committed state of `source` into one file that needs no journal beside it.
  void fill_from(const fs::path& source);
  /// Renames the copy, and returns once both its content and its name are on the disk.
  void publish_as(const fs::path& target);

 private:
  fs::path file_;
};

/// Removes a database file and its journals, as far as they can be removed.
void discard_database(const fs::path& file) noexcept;

}  // namespace reva::storage
