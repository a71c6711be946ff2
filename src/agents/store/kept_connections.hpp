#pragma once

#include "storage/sqlite.hpp"

namespace reva::agents::store {

/// A connection of the agent store's own, lent from those that earlier operations left idle.
/// Opening one reads the whole schema, which costs more than the operations themselves; so a
/// connection goes back for the next operation unless it failed. A file that was replaced or
/// deleted since is never written through an old connection.
class KeptConnection {
 public:
  explicit KeptConnection(const fs::path& database);
  KeptConnection(const KeptConnection&) = delete;
  KeptConnection& operator=(const KeptConnection&) = delete;
  ~KeptConnection();

  Connection& get();
  /// Gives the connection back for the next operation.
  void keep();

  struct Open;

 private:
  std::unique_ptr<Open> connection_;
};

}  // namespace reva::agents::store
