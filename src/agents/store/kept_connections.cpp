/*
 * Lends out database connections and keeps up to four idle ones for reuse. A KeptConnection takes
 * an idle one that matches both path and file identity, or opens a new one. Calling `keep` hands
 * it back to the shared pool; without that call the destructor closes it. One mutex guards the
 * pool.
 */
#include "agents/store/kept_connections.hpp"

#include <algorithm>
#include <deque>
#include <mutex>

#include <sys/stat.h>

namespace reva::agents::store {

/// Which file a path names: another file at the same path is another database.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  // Follows symbolic links, as `stat` does; nothing when the file is missing or can't be examined.
  static std::optional<FileIdentity> of(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
  }
  bool operator==(const FileIdentity&) const = default;
};

struct KeptConnection::Open {
  fs::path file;
  std::optional<FileIdentity> identity;
  Connection db;
};

namespace {

/// Enough for the operations that run at once; older idle ones are closed.
constexpr std::size_t most_idle = 4;

class Idle {
 public:
  std::unique_ptr<KeptConnection::Open> take(const fs::path& file) {
    const auto identity = FileIdentity::of(file);
    std::unique_ptr<KeptConnection::Open> found;
    {
      const std::lock_guard held{mutex_};
      const auto same = std::ranges::find_if(idle_, [&](const auto& open) {
        // Without an identity nothing matches, even an entry that has none itself.
        return open->file == file && identity && open->identity == identity;
      });
      if (same != idle_.end()) {
        found = std::move(*same);
        idle_.erase(same);
      }
    }
    return found;
  }

  void give_back(std::unique_ptr<KeptConnection::Open> open) {
    // Declared before the lock, so it is destroyed after the lock is released, and closing an old
    // connection holds up no other thread.
    std::unique_ptr<KeptConnection::Open> closed;
    const std::lock_guard held{mutex_};
    idle_.push_back(std::move(open));
    // A fifth idle connection pushes out the one returned longest ago, which is also how entries
    // for replaced files leave in time.
    if (idle_.size() > most_idle) {
      closed = std::move(idle_.front());
      idle_.pop_front();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::unique_ptr<KeptConnection::Open>> idle_;
};

Idle& idle() {
  static Idle connections;
  return connections;
}

}  // namespace

KeptConnection::KeptConnection(const fs::path& database) : connection_(idle().take(database)) {
  if (connection_) return;
  // A file that changed while it was opened is never lent again.
  const auto before = FileIdentity::of(database);
  connection_ = std::make_unique<Open>(database, std::nullopt,
                                       Connection{database, Connection::Mode::ReadWrite});
  if (const auto after = FileIdentity::of(database); after == before) connection_->identity = after;
}

// Defaulted here because `Open` is incomplete in the header, and unique_ptr needs the whole type
// to delete it.
KeptConnection::~KeptConnection() = default;

Connection& KeptConnection::get() { return connection_->db; }

void KeptConnection::keep() {
  // A connection still inside a transaction stays here and closes with this object, so the next
  // borrower can't inherit unfinished work. Once given back, `connection_` is null and `get` must
  // not be called.
  if (connection_ && !connection_->db.in_transaction()) idle().give_back(std::move(connection_));
}

}  // namespace reva::agents::store
