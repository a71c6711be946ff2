#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace reva::domain::portability {

/// The columns that the desk later reads with its strict reader (what was studied and answered,
/// checks and their rounds, placements and challenges, banks, paths and the learner's own
/// classes), and this desk's own cells of them.
class DeskRecords {
 public:
  /// Read before the restore empties the tables.
  explicit DeskRecords(Connection& db);

  /// Once the archive's rows are in and its tutor cells written back in the desk's own form, which
  /// the choice of a row's record reads: reads each cell that differs from this desk's own as the
  /// very record that the desk reads it as, chosen for each row as the desk chooses it. Refuses,
  /// naming the table and the row, the first that does not read.
  void read(Connection& db) const;

 private:
  /// Of a cell's text, with what chose its record.
  struct Digest {
    std::size_t bytes = 0;
    std::string sha256;
    std::optional<std::string> kind;

    bool of(std::string_view text, const std::optional<std::string>& as) const;
  };
  /// By column, then the row's name.
  std::vector<std::map<std::string, Digest, std::less<>>> digests_;
};

}  // namespace reva::domain::portability
